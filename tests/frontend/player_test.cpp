// The teacher on the desktop: W held on the window's keyboard walks her toward a wall through
// the real input, physics and animation, the orbit rig follows her, and the picture changes.

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "game/player/camera_wall_protector.h"
#include "game/player/orbit_camera.h"
#include "game/player/player_input.h"
#include "game/player/player_movement.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "tests/frontend/frontend_world.h"

namespace sd::test {
namespace {

void HoldKey(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = key;
  SDL_PushEvent(&e);
}

// Pixels that differ clearly between two frames.
int ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int changed = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c) d += std::abs(int(a[i + c]) - int(b[i + c]));
    if (d > 30) ++changed;
  }
  return changed;
}

TEST(FrontendPlayer, HoldingWWalksTheTeacherAndTheFollowingViewChanges) {
  PhysicsWorld physics;  // outlive the world's engine
  AnimationSystem animation;
  FrontendWorld w;
  SD_REQUIRE_DISPLAY(w);
  w.engine->AddSystem(&physics);
  w.engine->AddSystem(&animation);
  // Her locomotion as the player's controller has it, without the model's clips: the test is
  // about the keys reaching her, not about her looks.
  std::filesystem::create_directories(w.dir / "assets/animators");
  std::ofstream(w.dir / "assets/animators/walker.yaml") << R"(parameters:
  Forward: float
  Turn: float
  Crouch: bool
  OnGround: {type: bool, default: true}
  Jump: float
  JumpLeg: float
states:
  - {name: Grounded, length: 1.0, velocity: [0, 0, 1.6], velocityScale: Forward}
)";

  w.MakeBox("Ground", {0, -0.5f, 5}, {30, 1, 30}, {0.3f, 0.6f, 0.3f, 1})
      .AddComponent<BoxCollider>();
  w.MakeBox("Wall", {0, 2, 10}, {12, 4, 0.5f}, {0.8f, 0.2f, 0.2f, 1}).AddComponent<BoxCollider>();
  SceneObject& sun = w.engine->CreateObject("Sun");
  sun.transform().SetLocalEulerAngles({50, 30, 0});
  sun.AddComponent<Light>().type = LightType::Directional;

  SceneObject& teacher = w.engine->CreateObject("Teacher");
  teacher.SetTag("Player");
  auto& body = teacher.AddComponent<Rigidbody>();
  body.SetMass(60);
  auto& capsule = teacher.AddComponent<CapsuleCollider>();
  capsule.SetCenter({0, 0.9f, 0});
  capsule.SetRadius(0.3f);
  capsule.SetHeight(1.8f);
  teacher.AddComponent<Animator>().SetControllerPath({"animators/walker.yaml"});
  teacher.AddComponent<game::PlayerMovement>();
  teacher.AddComponent<game::PlayerInput>();
  w.MakeBox("Figure", {0, 0.9f, 0}, {0.5f, 1.8f, 0.4f}, {0.2f, 0.3f, 0.8f, 1})
      .transform()
      .SetParent(&teacher.transform(), false);

  SceneObject& rig = w.engine->CreateObject("CameraRig");
  SceneObject& pivot = w.engine->CreateObject("Pivot", &rig);
  pivot.transform().SetLocalPosition({0, 1.6f, 0});
  SceneObject& cam = w.engine->CreateObject("Main Camera", &pivot);
  cam.SetTag("MainCamera");
  cam.transform().SetLocalPosition({0, 0, -4});
  cam.AddComponent<Camera>();
  rig.AddComponent<game::OrbitCamera>().m_MoveSpeed = 6;
  rig.AddComponent<game::CameraWallProtector>();

  ASSERT_TRUE(w.Frames(30));
  const std::vector<uint8_t> standing = w.desktop->lastFrame();
  ASSERT_TRUE(w.Frames(10));
  EXPECT_EQ(ChangedPixels(standing, w.desktop->lastFrame()), 0) << "nothing moves by itself";

  HoldKey(SDL_SCANCODE_W, true);
  ASSERT_TRUE(w.RunFor(3.0));
  HoldKey(SDL_SCANCODE_W, false);
  ASSERT_TRUE(w.Frames(2));
  EXPECT_GT(teacher.transform().position().z, 0.8f) << "she walked away from the camera";
  EXPECT_GT(ChangedPixels(standing, w.desktop->lastFrame()), 10000) << "the wall came closer";
}

}  // namespace
}  // namespace sd::test
