#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/services/services.h"
#ifdef SD_HAS_UI
#include "platform/ui/ui.h"
#endif

namespace sd::app {
namespace {

// Button names the bot prefers, best first; matched case-insensitively inside the name.
constexpr std::array<const char*, 7> kPreference = {"next",  "skip", "continue", "play",
                                                    "start", "ok",   "close"};
constexpr double kInterval = 0.5;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hears the game say that the day is over.
class DayWatch final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view message) override {
    if (message == "All Activities Completed") over = true;
  }
  bool over = false;
};

}  // namespace

struct Autoplay::Impl {
  DayWatch watch;
  double next = kInterval;
  Impl() { Log::AddSink(&watch); }
  ~Impl() { Log::RemoveSink(&watch); }
};

Autoplay::Autoplay() : impl_(std::make_unique<Impl>()) {}
Autoplay::~Autoplay() = default;
bool Autoplay::finished() const {
  return impl_->watch.over;
}

void Autoplay::OnInput() {
  Engine& engine = Engine::Current();
  if (engine.unscaledTime() + 1e-6 < impl_->next) return;
  impl_->next = engine.unscaledTime() + kInterval;

  if (Services* services = Services::Current()) {
    Dialogs& dialogs = services->GetDialogs();
    if (const auto* open = dialogs.Current()) {
      (void)open;
      for (const char* answer : {"ok", "yes", "remind"})
        if (auto result = ParseDialogResult(answer)) {
          dialogs.Answer(*result);
          break;
        }
      return;
    }
  }
#ifdef SD_HAS_UI
  // The best-ranked button that a press would really reach.
  struct Candidate {
    size_t rank;
    std::string path;
  };
  std::vector<Candidate> candidates;
  for (Button* b : engine.FindObjectsOfType<Button>()) {
    if (!b->isActiveAndEnabled() || !b->interactable) continue;
    const std::string name = Lower(b->gameObject().name());
    for (size_t rank = 0; rank < kPreference.size(); ++rank)
      if (name.find(kPreference[rank]) != std::string::npos) {
        candidates.push_back({rank, b->gameObject().path()});
        break;
      }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
  for (const Candidate& c : candidates) {
    std::string error;
    if (ui::ClickButton(c.path, &error)) return;
  }
#endif
}

}  // namespace sd::app
