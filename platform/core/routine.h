#pragma once
// Timed routines: C++20 coroutines started on a component with StartRoutine. A routine runs at
// once up to its first co_await, then is resumed by the engine after Update:
//   co_await Wait{seconds};          scaled game time (time scale 0 freezes it)
//   co_await WaitRealtime{seconds};  unscaled time
//   co_await NextFrame{};            the next frame
//   co_await WaitUntil{predicate};   the first frame the predicate holds
//   co_await OtherRoutine(...);      a nested routine, to its end
// A routine stops when its component's object becomes inactive, on StopAllRoutines(), by its
// handle, or when it throws (logged, naming the component and object). A timed wait never ends
// in the frame it began.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace sd {

class Component;

namespace detail {
struct RoutineState;
}

struct RoutineHandle {
  uint32_t slot = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if nested

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from a free list, so a steady stream of short routines allocates nothing.
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size);
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return bool(handle_); }

  // Awaiting a routine runs it nested, in place of the awaiting one.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> awaiting) noexcept {
    return Nest(awaiting, awaiting.promise().state);
  }
  void await_resume() const noexcept {}

 private:
  std::coroutine_handle<> Nest(std::coroutine_handle<> awaiting, detail::RoutineState* state);
  Handle handle_;
};

struct Wait {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

struct WaitRealtime {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const { return predicate(); }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h);
  void await_resume() const noexcept {}
};

// The inverse, for symmetry with the predicate waits game code is written with.
inline WaitUntil WaitWhile(std::function<bool()> predicate) {
  return WaitUntil{[p = std::move(predicate)] { return !p(); }};
}

}  // namespace sd
