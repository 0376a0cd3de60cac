// Local notifications. There is no system notification centre behind this on the desktop:
// the pending list is the state, kept in the data dir so a later launch can see and cancel it.

#include <fmt/format.h>
#include <yaml.h>

#include <chrono>
#include <string_view>

#include "platform/core/log.h"
#include "platform/reflect/yaml.h"
#include "platform/services/internal/files.h"
#include "platform/services/services.h"

namespace sd {

namespace {

// Wall-clock time, because fire times are saved and compared again by a later launch; a steady
// clock has no meaning across restarts.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Notifications::Notifications(const std::filesystem::path& dataDir,
                             std::optional<std::string> openedWith)
    : path_(dataDir / "notifications.yaml"), openedWith_(std::move(openedWith)) {
  auto text = internal::ReadFile(path_);
  if (!text) return;
  std::string error = Read(*text);
  if (!error.empty()) {
    Log::Error("notifications: {} is unreadable and was ignored: {}", path_.string(), error);
    // Read may have added entries before it met the bad one, so the list is dropped as a whole.
    // nextId_ keeps whatever value Read had reached.
    pending_.clear();
  }
}

std::string Notifications::Read(std::string_view text) {
  reflect::Value root;
  std::vector<reflect::TextProblem> problems;
  if (!reflect::ParseYaml(text, root, problems) || !problems.empty())
    return fmt::format("{}:{}: {}", problems[0].mark.line, problems[0].mark.column,
                       problems[0].message);
  // An empty file counts as no notifications, not as an error.
  if (root.isNull()) return {};
  if (!root.isMap()) return "not a map";
  if (const reflect::Value* n = root.Find("nextId"); n && reflect::ScalarAs(*n, nextId_))
    nextId_ = std::max(1, nextId_);
  const reflect::Value* pending = root.Find("pending");
  if (!pending) return {};
  if (!pending->isList()) return "'pending' is not a list";
  const auto now = UnixNow();
  for (const reflect::Value& node : pending->list) {
    PendingNotification p;
    // An absent optional field keeps its default, but one that is present and does not convert
    // fails the entry. An item that is not a map finds no fields, so it fails on the required id.
    auto field = [&](const char* key, auto& out, bool required) {
      const reflect::Value* v = node.isMap() ? node.Find(key) : nullptr;
      return v ? reflect::ScalarAs(*v, out) : !required;
    };
    if (!field("id", p.id, true) || !field("title", p.title, false) ||
        !field("text", p.text, false) || !field("customData", p.customData, false) ||
        !field("fireAt", p.fireAtUnixSeconds, true))
      return fmt::format("{}:{}: a pending notification needs a whole id and fireAt",
                         node.mark.line, node.mark.column);
    // One whose time passed while the app was closed has been delivered by now.
    nextId_ = std::max(nextId_, p.id + 1);
    // An entry due in this very second is dropped too. Its id has already raised nextId_, so a
    // file with nextId 3 and an expired id 7 continues at 8 and the old id is not reused.
    if (p.fireAtUnixSeconds > now) pending_.push_back(std::move(p));
  }
  return {};
}

// The default empties the list the constructor loaded, so a caller that wants the earlier launch's
// entries must read Pending() first or pass false.
void Notifications::Initialize(bool cancelPending) {
  if (cancelPending) CancelAll();
}

// The entry stays in pending_ after its time has passed, until CancelAll or the next launch's Read
// drops it. A failed save is only logged: the entry remains in memory and its id is still
// returned.
int Notifications::Schedule(const LocalNotification& notification) {
  PendingNotification p;
  p.id = nextId_++;
  p.title = notification.title;
  p.text = notification.text;
  p.customData = notification.customData;
  // The cast drops the fraction: a delay of 90.7 at time 1000 gives 1090.
  p.fireAtUnixSeconds = UnixNow() + static_cast<std::int64_t>(notification.delaySeconds);
  pending_.push_back(p);
  Save();
  return p.id;
}

void Notifications::CancelAll() {
  // With nothing pending and no file there is nothing to write. If the file exists it is rewritten
  // even for an empty list, since it may still hold expired entries.
  if (pending_.empty() && !std::filesystem::exists(path_)) return;
  pending_.clear();
  Save();
}

namespace {

// Events for libyaml's emitter; each call gives false when the emitter refused it.
class Emitter {
 public:
  Emitter() {
    yaml_emitter_initialize(&emitter_);
    // libyaml keeps this pointer to text_, which is why an Emitter must not be copied.
    yaml_emitter_set_output(&emitter_, &Emitter::Write, &text_);
    yaml_emitter_set_unicode(&emitter_, 1);
    // A negative width turns off line folding, so long texts stay on one line.
    yaml_emitter_set_width(&emitter_, -1);
  }
  ~Emitter() { yaml_emitter_delete(&emitter_); }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  // Events must come in order: Begin, one root node with each opened map or list closed again,
  // then End.
  bool Begin() {
    yaml_event_t e;
    yaml_stream_start_event_initialize(&e, YAML_UTF8_ENCODING);
    if (!Emit(e)) return false;
    yaml_document_start_event_initialize(&e, nullptr, nullptr, nullptr, 1);
    return Emit(e);
  }
  bool End() {
    yaml_event_t e;
    yaml_document_end_event_initialize(&e, 1);
    if (!Emit(e)) return false;
    yaml_stream_end_event_initialize(&e);
    // The flush passes on buffered output, so text() is to be read only after End succeeds.
    return Emit(e) && yaml_emitter_flush(&emitter_);
  }
  bool Map(bool open) {
    yaml_event_t e;
    if (open)
      yaml_mapping_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
    else
      yaml_mapping_end_event_initialize(&e);
    return Emit(e);
  }
  bool List(bool open) {
    yaml_event_t e;
    if (open)
      yaml_sequence_start_event_initialize(&e, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
    else
      yaml_sequence_end_event_initialize(&e);
    return Emit(e);
  }
  // Texts are always quoted, so a title such as "true" or "12" reads back as text.
  bool Scalar(std::string_view text, bool quoted = false) {
    yaml_event_t e;
    // The length is passed explicitly because a string_view need not end in a null. The two 1s
    // allow the tag to be left out for both plain and quoted style; without them libyaml refuses
    // an untagged scalar.
    yaml_scalar_event_initialize(
        &e, nullptr, nullptr, reinterpret_cast<const yaml_char_t*>(text.data()), int(text.size()),
        1, 1, quoted ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_PLAIN_SCALAR_STYLE);
    return Emit(e);
  }
  bool Pair(std::string_view key, std::string_view value, bool quoted = false) {
    return Scalar(key) && Scalar(value, quoted);
  }

  const std::string& text() const { return text_; }
  std::string error() const { return emitter_.problem ? emitter_.problem : "cannot write"; }

 private:
  static int Write(void* data, unsigned char* buffer, size_t size) {
    static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
    // 1 reports success; 0 would make the emitter stop with a write error.
    return 1;
  }
  // The emitter takes over the event even when it fails, so callers never delete it and may
  // initialise the same variable again.
  bool Emit(yaml_event_t& e) { return yaml_emitter_emit(&emitter_, &e) != 0; }

  yaml_emitter_t emitter_;
  std::string text_;
};

}  // namespace

// The whole document is built in memory before the file is touched, so an emitter failure leaves
// the previous file as it was. Once ok is false, the && chains send no further events.
void Notifications::Save() {
  Emitter out;
  bool ok = out.Begin() && out.Map(true) && out.Pair("nextId", std::to_string(nextId_)) &&
            out.Scalar("pending") && out.List(true);
  for (const auto& p : pending_) {
    ok = ok && out.Map(true) && out.Pair("id", std::to_string(p.id)) &&
         out.Pair("title", p.title, true) && out.Pair("text", p.text, true) &&
         out.Pair("customData", p.customData, true) &&
         out.Pair("fireAt", std::to_string(p.fireAtUnixSeconds)) && out.Map(false);
  }
  ok = ok && out.List(false) && out.Map(false) && out.End();
  if (!ok) {
    Log::Error("notifications: cannot save: {}", out.error());
    return;
  }
  const std::string& contents = out.text();
  std::string error;
  if (!internal::WriteFileAtomically(path_, contents, &error)) {
    Log::Error("notifications: cannot save: {}", error);
  }
}

}  // namespace sd
