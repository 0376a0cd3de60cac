// The reference scene: a 120 m square floor under a navigation surface with 300 static
// pillars, 50 dynamic bodies moving among them and 20 trigger volumes.

#include <benchmark/benchmark.h>

#include <random>

#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace sd {
namespace {

// Builds one scene that all the benchmarks here share, so its setup is paid once and outside the
// timed loops. The systems are added first, then the floor, pillars, trigger zones and bodies are
// created, the navigation mesh is baked and the bodies settle. The step benchmark moves the
// bodies, while the casts and the path query only read the scene, so in the default order the
// casts see the bodies where the stepping left them.
struct Reference {
  // The systems are declared before the engine, so the engine is destroyed before them.
  PhysicsWorld physics;
  NavigationSystem navigation;
  Engine engine;
  std::vector<Rigidbody*> bodies;

  Reference() {
    engine.AddSystem(&physics);
    engine.AddSystem(&navigation);
    SceneObject& yard = engine.CreateObject("Yard");
    yard.AddComponent<NavMeshSurface>().voxelSize = 0.3f;
    SceneObject& floor = engine.CreateObject("Floor", &yard);
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({120, 1, 120});
    for (int i = 0; i < 300; ++i) {
      SceneObject& p = engine.CreateObject("Pillar", &yard);
      // Rows of 18, with columns 6 m and rows 6.5 m apart: pillar 40 is column 4, row 2, at x =
      // -30, z = -41. The last row holds 12.
      p.transform().SetPosition({-54.0f + 6.0f * float(i % 18), 1, -54.0f + 6.5f * float(i / 18)});
      p.AddComponent<BoxCollider>().SetSize({1, 2, 1});
    }
    for (int i = 0; i < 20; ++i) {
      SceneObject& t = engine.CreateObject("Zone");
      // Zones and bodies share the line z = 3.25 so that triggers are entered and left; body 0
      // starts inside zone 0 at x = -45.
      t.transform().SetPosition({-45.0f + 4.5f * float(i), 1, 3.25f});
      auto& box = t.AddComponent<BoxCollider>();
      box.SetSize({2, 2, 2});
      box.isTrigger = true;
    }
    for (int i = 0; i < 50; ++i) {
      SceneObject& b = engine.CreateObject("Body");
      b.transform().SetPosition({-45.0f + 1.8f * float(i), 0.5f + 0.1f * float(i % 5), 3.25f});
      if (i % 2)
        b.AddComponent<SphereCollider>().SetRadius(0.4f);
      else
        b.AddComponent<BoxCollider>().SetSize({0.6f, 0.6f, 0.6f});
      auto& rb = b.AddComponent<Rigidbody>();
      // A zero remainder picks the negative speed: body 4 gets 1.5 along x and -0.5 along z.
      rb.SetVelocity({i % 3 ? 1.5f : -1.5f, 0, i % 4 ? 0.5f : -0.5f});
      bodies.push_back(&rb);
    }
    navigation.Bake("Reference");
    // 0.4 s of simulation, enough for the highest box to drop its 0.6 m at 9.81 m/s², so landing
    // isn't timed.
    for (int i = 0; i < 20; ++i) physics.OnFixedStep(0.02f);
  }
  ~Reference() {
    engine.RemoveSystem(&navigation);
    engine.RemoveSystem(&physics);
  }
};

// Built on the first call and kept until exit, including when the library reruns a benchmark with
// more iterations.
Reference& Scene() {
  static Reference scene;
  return scene;
}

void BM_PhysicsStep(benchmark::State& state) {
  Reference& s = Scene();
  for (auto _ : state) {
    for (Rigidbody* rb : s.bodies) rb->WakeUp();  // keep all 50 simulated
    s.physics.OnFixedStep(0.02f);
  }
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

std::vector<std::pair<Vec3, Vec3>> Probes() {
  // The fixed seed gives every run, and both cast benchmarks, the same 256 probes.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-55, 55), angle(0, 6.2831853f), height(0.3f, 1.8f);
  std::vector<std::pair<Vec3, Vec3>> out;
  for (int i = 0; i < 256; ++i) {
    float a = angle(rng);
    out.push_back({{pos(rng), height(rng), pos(rng)}, {std::cos(a), -0.05f, std::sin(a)}});
  }
  return out;
}

void BM_Raycast20m(benchmark::State& state) {
  Scene();
  auto probes = Probes();
  size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    // The mask wraps the index only because there are 256 probes, a power of two; change both
    // together.
    auto& [o, d] = probes[i++ & 255];
    hits += Physics::Raycast(o, d, hit, 20);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_Raycast20m)->Unit(benchmark::kMicrosecond);

void BM_SphereCast10m(benchmark::State& state) {
  Scene();
  auto probes = Probes();
  size_t i = 0, hits = 0;
  RaycastHit hit;
  for (auto _ : state) {
    auto& [o, d] = probes[i++ & 255];
    // Uses the same probes in the same order as the raycasts, but sweeps a 0.3 m sphere over half
    // the distance.
    hits += Physics::SphereCast(o, 0.3f, d, hit, 10);
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_SphereCast10m)->Unit(benchmark::kMicrosecond);

void BM_NavPath(benchmark::State& state) {
  Reference& s = Scene();
  std::vector<Vec3> corners;
  // Corner to corner of a 35 x 35 m block of pillars: about 50 m.
  for (auto _ : state) {
    // Both ends lie in gaps between pillars; the start is midway between the columns at x = -48
    // and -42. The vector is reused, and the counter reports the last path's corners.
    s.navigation.CalculatePath({-45, 0, -51}, {-10, 0, -16}, corners);
    benchmark::DoNotOptimize(corners.data());
  }
  state.counters["corners"] = double(corners.size());
}
BENCHMARK(BM_NavPath)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sd

BENCHMARK_MAIN();
