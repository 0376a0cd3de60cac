// One frame of the teacher walking down a corridor of walls, with the orbit rig following her
// and the wall protector probing past the walls: input, movement, ground and headroom casts,
// root motion, the physics step, the rig's turn and follow, and the protector's casts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "game/player/camera_wall_protector.h"
#include "game/player/orbit_camera.h"
#include "game/player/player_input.h"
#include "game/player/player_movement.h"
#include "platform/animation/animation.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/reflect/assets.h"
#include "platform/render/render.h"

namespace sd {
namespace {

class Quiet final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view) override {}
};

struct Corridor {
  InputSystem input;
  PhysicsWorld physics;
  AnimationSystem animation;
  Engine engine;
  SceneObject* teacher = nullptr;
  game::CameraWallProtector* protector = nullptr;

  Corridor() {
    engine.AddSystem(&input);
    engine.AddSystem(&physics);
    engine.AddSystem(&animation);
    Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);

    SceneObject& ground = engine.CreateObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 100});
    ground.AddComponent<BoxCollider>().SetSize({20, 1, 260});
    // Walls down both sides, 2 m long with 1 m gaps.
    for (int i = 0; i < 160; ++i) {
      SceneObject& wall = engine.CreateObject("Wall");
      wall.transform().SetPosition({i % 2 ? 1.5f : -1.5f, 1.5f, 3.0f * float(i / 2)});
      wall.AddComponent<BoxCollider>().SetSize({0.3f, 3, 2});
    }

    teacher = &engine.CreateObject("Teacher");
    teacher->SetTag("Player");
    auto& body = teacher->AddComponent<Rigidbody>();
    body.SetMass(60);
    body.SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto& capsule = teacher->AddComponent<CapsuleCollider>();
    capsule.SetCenter({0, 0.9f, 0});
    capsule.SetRadius(0.3f);
    capsule.SetHeight(1.8f);
    teacher->AddComponent<Animator>().SetControllerPath({"animators/teacher.yaml"});
    teacher->AddComponent<game::PlayerMovement>();
    teacher->AddComponent<game::PlayerInput>();

    SceneObject& rig = engine.CreateObject("CameraRig");
    SceneObject& pivot = engine.CreateObject("Pivot", &rig);
    pivot.transform().SetLocalPosition({0, 1.6f, 0});
    SceneObject& cam = engine.CreateObject("Main Camera", &pivot);
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition({0, 0, -4});
    cam.AddComponent<Camera>();
    auto& orbit = rig.AddComponent<game::OrbitCamera>();
    orbit.m_MoveSpeed = 6;
    // Turned 35 degrees: the camera hangs behind her left shoulder, beyond the left-hand walls.
    orbit.m_LookAngle = 35;
    protector = &rig.AddComponent<game::CameraWallProtector>();

    // Straight down the corridor, relative to the turned camera.
    input.SetAxis("Vertical", 1);
    input.SetAxis("Horizontal", -std::tan(35 * math::kDeg2Rad));
    input.SetButton("Run", InputSystem::Action::Down);
    engine.Step(0.02);
  }
  void Restart() { teacher->transform().SetPosition({0, 0, 0}); }
};

void BM_PlayerStep(benchmark::State& state) {
  Quiet quiet;
  Log::AddSink(&quiet);
  Corridor c;
  int steps = 0;
  int64_t blocked = 0;
  float walked = 0;
  for (auto _ : state) {
    c.engine.Step(0.02);  // one physics step per frame
    blocked += c.protector->protecting() ? 1 : 0;
    if (++steps == 2000) {
      state.PauseTiming();
      steps = 0;
      walked = std::max(walked, c.teacher->transform().position().z);
      c.Restart();
      state.ResumeTiming();
    }
  }
  // What the frames did: the share of them in which a wall stood between pivot and camera, and
  // how far she got in one run down the corridor.
  state.counters["protecting"] = double(blocked) / double(state.iterations());
  state.counters["walked_m"] = walked;
  Log::RemoveSink(&quiet);
}
BENCHMARK(BM_PlayerStep);

}  // namespace
}  // namespace sd

BENCHMARK_MAIN();
