#pragma once
// A small world for the player's and cameras' behaviour tests: the input, UI, physics and
// animation systems under a TestWorld that reads the shipped animator controllers, a ground
// to stand on, and YAML pieces for the teacher and the camera rig.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/player/camera_manager.h"
#include "game/player/camera_wall_protector.h"
#include "game/player/control_hub.h"
#include "game/player/cycle_controller.h"
#include "game/player/orbit_camera.h"
#include "game/player/player_input.h"
#include "game/player/player_movement.h"
#include "platform/animation/animation.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/reflect/assets.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {

inline const char* kGround =
    "  - {name: Ground, position: [0, -0.5, 0], components: [{type: BoxCollider, size: [200, 1, "
    "200]}]}\n";

// The teacher as the gameplay scene has her, at `position`.
inline std::string TeacherYaml(const std::string& position = "[0, 0, 0]", float mass = 60,
                               const std::string& tag = "Player") {
  return "  - name: Teacher\n    tag: " + tag + "\n    position: " + position +
         "\n    components:\n"
         "      - {type: Rigidbody, mass: " +
         std::to_string(mass) +
         ", constraints: FreezeRotation}\n"
         "      - {type: CapsuleCollider, center: [0, 0.9, 0], radius: 0.3, height: 1.8}\n"
         "      - {type: Animator, controller: animators/teacher.yaml}\n"
         "      - type: PlayerMovement\n"
         "      - type: PlayerInput\n";
}

// Root, pivot 1.6 m up, camera `distance` behind the pivot.
inline std::string RigYaml(const std::string& rigFields = "", float distance = 4) {
  const std::string d = std::to_string(distance);
  return "  - name: CameraRig\n    components:\n      - type: OrbitCamera\n        Distance: " + d +
         "\n" + rigFields +
         "      - type: CameraWallProtector\n"
         "    children:\n"
         "      - name: Pivot\n        position: [0, 1.6, 0]\n        children:\n"
         "          - name: Main Camera\n            tag: MainCamera\n            position: [0, "
         "0, -" +
         d + "]\n            components: [{type: Camera}]\n";
}

class PlayerWorld {
 public:
  PlayerWorld() {
    Screen::Set(1920, 1080, 400);
    Time::SetTimeScale(1);
    world_ = std::make_unique<sd::test::TestWorld>(RegisterAllTypes);
    world_->AddAsset("animators/teacher.yaml");
    world_->AddAsset("animators/rider.yaml");
    world_->AddAsset("audio/ride_loop.wav");
    world_->AddAsset("audio/chain_loop.wav");
    Assets::SetContentDir(SD_SOURCE_CONTENT_DIR);
    Engine& e = world_->engine();
    e.AddSystem(&input);
    e.AddSystem(&events);
    e.AddSystem(&physics);
    e.AddSystem(&animation);
    input.SetKeyboardBindings(false);
  }
  ~PlayerWorld() {
    world_.reset();
    Time::SetTimeScale(1);
  }

  // Loads the scene and runs its first frame (Awake, Start). Errors while loading fail the
  // test unless the test is about them.
  bool Load(const std::string& objects, bool errorsExpected = false) {
    const bool ok = world_->LoadScene("objects:\n" + objects);
    if (!errorsExpected)
      for (const std::string& e : world_->log().Errors()) ADD_FAILURE() << e;
    // Frame 0 runs at time 0 without a physics step; from here on each Step is one.
    if (ok) world_->engine().Step(0.02);
    return ok;
  }
  // Frames of one physics step each.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world_->engine().Step(0.02);
  }
  void StepFrame(double dt) { world_->engine().Step(dt); }

  sd::test::TestWorld& world() { return *world_; }
  SceneObject& Get(std::string_view path) { return world_->Get(path); }
  template <class T>
  T& Get(std::string_view path) {
    return world_->Get<T>(path);
  }
  CaptureSink& log() { return world_->log(); }

  // The systems outlive the engine, which still calls them while it shuts down.
  InputSystem input;
  EventSystem events;
  PhysicsWorld physics;
  AnimationSystem animation;

 private:
  std::unique_ptr<sd::test::TestWorld> world_;
};

}  // namespace sd::game::test
