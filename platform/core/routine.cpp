/*
 * Runs coroutine routines and delayed calls for components. Starting a routine puts its frame in a
 * state slot linked to the owning component and resumes it at once; each wait then records the
 * suspended frame in the state and queues that state by time, by frame or on a predicate.
 * BeginFrame must come before ResumeRoutines, since it sets the clocks and the list the latter
 * works from. Freeing a slot changes its generation, which is how old handles and queue entries
 * are told apart from the slot's next user.
 */
#include "platform/core/routine.h"

#include <array>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/internal/scheduler.h"
#include "platform/core/log.h"

namespace sd {
namespace {

// Size-classed free lists for coroutine frames (main thread only, like all routines).
constexpr size_t kGranule = 64;
constexpr size_t kClasses = 32;  // frames up to 2 KiB are pooled
struct FreeNode {
  FreeNode* next;
};
std::array<FreeNode*, kClasses>& FreeLists() {
  static std::array<FreeNode*, kClasses> lists{};
  return lists;
}

}  // namespace

// Rounds the size up to whole granules and takes a block of that class: 100 bytes gives (100 + 63)
// / 64 = 2, a 128-byte block. The full rounded size is allocated so that the block can later serve
// any frame of the same class.
void* Routine::promise_type::operator new(size_t size) {
  const size_t cls = (size + kGranule - 1) / kGranule;
  if (cls < kClasses) {
    FreeNode*& head = FreeLists()[cls];
    if (head) {
      FreeNode* n = head;
      head = n->next;
      return n;
    }
    return ::operator new(cls* kGranule);
  }
  return ::operator new(size);
}

// Must compute the class exactly as operator new does, because the block joins the list of that
// class and is kept there for reuse.
void Routine::promise_type::operator delete(void* p, size_t size) {
  const size_t cls = (size + kGranule - 1) / kGranule;
  if (cls < kClasses) {
    auto* n = static_cast<FreeNode*>(p);
    n->next = FreeLists()[cls];
    FreeLists()[cls] = n;
    return;
  }
  ::operator delete(p);
}

// Runs while the coroutine is still executing, so it reports the error and marks the state failed
// but leaves freeing to Resume. The message is copied because it is used after the catch block
// ends.
void Routine::promise_type::unhandled_exception() {
  const char* what = "unknown error";
  std::string text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = e.what();
    what = text.c_str();
  } catch (...) {
  }
  if (state) detail::CurrentScheduler().Fail(state, what);
}

// Decides what runs after a routine ends. A nested one hands control straight to its parent, so
// the chain continues within the same Resume. After a failure the parent is not resumed: the noop
// handle returns to Resume, which frees the state from the outermost frame.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  detail::RoutineState* s = h.promise().state;
  if (!s) return std::noop_coroutine();
  if (s->failed) return std::noop_coroutine();
  if (auto parent = h.promise().continuation) {
    s->current = parent;
    return parent;
  }
  s->finished = true;
  return std::noop_coroutine();
}

// The nested routine shares the state of the one awaiting it, so a stop or a failure acts on the
// whole chain. FinalAwaiter later sets current back to the parent.
std::coroutine_handle<> Routine::Nest(std::coroutine_handle<> awaiting,
                                      detail::RoutineState* state) {
  handle_.promise().state = state;
  handle_.promise().continuation = awaiting;
  if (state) state->current = handle_;
  return handle_;
}

void Wait::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  detail::RoutineState* s = h.promise().state;
  // This may be a nested frame, and Resume has to continue from here, not from top.
  s->current = h;
  detail::CurrentScheduler().ScheduleScaled(s, seconds);
}

void WaitRealtime::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  detail::RoutineState* s = h.promise().state;
  s->current = h;
  detail::CurrentScheduler().ScheduleRealtime(s, seconds);
}

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  detail::RoutineState* s = h.promise().state;
  s->current = h;
  detail::CurrentScheduler().ScheduleNextFrame(s);
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
  detail::RoutineState* s = h.promise().state;
  s->current = h;
  detail::CurrentScheduler().ScheduleUntil(s, predicate);
}

// ---------------------------------------------------------------------------------------------

namespace detail {

namespace {
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() {
  Clear();
}

// Reuses a freed slot before growing; states_ and predicates_ grow together so that one slot
// number indexes both. The state becomes the head of its owner's list, which StopAll walks.
RoutineState* Scheduler::Allocate(Component& owner) {
  RoutineState* s;
  if (!freeSlots_.empty()) {
    s = &states_[freeSlots_.back()];
    freeSlots_.pop_back();
  } else {
    states_.emplace_back();
    predicates_.emplace_back();
    s = &states_.back();
    s->slot = uint32_t(states_.size() - 1);
  }
  s->owner = &owner;
  s->running = 0;
  s->stopRequested = s->finished = s->failed = false;
  s->prevOwned = nullptr;
  s->nextOwned = owner.routines_;
  if (owner.routines_) owner.routines_->prevOwned = s;
  owner.routines_ = s;
  ++live_;
  return s;
}

void Scheduler::Free(RoutineState* s) {
  if (s->owner) {
    if (s->prevOwned)
      s->prevOwned->nextOwned = s->nextOwned;
    else
      s->owner->routines_ = s->nextOwned;
    if (s->nextOwned) s->nextOwned->prevOwned = s->prevOwned;
  }
  s->owner = nullptr;
  s->prevOwned = s->nextOwned = nullptr;
  // Zero is skipped on wrap-around because a handle with generation 0 reads as empty.
  if (++s->generation == 0) s->generation = 1;
  predicates_[s->slot] = nullptr;
  auto top = std::exchange(s->top, {});
  s->current = {};
  --live_;
  freeSlots_.push_back(s->slot);
  // Destroying the frame runs destructors of the routine's locals; do it last.
  if (top) top.destroy();
}

RoutineHandle Scheduler::Start(Component& owner, Routine routine) {
  if (!routine) return {};
  if (!owner.gameObject().activeInHierarchy()) {
    Log::Error("Routine couldn't be started because the object '{}' is inactive",
               owner.gameObject().name());
    return {};
  }
  RoutineState* s = Allocate(owner);
  s->top = routine.Release();
  s->top.promise().state = s;
  s->current = s->top;
  // Taken before Resume, since a routine that ends without suspending is freed there. The caller
  // then gets a handle for which IsRunning returns false.
  const RoutineHandle handle{s->slot, s->generation};
  Resume(s);
  return handle;
}

// A frame must not be destroyed while it executes, so running is raised around the call, and Stop
// and StopAll only leave a request meanwhile. The state is freed here once control is back.
void Scheduler::Resume(RoutineState* s) {
  const uint32_t gen = s->generation;
  ++s->running;
  s->current.resume();
  --s->running;
  if (s->generation != gen) return;  // freed while running (cannot happen, kept for safety)
  if (s->running == 0 && (s->finished || s->failed || s->stopRequested)) Free(s);
}

void Scheduler::Stop(RoutineHandle handle) {
  if (!handle || handle.slot >= states_.size()) return;
  RoutineState* s = &states_[handle.slot];
  if (s->generation != handle.generation || !s->top) return;
  if (s->running)
    s->stopRequested = true;
  else
    Free(s);
}

void Scheduler::StopAll(Component& owner) {
  RoutineState* s = owner.routines_;
  while (s) {
    RoutineState* next = s->nextOwned;
    if (s->running)
      s->stopRequested = true;
    else
      Free(s);
    s = next;
  }
}

bool Scheduler::IsRunning(RoutineHandle handle) const {
  if (!handle || handle.slot >= states_.size()) return false;
  const RoutineState* s = &states_[handle.slot];
  return s->generation == handle.generation && s->top && !s->stopRequested;
}

void Scheduler::Fail(RoutineState* s, const char* what) {
  s->failed = true;
  if (s->owner) Engine::ReportError(*s->owner, "routine", what);
}

void Scheduler::ScheduleScaled(RoutineState* s, double seconds) {
  scaled_.Add({now_ + seconds, frame_, s, s->generation});
}

void Scheduler::ScheduleRealtime(RoutineState* s, double seconds) {
  realtime_.Add({nowReal_ + seconds, frame_, s, s->generation});
}

void Scheduler::ScheduleUntil(RoutineState* s, std::function<bool()> predicate) {
  predicates_[s->slot] = std::move(predicate);
  until_.push_back({0, frame_, s, s->generation});
}

TimerWheel::TimerWheel() : buckets_(size_t(kBuckets)) {}

// A wake time already past is clamped to the cursor's bucket. Entries a full turn or more ahead
// would share a bucket with nearer ones, so they wait in a heap with the earliest wake in front.
void TimerWheel::Place(const TimedEntry& e) {
  const int64_t k = std::max(Key(e.wake), cursor_);
  if (k - cursor_ >= kBuckets) {
    far_.push_back(e);
    std::push_heap(far_.begin(), far_.end(),
                   [](const TimedEntry& a, const TimedEntry& b) { return a.wake > b.wake; });
    return;
  }
  buckets_[size_t(k % kBuckets)].push_back(e);
}

void TimerWheel::Add(const TimedEntry& e) {
  Place(e);
}

void TimerWheel::Clear() {
  for (auto& b : buckets_) b.clear();
  far_.clear();
}

void Scheduler::BeginFrame(uint64_t frame, double time, double unscaledTime) {
  frame_ = frame;
  now_ = time;
  nowReal_ = unscaledTime;
  ready_.clear();
  std::swap(ready_, nextFrame_);
}

void Scheduler::ResumeRoutines() {
  // Thousands of routines resume here; fetch states and frames a little ahead of their turn.
  const size_t n = ready_.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 32 < n) __builtin_prefetch(ready_[i + 32].state);
    if (i + 16 < n) __builtin_prefetch(ready_[i + 16].state->current.address());
    const Ready& r = ready_[i];
    if (r.state->generation == r.generation) Resume(r.state);
  }
  ready_.clear();

  scaled_.Drain(now_, frame_, [this](const TimedEntry& e) { Resume(e.state); });
  realtime_.Drain(nowReal_, frame_, [this](const TimedEntry& e) { Resume(e.state); });

  untilSwap_.clear();
  std::swap(untilSwap_, until_);
  for (const Entry& e : untilSwap_) {
    if (!Valid(e)) continue;
    RoutineState* s = e.state;
    bool ready = false;
    // A predicate wait queued in this frame is first polled in the next one; await_ready has
    // already tried it once.
    if (e.frame < frame_) {
      try {
        ready = predicates_[s->slot]();
      } catch (const std::exception& ex) {
        if (s->owner) Engine::ReportError(*s->owner, "routine condition", ex.what());
        Free(s);
        continue;
      }
    }
    if (ready) {
      predicates_[s->slot] = nullptr;
      Resume(s);
    } else {
      until_.push_back(e);
    }
  }
}

// The heap keeps the earliest wake in front and breaks ties by sequence number, so calls due at
// the same time run in the order they were made. A negative delay counts as zero.
void Scheduler::InvokeLater(Component* owner, std::function<void()> fn, double seconds) {
  if (owner) ++owner->invokes_;
  invokes_.push_back({now_ + std::max(0.0, seconds), invokeSeq_++, owner, std::move(fn)});
  std::push_heap(invokes_.begin(), invokes_.end(), [](const Later& a, const Later& b) {
    return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
  });
}

// Entries are blanked in place, since taking them out of the middle would break the heap order;
// RunInvokes drops those without a function.
void Scheduler::CancelInvokes(const Component& owner) {
  if (owner.invokes_ == 0) return;
  for (Later& l : invokes_)
    if (l.owner == &owner) {
      l.owner = nullptr;
      l.fn = nullptr;
    }
  const_cast<Component&>(owner).invokes_ = 0;
}

bool Scheduler::HasInvokes(const Component& owner) const {
  return owner.invokes_ > 0;
}

void Scheduler::RunInvokes() {
  auto order = [](const Later& a, const Later& b) {
    return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
  };
  // Calls scheduled during this pass wait for the next frame, as routines do.
  const uint64_t lastSeq = invokeSeq_;
  std::vector<Later> later;
  // The epsilon absorbs rounding: a call due at 2.0000005 runs when now_ is 2.0.
  while (!invokes_.empty() && invokes_.front().wake <= now_ + kTimeEpsilon) {
    std::pop_heap(invokes_.begin(), invokes_.end(), order);
    Later l = std::move(invokes_.back());
    invokes_.pop_back();
    if (!l.fn) continue;
    if (l.seq >= lastSeq) {
      // Put back at once, a due call would return to the front and the loop would not end.
      later.push_back(std::move(l));
      continue;
    }
    if (l.owner) --l.owner->invokes_;
    try {
      l.fn();
    } catch (const std::exception& e) {
      if (l.owner)
        Engine::ReportError(*l.owner, "Invoke", e.what());
      else
        Log::Error("Delayed call failed: {}", e.what());
    }
  }
  for (Later& l : later) {
    invokes_.push_back(std::move(l));
    std::push_heap(invokes_.begin(), invokes_.end(), order);
  }
}

void Scheduler::Clear() {
  // Routines go before the queues, so that whatever their destructors schedule is cleared as well.
  for (auto& s : states_)
    if (s.top) Free(&s);
  nextFrame_.clear();
  ready_.clear();
  scaled_.Clear();
  realtime_.Clear();
  until_.clear();
  invokes_.clear();
}

}  // namespace detail
}  // namespace sd
