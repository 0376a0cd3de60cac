#pragma once
// Routines and delayed calls. Routine states are pooled and addressed by (slot, generation),
// so a stale handle or wait entry is simply skipped. Waits never end in the frame they began.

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
  void ScheduleNextFrame(RoutineState* s);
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
  void DrainHeap(std::vector<Entry>& heap, double now);
  bool Valid(const Entry& e) const { return e.state->generation == e.generation; }

  std::deque<RoutineState> states_;
  std::vector<std::function<bool()>> predicates_;  // by slot, for WaitUntil
  std::vector<uint32_t> freeSlots_;
  size_t live_ = 0;
  uint64_t frame_ = 0;
  double now_ = 0, nowReal_ = 0;
  // Next-frame waits: those scheduled before this frame began run in its pass.
  std::vector<Ready> nextFrame_, ready_;
  std::vector<Entry> scaled_, realtime_;  // min-heaps by wake
  std::vector<Entry> until_, untilSwap_;
  std::vector<Entry> deferred_;
  std::vector<Later> invokes_;  // min-heap by (wake, seq)
  uint64_t invokeSeq_ = 0;
};

// The scheduler of the current engine (the awaiters find it here).
Scheduler& CurrentScheduler();

}  // namespace sd::detail
