// Reading and instantiating scene files: a scene of N objects, each with a transform and three
// components, one of them carrying an event list.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/reflect/reflect.h"

namespace {

using namespace sd;

// Counts lifecycle calls across the component types below. One object adds four: two from Mover,
// one from Label and one from Relay. BM_InstantiateScene relies on that sum, so adding or removing
// a counted callback means changing its check too.
int g_callbacks = 0;

struct Mover : Component {
  float speed = 0;
  int count = 0;
  void Go(float s) { speed = s; }
  void Awake() { ++g_callbacks; }
  void OnEnable() { ++g_callbacks; }
};
struct Label : Component {
  Vec3 target{0, 0, 0};
  std::string text;
  void OnEnable() { ++g_callbacks; }
};
struct Relay : Component {
  Ref<SceneObject> other;
  EventList<> OnDone;
  void Awake() { ++g_callbacks; }
};

// The type, field and operation names given here must match the ones SceneText writes; a mismatch
// would make the scene report problems and the benchmarks skip with an error.
void RegisterBenchTypes(reflect::Registry& r) {
  reflect::RegisterCoreTypes(r);
  r.Component<Mover>("Mover")
      .field("speed", &Mover::speed)
      .field("count", &Mover::count)
      .operation("Go", &Mover::Go);
  r.Component<Label>("Label").field("target", &Label::target).field("text", &Label::text);
  r.Component<Relay>("Relay").field("other", &Relay::other).field("OnDone", &Relay::OnDone);
}

std::string SceneText(int n) {
  std::string s = "objects:\n";
  for (int i = 0; i < n; ++i) {
    const std::string me = "Object " + std::to_string(i);
    // Wraps round so that the last object still has a target: with n = 1000, Object 999 refers to
    // Object 0. The others refer forward, to an object that comes later in the text. With n = 0
    // the loop body never runs, so there is no division by zero.
    const std::string next = "Object " + std::to_string((i + 1) % n);
    s += "  - name: " + me + "\n";
    s += "    position: [" + std::to_string(i) + ", 0, 1.5]\n";
    s += "    rotation: [0, 90, 0]\n";
    s += "    components:\n";
    s += "      - {type: Mover, speed: 2.5, count: 3}\n";
    s += "      - {type: Label, target: [1, 2, 3], text: \"hello\"}\n";
    // Relay is written in block style and the two components above in flow style, so reading
    // covers both. Its two events also differ in argument type, a number and a boolean.
    s += "      - type: Relay\n";
    s += "        other: {ref: " + next + "}\n";
    s += "        OnDone:\n";
    s += "          - {target: " + next + ", call: Mover.Go, arg: 1.5}\n";
    s += "          - {target: " + me + ", call: SceneObject.SetActive, arg: true}\n";
  }
  return s;
}

void BM_ReadScene(benchmark::State& state) {
  reflect::Registry registry;
  RegisterBenchTypes(registry);
  reflect::Content content(registry);
  const std::string text = SceneText(int(state.range(0)));
  content.AddScene("Bench", text);
  for (auto _ : state) {
    // Without this, later iterations could be handed the description kept from the first one
    // instead of parsing the text.
    content.ClearCache();
    auto d = content.ReadScene("Bench");
    if (!d->ok()) state.SkipWithError("the bench scene has problems");
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["objects"] = double(state.range(0));
}
BENCHMARK(BM_ReadScene)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same scene taken from its compact description: the text is hashed, the entry read.
void BM_ReadSceneCached(benchmark::State& state) {
  reflect::Registry registry;
  RegisterBenchTypes(registry);
  reflect::Content content(registry);
  content.AddScene("Bench", SceneText(int(state.range(0))));
  // mkdtemp fills in the X's in place, so this string holds the real directory name for the
  // removal at the end.
  std::string dir = (std::filesystem::temp_directory_path() / "sd_bench_XXXXXX").string();
  content.SetDescriptionCache(mkdtemp(dir.data()));
  // This untimed read parses the text and leaves the entry that the loop then takes from the
  // directory.
  if (!content.ReadScene("Bench")->ok()) state.SkipWithError("the bench scene has problems");
  for (auto _ : state) {
    // Drops the copy in memory but leaves the directory's entry, so each pass has to go back to
    // that entry.
    content.ClearCache();
    auto d = content.ReadScene("Bench");
    benchmark::DoNotOptimize(d);
  }
  // Exactly one take per iteration, the first read not counting. A silent fall back to parsing
  // would otherwise be timed as a cached read.
  if (content.descriptionsTaken() != size_t(state.iterations()))
    state.SkipWithError("the scene was not taken from the cache");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["objects"] = double(state.range(0));
}
BENCHMARK(BM_ReadSceneCached)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_InstantiateScene(benchmark::State& state) {
  reflect::Registry registry;
  RegisterBenchTypes(registry);
  reflect::Content content(registry);
  content.AddScene("Empty", "objects: []\n");
  content.AddScene("Bench", SceneText(int(state.range(0))));
  content.SetObjectsPerStep(SIZE_MAX);
  Engine engine;
  engine.SetSceneSource(&content);
  // Read ahead of the loop, which never clears the cache, so parsing stays out of the measured
  // time.
  if (!content.ReadScene("Bench")->ok()) state.SkipWithError("the bench scene has problems");
  // The library may call this function several times while it settles the iteration count, and the
  // counter is global.
  g_callbacks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine.LoadSceneNow("Empty");  // tears the previous copy down outside the timing
    state.ResumeTiming();
    engine.LoadSceneNow("Bench");  // from the cached description, with Awake and OnEnable
  }
  // Ten iterations of 1000 objects must give 40000 calls. This also catches a failed load, since
  // the loop ignores what LoadSceneNow returns.
  if (g_callbacks != int(state.iterations()) * 4 * int(state.range(0)))
    state.SkipWithError("callbacks did not run");
  state.counters["objects"] = double(state.range(0));
}
BENCHMARK(BM_InstantiateScene)->Arg(1000)->Unit(benchmark::kMillisecond);

// The scene list of a content folder: reading it should grow with its length, not its square.
void BM_ReadSceneList(benchmark::State& state) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "sd-bench-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  {
    // The inner scope closes the stream, so the whole list is on disk before it is read.
    std::ofstream list(dir / "scenes.yaml");
    for (int i = 0; i < state.range(0); ++i) list << "- Scene" << i << "\n";
  }
  reflect::Registry registry;
  RegisterBenchTypes(registry);
  for (auto _ : state) {
    // A new Content each time, so no list read earlier can be reused.
    reflect::Content content(registry, dir);
    if (content.sceneNames().size() != size_t(state.range(0)))
      state.SkipWithError("the scene list was not read");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  state.counters["names"] = double(state.range(0));
}
// The sizes are ten times apart: linear reading takes about 10 times as long on the larger,
// quadratic about 100 times.
BENCHMARK(BM_ReadSceneList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
