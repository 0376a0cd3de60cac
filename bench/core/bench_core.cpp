// Hot paths of the engine core: callback dispatch, routine resumption, event lists,
// template instantiation and finding components by type.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/core.h"

namespace sd {
namespace {

// Measures the core's main costs as time per item. Apart from one baseline that uses plain
// function pointers, each benchmark builds its own engine and fills it with objects, routines or
// calls before its timed loop. Those that time whole frames take one step first, so work done only
// on a first frame stays out of the figure. Work counts are passed as inverted rates, so elapsed
// time is divided by the items handled. The sink is volatile so that a trivial callback still has
// to write memory.
volatile int gSink = 0;

// Each K makes a separate component type with its own Update, so one object can carry four types
// and dispatch has to deal with all of them.
template <int K>
struct Ticker : Component {
  int n = 0;
  void Update() { n += K; }
};

void BM_UpdateDispatch(benchmark::State& state) {
  Engine engine;
  const int count = int(state.range(0));
  // Steps by four because each object gets four components: 1000 gives 250 objects. Keep the
  // arguments multiples of four, or more components exist than the counter divides by.
  for (int i = 0; i < count; i += 4) {
    SceneObject& o = engine.CreateObject("o");
    o.AddComponent<Ticker<1>>();
    o.AddComponent<Ticker<2>>();
    o.AddComponent<Ticker<3>>();
    o.AddComponent<Ticker<4>>();
  }
  engine.Step(1.0 / 60);
  for (auto _ : state) engine.Step(1.0 / 60);
  // The rate is items per second and the inversion makes it seconds per item: 100 iterations over
  // 10000 components in 5 ms print as 5 ns.
  state.counters["ns_per_component"] =
      benchmark::Counter(double(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(1000)->Arg(10000)->Arg(100000);

// The practical limit: the same calls through plain arrays of function pointers by type.
void BM_BareIndirectCall(benchmark::State& state) {
  const int count = int(state.range(0));
  struct Plain {
    int n = 0;
  };
  using Fn = void (*)(Plain&);
  // Owns the objects. Each is allocated separately, so the raw pointers in the groups stay valid
  // while this vector grows.
  std::vector<std::unique_ptr<Plain>> owned;
  std::vector<std::vector<Plain*>> groups(4);
  Fn fns[4] = {[](Plain& p) { p.n += 1; }, [](Plain& p) { p.n += 2; }, [](Plain& p) { p.n += 3; },
               [](Plain& p) { p.n += 4; }};
  for (int i = 0; i < count; ++i) {
    owned.push_back(std::make_unique<Plain>());
    groups[size_t(i % 4)].push_back(owned.back().get());
  }
  for (auto _ : state) {
    for (size_t g = 0; g < 4; ++g) {
      // Loaded once per group, so the same target is called for 2500 objects in a row when the
      // count is 10000.
      Fn fn = fns[g];
      for (Plain* p : groups[g]) fn(*p);
    }
    // Makes the compiler treat the counters as read here, so it can't drop or merge increments
    // across iterations.
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_component"] =
      benchmark::Counter(double(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareIndirectCall)->Arg(10000);

// Neither routine ever returns, so the number of live routines stays constant while the loop is
// timed.
struct Looper : Component {
  Routine Forever() {
    for (;;) co_await NextFrame{};
  }
  Routine Sleepy(double s) {
    for (;;) co_await Wait{s};
  }
};

void BM_RoutineNextFrame(benchmark::State& state) {
  Engine engine;
  const int count = int(state.range(0));
  Looper& l = engine.CreateObject("o").AddComponent<Looper>();
  for (int i = 0; i < count; ++i) l.StartRoutine(l.Forever());
  engine.Step(1.0 / 60);
  for (auto _ : state) engine.Step(1.0 / 60);
  state.counters["ns_per_resume"] =
      benchmark::Counter(double(state.iterations()) * count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineNextFrame)->Arg(10000)->Arg(100000);

void BM_RoutineTimedWake(benchmark::State& state) {
  Engine engine;
  const int count = int(state.range(0));
  Looper& l = engine.CreateObject("o").AddComponent<Looper>();
  // Waits spread over 0.1..1.1 s, so about one in 40 wakes per 1/60 s frame.
  for (int i = 0; i < count; ++i) l.StartRoutine(l.Sleepy(0.1 + double(i % 1000) / 1000.0));
  engine.Step(1.0 / 60);
  int64_t wakes = 0;
  for (auto _ : state) engine.Step(1.0 / 60);
  // Over a long run each routine wakes once per its period; count them from the clock.
  double perFrame = 0;
  // A routine with period p wakes (1/60)/p times a frame, so one waiting 0.1 s adds a sixth of a
  // wake. The loop sums the 1000 distinct periods, and the next line scales that by the iterations
  // and by count/1000. The result is an estimate, not a tally.
  for (int i = 0; i < 1000; ++i) perFrame += (1.0 / 60) / (0.1 + double(i) / 1000.0);
  wakes = int64_t(double(state.iterations()) * perFrame * (double(count) / 1000.0));
  state.counters["ns_per_wake"] =
      benchmark::Counter(double(wakes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineTimedWake)->Arg(100000);

void BM_EventListInvoke(benchmark::State& state) {
  Engine engine;
  SceneObject& target = engine.CreateObject("t");
  EventList<> list;
  for (int i = 0; i < 10; ++i) {
    EventList<>::PersistentCall call;
    call.target = &target;
    call.targetPath = "t";
    call.call = "Counter.Add";
    // One volatile increment that ignores its target, which leaves the list's own overhead as the
    // bulk of the time.
    call.invoke = [](SceneObject&) { gSink = gSink + 1; };
    list.AddPersistentCall(std::move(call));
  }
  for (auto _ : state) list.Invoke();
  // The 10 must match the number of calls added above.
  state.counters["ns_per_call"] = benchmark::Counter(
      double(state.iterations()) * 10, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventListInvoke);

// The three parts define different callbacks: Awake alone, OnEnable alone, and Awake with Update.
struct PartA : Component {
  int v = 0;
  void Awake() { v = 1; }
};
struct PartB : Component {
  int v = 0;
  void OnEnable() { v = 2; }
};
struct PartC : Component {
  int v = 0;
  void Awake() { v = 3; }
  void Update() { ++v; }
};

void BM_InstantiateTemplate(benchmark::State& state) {
  Engine engine;
  CodeSceneSource source;
  source.AddTemplate("Desk", [](Scene& s) -> SceneObject& {
    SceneObject& o = s.CreateObject("Desk");
    o.AddComponent<PartA>();
    o.AddComponent<PartB>();
    o.AddComponent<PartC>();
    return o;
  });
  engine.SetTemplateSource(&source);
  const int count = int(state.range(0));
  std::vector<SceneObject*> made;
  // Together with clear(), which keeps the capacity, this prevents reallocation inside the timed
  // part.
  made.reserve(size_t(count));
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) made.push_back(engine.Instantiate("Desk"));
    // Destruction and the step after it run off the clock, so only Instantiate and the push_back
    // are measured. The pointers are dropped before the step, and each round starts without the
    // previous one's objects.
    state.PauseTiming();
    for (SceneObject* o : made) engine.Destroy(o);
    made.clear();
    engine.Step(1.0 / 60);
    state.ResumeTiming();
  }
  // The time column is the figure: milliseconds per 1000 instances.
}
BENCHMARK(BM_InstantiateTemplate)->Arg(1000)->Unit(benchmark::kMillisecond);

// What the autoplay bot does twice a second: every component of one type in a scene of
// `count` objects with three components each, 20 of them of the type asked for.
struct Wanted final : Component {};
void BM_FindObjectsOfType(benchmark::State& state) {
  Engine engine;
  const int count = int(state.range(0));
  for (int i = 0; i < count; ++i) {
    SceneObject& o = engine.CreateObject("o");
    o.AddComponent<PartA>();
    o.AddComponent<PartB>();
    // With 10000 objects every 500th is picked, from 0 to 9500, which makes 20. The count must be
    // at least 20, or the divisor becomes zero.
    if (i % (count / 20) == 0)
      o.AddComponent<Wanted>();
    else
      o.AddComponent<Ticker<1>>();
  }
  for (auto _ : state) {
    auto found = engine.FindObjectsOfType<Wanted>();
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_FindObjectsOfType)->Arg(10000);

}  // namespace
}  // namespace sd

BENCHMARK_MAIN();
