// One frame of a chase: N runners fleeing the player across a yard with crates on it, each
// setting its destination, steering by its agent's desired velocity through its character
// motor, the agents planning and following their paths, the physics step moving the bodies
// and the animators updating.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/characters/enemy_controller.h"
#include "platform/animation/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/reflect/assets.h"

namespace sd {
namespace {

class Quiet final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view) override {}
};

struct Yard {
  PhysicsWorld physics;
  NavigationSystem navigation;
  AnimationSystem animation;
  Engine engine;
  SceneObject* player = nullptr;
  std::vector<SceneObject*> runners;
  std::vector<Vec3> starts;

  explicit Yard(int count) {
    engine.AddSystem(&physics);
    engine.AddSystem(&navigation);
    engine.AddSystem(&animation);
    Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);

    SceneObject& yard = engine.CreateObject("Yard");
    yard.AddComponent<NavMeshSurface>().voxelSize = 0.25f;
    SceneObject& floor = engine.CreateObject("Floor", &yard);
    floor.transform().SetLocalPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().SetSize({60, 1, 60});
    // A grid of crates the paths bend around.
    for (int x = -3; x <= 3; ++x)
      for (int z = -3; z <= 3; ++z) {
        SceneObject& crate = engine.CreateObject("Crate", &yard);
        crate.transform().SetLocalPosition({x * 7.0f + 3.5f, 0.75f, z * 7.0f + 3.5f});
        crate.AddComponent<BoxCollider>().SetSize({2, 1.5f, 2});
      }
    navigation.Bake("Yard");

    player = &engine.CreateObject("Player");
    auto& playerAnim = player->AddComponent<Animator>();
    const auto controller = Assets::Load<AnimatorController>("animators/student.yaml");

    for (int i = 0; i < count; ++i) {
      const float a = float(i) * 6.2831853f / float(count);
      SceneObject& goal = engine.CreateObject("Goal");
      goal.transform().SetPosition({27 * std::sin(a), 0, 27 * std::cos(a)});
      SceneObject& r = engine.CreateObject("Runner");
      const Vec3 start{4 * std::sin(a), 0.02f, 4 * std::cos(a)};
      r.transform().SetPosition(start);
      auto& body = r.AddComponent<Rigidbody>();
      body.SetMass(40);
      body.SetConstraints(RigidbodyConstraints::FreezeRotation);
      auto& capsule = r.AddComponent<CapsuleCollider>();
      capsule.SetCenter({0, 0.7f, 0});
      capsule.SetRadius(0.25f);
      capsule.SetHeight(1.4f);
      r.AddComponent<CharacterMotor>();
      r.AddComponent<NavMeshAgent>();
      r.AddComponent<Animator>().SetController(controller);
      auto& enemy = r.AddComponent<game::EnemyController>();
      enemy.lookRadius = 100;  // always within reach: every frame is a fleeing frame
      enemy.target = &goal;
      enemy.player_anim = &playerAnim;
      runners.push_back(&r);
      starts.push_back(start);
    }
    engine.Step(0.02);
  }
  ~Yard() {
    engine.RemoveSystem(&animation);
    engine.RemoveSystem(&navigation);
    engine.RemoveSystem(&physics);
  }
  void Restart() {
    for (size_t i = 0; i < runners.size(); ++i) {
      runners[i]->transform().SetPosition(starts[i]);
      runners[i]->GetComponent<NavMeshAgent>().Warp(starts[i]);
    }
  }
};

void BM_ChaseStep(benchmark::State& state) {
  Quiet quiet;
  Log::AddSink(&quiet);
  Yard y(int(state.range(0)));
  int steps = 0;
  double fled = 0;
  for (auto _ : state) {
    y.engine.Step(0.02);
    if (++steps == 500) {
      state.PauseTiming();
      steps = 0;
      for (SceneObject* r : y.runners) fled += glm::length(r->transform().position());
      y.Restart();
      state.ResumeTiming();
    }
  }
  // How far the runners got from the middle in 10 s of fleeing, on average: a chase that stood
  // still would be cheap and wrong.
  const double runs = double(state.iterations() / 500);
  state.counters["fled_m"] = runs > 0 ? fled / runs / double(y.runners.size()) : 0;
  Log::RemoveSink(&quiet);
}
BENCHMARK(BM_ChaseStep)->Arg(20);

}  // namespace
}  // namespace sd

BENCHMARK_MAIN();
