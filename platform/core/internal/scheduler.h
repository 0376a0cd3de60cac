#pragma once
// Routines and delayed calls. Routine states are pooled and addressed by (slot, generation),
// so a stale handle or wait entry is simply skipped. Waits never end in the frame they began.

#include <cmath>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace sd::detail {

// One cache line per routine; states live in a deque so their addresses stay put.
struct RoutineState {
  std::coroutine_handle<> current;
  uint32_t generation = 1;
  uint32_t slot = 0;
  int16_t running = 0;
  bool stopRequested = false;
  bool finished = false;
  bool failed = false;
  Routine::Handle top;
  Component* owner = nullptr;
  RoutineState* prevOwned = nullptr;
  RoutineState* nextOwned = nullptr;
};

struct TimedEntry {
  double wake;
  uint64_t frame;  // when it was scheduled: a wait never ends in that frame
  RoutineState* state;
  uint32_t generation;
};

// Timed waits by wake time: buckets of 1/64 s over a 16 s horizon, later ones in a heap that
// feeds the buckets. A wake costs a push and a pass over its bucket instead of two heap
// operations over every wait.
class TimerWheel {
 public:
  TimerWheel();
  void Add(const TimedEntry& e);
  // Calls resume(entry) for each valid entry due at `now` and scheduled before `frame`.
  template <class F>
  void Drain(double now, uint64_t frame, F&& resume);
  void Clear();

 private:
  static constexpr double kQuantum = 1.0 / 64;
  static constexpr int64_t kBuckets = 1024;
  static int64_t Key(double t) { return int64_t(std::floor(t / kQuantum)); }
  void Place(const TimedEntry& e);
  std::vector<std::vector<TimedEntry>> buckets_;
  std::vector<TimedEntry> far_;  // min-heap by wake
  std::vector<TimedEntry> scratch_, keep_, due_;
  int64_t cursor_ = 0;
};

class Scheduler {
 public:
  Scheduler();
  ~Scheduler();

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(Component& owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t routineCount() const { return live_; }

  // Called by the awaiters from inside a running routine.
  void ScheduleNextFrame(RoutineState* s) { nextFrame_.push_back({s, s->generation}); }
  void ScheduleScaled(RoutineState* s, double seconds);
  void ScheduleRealtime(RoutineState* s, double seconds);
  void ScheduleUntil(RoutineState* s, std::function<bool()> predicate);
  void Fail(RoutineState* s, const char* what);

  void InvokeLater(Component* owner, std::function<void()> fn, double seconds);
  void CancelInvokes(const Component& owner);
  bool HasInvokes(const Component& owner) const;

  // The routines pass and the delayed-calls pass of a frame.
  void BeginFrame(uint64_t frame, double time, double unscaledTime);
  void ResumeRoutines();
  void RunInvokes();
  // Frees every routine (engine shutdown).
  void Clear();

 private:
  struct Entry {
    double wake;
    uint64_t frame;
    RoutineState* state;
    uint32_t generation;
  };
  struct Ready {
    RoutineState* state;
    uint32_t generation;
  };
  struct Later {
    double wake;
    uint64_t seq;
    Component* owner;
    std::function<void()> fn;
  };
  RoutineState* Allocate(Component& owner);
  void Resume(RoutineState* s);
  void Free(RoutineState* s);
  bool Valid(const Entry& e) const { return e.state->generation == e.generation; }

  std::deque<RoutineState> states_;
  std::vector<std::function<bool()>> predicates_;  // by slot, for WaitUntil
  std::vector<uint32_t> freeSlots_;
  size_t live_ = 0;
  uint64_t frame_ = 0;
  double now_ = 0, nowReal_ = 0;
  // Next-frame waits: those scheduled before this frame began run in its pass.
  std::vector<Ready> nextFrame_, ready_;
  TimerWheel scaled_, realtime_;
  std::vector<Entry> until_, untilSwap_;
  std::vector<Entry> deferred_;
  std::vector<Later> invokes_;  // min-heap by (wake, seq)
  uint64_t invokeSeq_ = 0;
};

// The scheduler of the current engine (the awaiters find it here); set by the Engine.
inline Scheduler* gCurrentScheduler = nullptr;
inline Scheduler& CurrentScheduler() {
  return *gCurrentScheduler;
}

template <class F>
void TimerWheel::Drain(double now, uint64_t frame, F&& resume) {
  constexpr double kEpsilon = 1e-6;
  const int64_t last = std::max(cursor_, Key(now + kEpsilon));
  // Bring waits from beyond the horizon into the buckets first.
  auto later = [](const TimedEntry& a, const TimedEntry& b) { return a.wake > b.wake; };
  while (!far_.empty() && Key(far_.front().wake) < last + kBuckets) {
    std::pop_heap(far_.begin(), far_.end(), later);
    TimedEntry e = far_.back();
    far_.pop_back();
    const int64_t k = std::max(Key(e.wake), cursor_);
    buckets_[size_t(k % kBuckets)].push_back(e);
  }
  const int64_t end = std::min(last, cursor_ + kBuckets - 1);
  for (int64_t k = cursor_; k <= end; ++k) {
    auto& bucket = buckets_[size_t(k % kBuckets)];
    if (bucket.empty()) continue;
    scratch_.clear();
    scratch_.swap(bucket);
    for (size_t i = 0; i < scratch_.size(); ++i) {
      if (i + 16 < scratch_.size()) __builtin_prefetch(scratch_[i + 16].state);
      const TimedEntry& e = scratch_[i];
      if (e.state->generation != e.generation) continue;
      if (e.wake <= now + kEpsilon && e.frame < frame)
        due_.push_back(e);
      else
        keep_.push_back(e);
    }
  }
  // Settle the wheel before resuming: resumed routines add waits of their own.
  cursor_ = last;
  for (const TimedEntry& e : keep_) Place(e);
  keep_.clear();
  for (size_t i = 0; i < due_.size(); ++i) {
    if (i + 16 < due_.size()) __builtin_prefetch(due_[i + 16].state->current.address());
    const TimedEntry& e = due_[i];
    if (e.state->generation == e.generation) resume(e);
  }
  due_.clear();
}

}  // namespace sd::detail
