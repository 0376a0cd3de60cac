#pragma once
// EventList: the calls configured in scene data (persistent calls, in order) followed by the
// listeners code adds at run time (in order). Invoke walks a snapshot: a listener added during
// an invoke waits for the next one, and one removed during it is skipped if not reached yet.
// RemoveAllListeners removes run-time listeners only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ref.h"

namespace sd {

class SceneObject;

namespace detail {
// Logs the error of a persistent call whose target is gone or whose call threw.
void ReportPersistentCallError(const std::string& targetPath, const std::string& call,
                               const char* what);
void ReportListenerError(const char* what);
void ReportEventRecursion();
}  // namespace detail

struct ListenerId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

template <class... Args>
class EventList {
 public:
  // A call configured in scene data: `invoke` runs the operation on the target object (the
  // scene reader binds the component look-up and the argument into it).
  struct PersistentCall {
    Ref<SceneObject> target;
    std::string targetPath;  // for messages
    std::string call;        // "Type.Operation"
    std::function<void(SceneObject&, Args...)> invoke;
  };

  void AddPersistentCall(PersistentCall call) { persistent_.push_back(std::move(call)); }
  const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }
  size_t persistentCallCount() const { return persistent_.size(); }
  void ClearPersistentCalls() { persistent_.clear(); }

  ListenerId AddListener(std::function<void(Args...)> fn) {
    const ListenerId id{++nextId_};
    listeners_.push_back({id.value, std::move(fn)});
    return id;
  }
  void RemoveListener(ListenerId id) {
    for (auto& l : listeners_)
      if (l.id == id.value) l.fn = nullptr;
    Compact();
  }
  void RemoveAllListeners() {
    for (auto& l : listeners_) l.fn = nullptr;
    Compact();
  }
  size_t listenerCount() const {
    size_t n = 0;
    for (auto& l : listeners_) n += l.fn != nullptr;
    return n;
  }

  void Invoke(Args... args) {
    if (depth_ >= kMaxDepth) {
      detail::ReportEventRecursion();
      return;
    }
    ++depth_;
    const size_t persistentCount = persistent_.size();
    for (size_t i = 0; i < persistentCount && i < persistent_.size(); ++i) {
      PersistentCall& call = persistent_[i];
      SceneObject* target = call.target.get();
      if (!target) {
        detail::ReportPersistentCallError(call.targetPath, call.call, "the target is missing");
        continue;
      }
      try {
        if (call.invoke) call.invoke(*target, args...);
      } catch (const std::exception& e) {
        detail::ReportPersistentCallError(call.targetPath, call.call, e.what());
      }
    }
    const size_t listenerCount = listeners_.size();
    for (size_t i = 0; i < listenerCount; ++i) {
      if (!listeners_[i].fn) continue;
      auto fn = listeners_[i].fn;  // the listener may remove itself while it runs
      try {
        fn(args...);
      } catch (const std::exception& e) {
        detail::ReportListenerError(e.what());
      }
    }
    --depth_;
    Compact();
  }

 private:
  static constexpr int kMaxDepth = 32;
  struct Listener {
    uint64_t id;
    std::function<void(Args...)> fn;
  };
  void Compact() {
    if (depth_ > 0) return;
    std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
  }
  std::vector<PersistentCall> persistent_;
  std::vector<Listener> listeners_;
  uint64_t nextId_ = 0;
  int depth_ = 0;
};

}  // namespace sd
