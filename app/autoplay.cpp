#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/services/services.h"
#include "platform/store/store.h"
#ifdef SD_HAS_UI
#include "platform/ui/ui.h"
#endif
#ifdef SD_HAS_INPUT
#include "platform/input/input.h"
#endif
#ifdef SD_HAS_NAVIGATION
#include "platform/navigation/navigation.h"
#endif
#ifdef SD_HAS_GAME
#include "game/customisation/customization_manager.h"
#include "game/customisation/wardrobe_manager.h"
#include "game/cutscenes/button_events_assign.h"
#include "game/flow/activity.h"
#include "game/flow/game_manager.h"
#include "game/flow/objective.h"
#include "game/flow/save_manager.h"
#include "game/flow/ui_manager.h"
#include "game/tasks/animation_task.h"
#include "game/tasks/puzzle_manager.h"
#include "game/tasks/quiz.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#endif

namespace sd::app {
namespace {

// How long a chapter may go without progress before the bot gives up (game seconds).
constexpr double kStuckAfter = 120;
// Presses are spaced like a quick player's; a tap task is tapped faster, as people do.
constexpr double kPressInterval = 0.25;
// How long the bot watches a full-screen advert before pressing its Close, as a player would;
// the headless advert network closes one by itself after as long.
constexpr double kAdvertWatch = 5.0;
constexpr double kTapInterval = 0.1;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hears what the game says about the day.
class DayWatch final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view message) override {
    if (message == "All Activities Completed") over = true;
    constexpr std::string_view completed = " Activity Completed";
    if (message.size() > completed.size() &&
        message.substr(message.size() - completed.size()) == completed)
      lastCompleted = std::string(message.substr(0, message.size() - completed.size()));
  }
  bool over = false;
  std::string lastCompleted;  // the name of the chapter that reported completion last
};

#ifdef SD_HAS_UI
// The first persistent call of a button's click list ("UIManager.next"), or "".
std::vector<std::string> Calls(const Button& b) {
  std::vector<std::string> calls;
  for (const auto& call : b.onClick.persistentCalls()) calls.push_back(call.call);
  return calls;
}

bool Pressable(const Button& b) {
  return b.isActiveAndEnabled() && b.interactable;
}

// Presses this button at its centre through the event system, as a finger would. Buttons made
// from one template share their path, so the panels' item buttons are pressed by the object,
// and only when no other widget would take the press.
bool Press(Button& b) {
  EventSystem* es = EventSystem::current();
  const RectTransform* rect = b.gameObject().FindComponent<RectTransform>();
  if (!es || !rect || !Pressable(b)) return false;
  es->Refresh();
  const Vec2 centre = rect->screenRect().center();
  if (centre.x < 0 || centre.y < 0 || centre.x > float(Screen::width()) ||
      centre.y > float(Screen::height()))
    return false;
  const SceneObject* hit = es->Raycast(centre).gameObject.get();
  while (hit && hit != &b.gameObject() && !hit->FindComponent<Button>()) hit = hit->parent();
  if (hit != &b.gameObject()) return false;
  es->Click(centre);
  return true;
}
#endif

}  // namespace

struct Autoplay::Impl {
  Impl(AutoplayMode m, int chapters) : mode(m), chaptersWanted(chapters) { Log::AddSink(&watch); }
  ~Impl() { Log::RemoveSink(&watch); }

  AutoplayMode mode;
  int chaptersWanted = 0;
  int chaptersPlayed = 0;
  DayWatch watch;
  double nextPress = kPressInterval;
  double nextTap = 0;
  double advertSeen = -1;  // when the advert now covering the screen was first seen
  bool isStuck = false;
  // The day has ended and the way back to the main menu is done (or the game has none).
  bool backAtMenu = false;
  double overAt = -1;

  // The chapter being played.
  std::string chapter;
  int chapterIndex = -1;
  double chapterStart = 0;
  bool chapterReported = false;
  double lastProgress = 0;
  std::string waitingFor = "the chapter to start";
  // Walking: the last distance to the target, to tell progress from standing still.
  float bestDistance = 1e30f;
  const void* walkTarget = nullptr;

  void Progress(double now) { lastProgress = now; }
  const void* lastObjective = nullptr;

  void TrackChapter(double now) {
#ifdef SD_HAS_GAME
    const game::ActivityManager* manager = game::ActivityManager::Instance.get();
    const game::Activity* current = manager ? manager->currentActivity.get() : nullptr;
    const std::string name = current ? current->gameObject().name() : "";
    if (!name.empty() && name != chapter) {
      chapter = name;
      chapterIndex = Prefs::GetInt("Activity");
      chapterStart = now;
      chapterReported = false;
      watch.lastCompleted.clear();
      Progress(now);
      Log::Info("Autoplay: chapter {} {} started", chapterIndex, chapter);
    }
    const void* objective = game::Objective::Current.get();
    if (objective != lastObjective) {
      lastObjective = objective;
      Progress(now);
      if (const game::Objective* o = game::Objective::Current.get())
        waitingFor = "the objective \"" + o->text + "\"";
    }
    if (!chapter.empty() && !chapterReported && watch.lastCompleted == chapter) {
      chapterReported = true;
      ++chaptersPlayed;
      Progress(now);
      Log::Info("Autoplay: chapter {} {} completed in {:.1f} s", chapterIndex, chapter,
                now - chapterStart);
    }
#else
    (void)now;
#endif
  }

  // True while a full-screen advert covers the screen: the game under it is not played.
  bool WatchAdvert(double now) {
    Services* services = Services::Current();
    if (!services || !services->GetAds().IsFullScreenAdShowing()) {
      advertSeen = -1;
      return false;
    }
    if (advertSeen < 0) advertSeen = now;
    if (now >= advertSeen + kAdvertWatch) {
      services->GetAds().CloseFullScreenAd();
      advertSeen = -1;
    }
    return true;
  }

  bool AnswerDialog() {
    Services* services = Services::Current();
    if (!services) return false;
    Dialogs& dialogs = services->GetDialogs();
    const OpenDialog* open = dialogs.Current();
    if (!open) return false;
    // What a player who wants to get on with the day answers: later to a rating, yes to a
    // question, ok to a message.
    const DialogResult answer = open->kind == DialogKind::RateUs  ? DialogResult::Remind
                                : open->kind == DialogKind::YesNo ? DialogResult::Yes
                                                                  : DialogResult::Ok;
    return dialogs.Answer(answer);
  }

#ifdef SD_HAS_UI
  // Presses the first pressable button whose click list makes one of these calls, in the order
  // of the list.
  bool PressByCall(std::initializer_list<const char*> wanted) {
    Engine& engine = Engine::Current();
    std::vector<Button*> buttons = engine.FindObjectsOfType<Button>();
    for (const char* call : wanted)
      for (Button* b : buttons) {
        if (!Pressable(*b)) continue;
        const std::vector<std::string> calls = Calls(*b);
        if (std::find(calls.begin(), calls.end(), call) == calls.end()) continue;
        std::string error;
        if (ui::ClickButton(b->gameObject().path(), &error)) {
          waitingFor = std::string("what ") + call + " leads to";
          return true;
        }
      }
    return false;
  }

  // The menus between the splash and the day, by what their buttons do: the furthest open
  // chapter of the chapter selection, else the way onward of the main menu and the modes
  // screen (their Back and Shop buttons make the same call, and lead away from the day).
  bool PressMenu() {
    Button* chapterButton = nullptr;
    Button* onward = nullptr;
    for (Button* b : Engine::Current().FindObjectsOfType<Button>()) {
      if (!Pressable(*b)) continue;
      const std::vector<std::string> calls = Calls(*b);
      auto makes = [&](const char* call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
      };
      if (makes("ActivitySelection.selectLevel")) chapterButton = b;
      const std::string name = Lower(b->gameObject().name());
      if (!onward && makes("MainMenu.SceneLoad") && name != "back" && name != "shop") onward = b;
    }
    Button* press = chapterButton ? chapterButton : onward;
    std::string error;
    if (!press || !ui::ClickButton(press->gameObject().path(), &error)) return false;
    waitingFor = "what " + press->gameObject().path() + " leads to";
    return true;
  }

  // The context action button, when an interaction has armed it.
  bool PressActionButton() {
#ifdef SD_HAS_GAME
    for (game::ButtonEventsAssign* assign :
         Engine::Current().FindObjectsOfType<game::ButtonEventsAssign>()) {
      Button* b = assign->Button.get();
      if (!b || !Pressable(*b)) continue;
      std::string error;
      if (ui::ClickButton(b->gameObject().path(), &error)) {
        waitingFor = "what the action button leads to";
        return true;
      }
    }
#endif
    return false;
  }

  // A running tap task: tap its button.
  bool TapTask() {
#ifdef SD_HAS_GAME
    for (game::AnimationTask* task : Engine::Current().FindObjectsOfType<game::AnimationTask>()) {
      Button* b = task->TapButton.get();
      if (!b || !Pressable(*b)) continue;
      std::string error;
      if (ui::ClickButton(b->gameObject().path(), &error)) {
        waitingFor = "the tap task on " + task->gameObject().path() + " to complete";
        return true;
      }
    }
#endif
    return false;
  }

  // An open quiz: type the configured answer of the current question, then check it.
  bool AnswerQuiz() {
#ifdef SD_HAS_GAME
    for (game::Quiz* quiz : Engine::Current().FindObjectsOfType<game::Quiz>()) {
      if (!quiz->isActiveAndEnabled() || quiz->completed() || quiz->advancing()) continue;
      InputField* field = quiz->userAnswer.get();
      if (!field || !field->isActiveAndEnabled()) continue;
      std::string expected;
      const size_t i = size_t(std::max(0, quiz->count));
      if (auto* maths = dynamic_cast<game::MathsQuestion*>(quiz)) {
        if (i >= maths->Answers.size()) continue;
        expected = std::to_string(maths->Answers[i]);
      } else if (auto* pictures = dynamic_cast<game::QuestionManager*>(quiz)) {
        if (i >= pictures->Images_Names.size()) continue;
        expected = pictures->Images_Names[i];
      } else {
        continue;
      }
      waitingFor = "the quiz on " + quiz->gameObject().path();
      std::string error;
      if (field->text() != expected)
        return ui::TypeText(field->gameObject().path(), expected, &error);
      const std::string type =
          dynamic_cast<game::MathsQuestion*>(quiz) ? "MathsQuestion" : "QuestionManager";
      if (PressByCall({(type + ".AnswerChecker").c_str(), (type + ".result").c_str()})) return true;
    }
#endif
    return false;
  }

  // An open puzzle: drag one piece still to place onto its drop zone.
  bool DragPuzzlePiece() {
#if defined(SD_HAS_GAME) && defined(SD_HAS_INPUT)
    InputSystem* in = InputSystem::Current();
    if (!in || in->gestureActive()) return in != nullptr && in->gestureActive();
    for (game::Droper* zone : Engine::Current().FindObjectsOfType<game::Droper>()) {
      SceneObject* piece = zone->target.get();
      if (!zone->isActiveAndEnabled() || !piece || !piece->activeInHierarchy()) continue;
      const auto* dragger = piece->FindComponent<game::Dragger>();
      if (!dragger || !dragger->isActiveAndEnabled()) continue;
      const auto* from = piece->FindComponent<RectTransform>();
      const auto* to = zone->gameObject().FindComponent<RectTransform>();
      if (!from || !to) continue;
      // A piece already in its zone has nothing left to do.
      if (to->screenRect().Contains(from->screenRect().center())) continue;
      in->Drag(from->screenRect().center(), to->screenRect().center(), 0.3);
      waitingFor = "the puzzle on " + zone->gameObject().path();
      return true;
    }
#endif
    return false;
  }

  // The customisation panel, while it is open: the bot buys and wears the first item on show
  // that the balance pays for (none when nothing is affordable), then closes the panel with
  // its configured close button. Each call makes one press.
  const game::CustomizableItem* shopPick = nullptr;
  bool shopChosen = false;
  int shopPresses = 0;

  bool ShopOpen() const {
#ifdef SD_HAS_GAME
    const game::CustomizationManager* manager = game::CustomizationManager::Instance.get();
    const SceneObject* panel = manager ? manager->CustomizePanel.get() : nullptr;
    return panel && panel->activeInHierarchy();
#else
    return false;
#endif
  }

  bool Shop() {
#ifdef SD_HAS_GAME
    game::CustomizationManager* manager = game::CustomizationManager::Instance.get();
    if (!ShopOpen()) {
      shopChosen = false;
      return false;
    }
    if (!shopChosen) {
      shopChosen = true;
      shopPresses = 0;
      shopPick = ChooseItem(*manager);
      waitingFor = shopPick ? "buying " + shopPick->gameObject().path()
                            : std::string("closing the customisation panel");
    }
    // A pick that takes too many presses is given up, so the panel still gets closed.
    if (shopPick && ++shopPresses > 8) shopPick = nullptr;
    if (game::UIManager* ui = game::UIManager::Instance.get();
        ui && ui->AlertPanel && ui->AlertPanel->activeInHierarchy()) {
      // The purchase's question is answered yes; any other alert is closed, and the pick with
      // it, since the purchase did not go through.
      Button* yes = ui->AlertPanelActionButton.get();
      if (shopPick && !shopPick->isPurchased() && yes && Pressable(*yes)) return Press(*yes);
      shopPick = nullptr;
      const std::string alert = ui->AlertPanel->path() + "/";
      for (Button* b : Engine::Current().FindObjectsOfType<Button>())
        if (b != yes && Pressable(*b) && b->gameObject().path().rfind(alert, 0) == 0)
          return Press(*b);
      return false;
    }
    if (shopPick && !shopPick->isEquip()) {
      // Its own button previews it; once previewed the action button buys, then wears it.
      Button* own = shopPick->itemButtons.get();
      Button* action = manager->ShopActionButton.get();
      if (own && Pressable(*own)) return Press(*own);
      if (action && Pressable(*action)) return Press(*action);
      shopPick = nullptr;
    }
    return PressByCall({"CustomizationManager.StopCustomization"});
#else
    return false;
#endif
  }

#ifdef SD_HAS_GAME
  // The first item on show that is not owned yet and that the balance pays for, or none.
  static const game::CustomizableItem* ChooseItem(game::CustomizationManager& manager) {
    const game::SaveManager* save = game::SaveManager::Instance.get();
    const int32_t cash = save ? save->Cash() : Prefs::GetInt("Cash");
    for (const game::Customizable& part : manager.Bodyparts)
      for (const game::CustomizableItem* item : manager.Items(part)) {
        const Button* own = item->itemButtons.get();
        if (!own || !own->isActiveAndEnabled() || item->isPurchased()) continue;
        if (item->Price() <= cash) return item;
      }
    return nullptr;
  }
#endif

  // Wardrobe mode: tap the wardrobe's outfits on the screen, as a player's finger would, until
  // one is on. The step asks for it, so the bot keeps at it (true) rather than moving on: taps
  // that never land end as stuck.
  bool TapWardrobe() {
#if defined(SD_HAS_GAME) && defined(SD_HAS_INPUT)
    const game::WardrobeManager* manager = game::WardrobeManager::Instance.get();
    InputSystem* in = InputSystem::Current();
    if (!manager || !manager->wardrobe || !manager->camera || !in) return false;
    std::vector<game::Wardrobe*> outfits;
    for (game::Wardrobe* w : Engine::Current().FindObjectsOfType<game::Wardrobe>()) {
      // What a player sees, whatever layer it lies on: a wardrobe that does not take the taps
      // leaves the bot stuck, as it would leave a player.
      if (!w->isActiveAndEnabled()) continue;
      if (Worn(*w)) return false;
      if (!w->CharacterMaterials.empty() &&
          w->CharacterMaterials.size() == w->CharactersTextures.size())
        outfits.push_back(w);
    }
    if (outfits.empty()) return false;
    if (in->gestureActive()) return true;
    for (const game::Wardrobe* w : outfits) {
      Vec3 centre = w->transform().position();
      if (const auto* collider = w->gameObject().FindComponent<Collider>()) {
        Vec3 lo, hi;
        collider->GetBounds(lo, hi);
        centre = (lo + hi) * 0.5f;
      }
      const Vec3 screen = manager->camera->WorldToScreenPoint(centre);
      if (screen.z <= 0 || screen.x < 0 || screen.y < 0 || screen.x >= float(Screen::width()) ||
          screen.y >= float(Screen::height()))
        continue;
      in->Tap(Vec2{screen.x, screen.y});
      waitingFor = "the tap on " + w->gameObject().path() + " to change the clothes";
      return true;
    }
    waitingFor = "a wardrobe outfit on the screen";
    return true;
#else
    return false;
#endif
  }

#ifdef SD_HAS_GAME
  // Every material of the outfit wears the outfit's texture.
  static bool Worn(const game::Wardrobe& w) {
    if (w.CharacterMaterials.empty() || w.CharacterMaterials.size() != w.CharactersTextures.size())
      return false;
    for (size_t i = 0; i < w.CharacterMaterials.size(); ++i)
      if (!w.CharacterMaterials[i] ||
          w.CharacterMaterials[i]->mainTexture != w.CharactersTextures[i])
        return false;
    return true;
  }
#endif

  // The quick run: the most forward-moving button by its name.
  bool PressByName() {
    static constexpr std::array<const char*, 7> kPreference = {"next",  "skip", "continue", "play",
                                                               "start", "ok",   "close"};
    struct Candidate {
      size_t rank;
      std::string path;
    };
    std::vector<Candidate> candidates;
    for (Button* b : Engine::Current().FindObjectsOfType<Button>()) {
      if (!Pressable(*b)) continue;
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
      if (ui::ClickButton(c.path, &error)) return true;
    }
    return false;
  }
#endif

  void SetAxes(float h, float v) {
#ifdef SD_HAS_INPUT
    if (InputSystem* in = InputSystem::Current()) {
      in->SetAxis("Horizontal", h);
      in->SetAxis("Vertical", v);
    }
#else
    (void)h;
    (void)v;
#endif
  }

  void SetRideAxes(float h, float v) {
#ifdef SD_HAS_INPUT
    if (InputSystem* in = InputSystem::Current()) {
      in->SetAxis("Horizontal2", h);
      in->SetAxis("Vertical2", v);
    }
#else
    (void)h;
    (void)v;
#endif
  }

  // Rides the bicycle towards the objective's target: pedals, and steers by the angle between
  // the bicycle's heading and the target, full lock from 30 degrees off. The road is open, so
  // no path is needed.
  bool Ride(double now, const game::Objective& objective, const SceneObject& bike,
            const SceneObject& target) {
    const Vec3 from = bike.transform().position();
    const Vec3 to = target.transform().position();
    const Vec3 flat{to.x - from.x, 0, to.z - from.z};
    const float distance = glm::length(flat);
    if (walkTarget != &target) {
      walkTarget = &target;
      bestDistance = distance;
      waitingFor = "riding to " + target.path();
    }
    if (distance < bestDistance - 0.25f) {
      bestDistance = distance;
      Progress(now);
    }
    if (distance <= objective.radius || distance < 1e-4f) {
      SetRideAxes(0, 0);
      return false;
    }
    Vec3 heading = bike.transform().forward();
    heading.y = 0;
    if (glm::length(heading) < 1e-4f) return true;
    heading = glm::normalize(heading);
    const Vec3 dir = flat / distance;
    // Positive when the target is to the right (clockwise seen from above).
    const float side = heading.z * dir.x - heading.x * dir.z;
    const float angle = std::atan2(side, glm::dot(heading, dir));
    const float steer = std::clamp(angle / glm::radians(30.0f), -1.0f, 1.0f);
    SetRideAxes(steer, 1);
    return true;
  }

  // Walks the player towards the current objective's target; true while walking.
  bool Walk(double now) {
#ifdef SD_HAS_GAME
    const game::Objective* objective = game::Objective::Current.get();
    const game::GameManager* gm = game::GameManager::Instance.get();
    const SceneObject* target = objective ? objective->target.get() : nullptr;
    const bool riding = gm && gm->Cycle && gm->Cycle->activeInHierarchy();
    if (!riding) SetRideAxes(0, 0);
    if (!target || !target->activeInHierarchy() || !gm || (!gm->Player && !riding)) {
      SetAxes(0, 0);
      SetRideAxes(0, 0);
      return false;
    }
    if (riding) {
      SetAxes(0, 0);
      return Ride(now, *objective, *gm->Cycle, *target);
    }
    const Vec3 from = gm->Player->transform().position();
    const Vec3 to = target->transform().position();
    const Vec3 flat{to.x - from.x, 0, to.z - from.z};
    const float distance = glm::length(flat);
    if (walkTarget != target) {
      walkTarget = target;
      bestDistance = distance;
      waitingFor = "reaching " + target->path();
    }
    if (distance < bestDistance - 0.25f) {
      bestDistance = distance;
      Progress(now);
    }
    if (distance <= objective->radius) {
      SetAxes(0, 0);
      return false;
    }
    // Towards the next corner of the path on the navigation mesh, or straight on without one.
    Vec3 next = to;
#ifdef SD_HAS_NAVIGATION
    if (const NavigationSystem* nav = NavigationSystem::Current(); nav && nav->hasMesh()) {
      std::vector<Vec3> corners;
      if (nav->CalculatePath(from, to, corners))
        for (const Vec3& c : corners)
          if (glm::length(Vec3{c.x - from.x, 0, c.z - from.z}) > 0.3f) {
            next = c;
            break;
          }
    }
#endif
    Vec3 dir{next.x - from.x, 0, next.z - from.z};
    if (glm::length(dir) < 1e-4f) return true;
    dir = glm::normalize(dir);
    // The player moves relative to the camera, as a person's thumb does.
    Vec3 forward{0, 0, 1}, right{1, 0, 0};
    if (const SceneObject* cam = Engine::Current().FindWithTag("MainCamera")) {
      forward = cam->transform().forward();
      forward.y = 0;
      if (glm::length(forward) > 1e-4f) forward = glm::normalize(forward);
      right = Vec3{forward.z, 0, -forward.x};
    }
    SetAxes(glm::dot(dir, right), glm::dot(dir, forward));
    return true;
#else
    (void)now;
    return false;
#endif
  }

  void Play(double now) {
    if (WatchAdvert(now)) {
      SetAxes(0, 0);
      return;
    }
    const bool pressTime = now + 1e-6 >= nextPress;
    if (pressTime) {
      nextPress = now + kPressInterval;
      if (AnswerDialog()) return;
#ifdef SD_HAS_UI
      if (PressMenu()) {
        Progress(now);
        return;
      }
      if (mode == AutoplayMode::Skip) {
        if (PressByName()) Progress(now);
        return;
      }
      // A choice that puts the player on the bicycle is taken: the bot rides.
      if (PressByCall(
              {"UIManager.next", "DialogueManager.DisplayNextSentence", "UIManager.Drive"}) ||
          AnswerQuiz() || DragPuzzlePiece() || Shop()) {
        Progress(now);
        return;
      }
      // Taps on the wardrobe are not progress by themselves, and come before the action button
      // that closes it.
      if (TapWardrobe()) return;
      if (PressActionButton()) {
        Progress(now);
        return;
      }
#endif
    }
#ifdef SD_HAS_UI
    if (mode == AutoplayMode::Play && now + 1e-6 >= nextTap) {
      nextTap = now + kTapInterval;
      // Taps are not progress by themselves: a bar that never fills must end as stuck.
      if (TapTask()) return;
    }
#endif
    if (mode != AutoplayMode::Play) return;
#ifdef SD_HAS_UI
    // Nobody walks off while choosing clothes.
    if (ShopOpen()) {
      SetAxes(0, 0);
      return;
    }
#endif
    Walk(now);
  }
};

Autoplay::Autoplay(AutoplayMode mode, int chapters)
    : impl_(std::make_unique<Impl>(mode, chapters)) {}
Autoplay::~Autoplay() = default;

bool Autoplay::finished() const {
  const Impl& bot = *impl_;
  return bot.backAtMenu || bot.isStuck ||
         (bot.chaptersWanted > 0 && bot.chaptersPlayed >= bot.chaptersWanted);
}

bool Autoplay::dayOver() const {
  return impl_->watch.over;
}

bool Autoplay::stuck() const {
  return impl_->isStuck;
}

void Autoplay::OnInput() {
  Impl& bot = *impl_;
  if (finished()) {
    bot.SetAxes(0, 0);
    return;
  }
  const double now = sd::Time::time();
  if (bot.watch.over) {
    // The day's end loads the main menu when the game has one; the run ends there.
    if (bot.overAt < 0) bot.overAt = now;
    Engine& engine = Engine::Current();
    const SceneSource* scenes = engine.sceneSource();
    bot.backAtMenu = !scenes || scenes->BuildIndex("MainMenu") < 0 ||
                     engine.activeScene().name() == "MainMenu" || now - bot.overAt > 10;
    bot.SetAxes(0, 0);
    return;
  }
  bot.TrackChapter(now);
  bot.Play(now);
  if (now - bot.lastProgress > kStuckAfter) {
    bot.isStuck = true;
    bot.SetAxes(0, 0);
    if (bot.chapter.empty())
      Log::Error("Autoplay: stuck before the day: {}", bot.waitingFor);
    else
      Log::Error("Autoplay: stuck in chapter {} {}: {}", bot.chapterIndex, bot.chapter,
                 bot.waitingFor);
  }
}

}  // namespace sd::app
