#pragma once
// A small gameplay scene for the task tests: the game, UI and camera managers on "Managers"
// (the UI manager with three button pictures), the player, the orbit rig, and a canvas "UI" at
// screen size. Tests add their own objects as YAML after the base. The input and UI event systems
// run as in the game, so scripted taps and drags arrive as pointer events; the store lives in a
// fresh folder per test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/flow/flow.h"
#include "game/player/camera_manager.h"
#include "game/tasks/animation_task.h"
#include "game/tasks/puzzle_manager.h"
#include "game/tasks/quiz.h"
#include "game/tasks/tap_manager.h"
#include "platform/animation/animation.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {

inline void RegisterTaskTestTypes(reflect::Registry& r) {
  RegisterAllTypesWithProbe(r);
}

inline const char* kBaseScene = R"(objects:
  - name: Managers
    components:
      - type: GameManager
        Player: {ref: Player}
      - type: CameraManager
        MainCamera: {ref: Rig}
        WallProtector: {ref: Rig}
        GamePlayCamera: {ref: Rig/Pivot/Camera}
      - type: UIManager
        Controls: {ref: Controls}
        ActionButtonSprite: [pictures/none.png, pictures/hand.png, pictures/door.png]
  - name: Player
    tag: Player
    components: [{type: Animator}]
  - name: Controls
    components: [{type: CanvasGroup}]
  - name: Rig
    components: [{type: OrbitCamera}, {type: CameraWallProtector}]
    children:
      - name: Pivot
        children: [{name: Camera, components: [{type: Camera}]}]
  - name: Probes
    children:
      - {name: A, components: [{type: Probe}]}
      - {name: B, components: [{type: Probe}]}
)";

class TaskTest : public ::testing::Test {
 protected:
  TaskTest() { Screen::Set(1920, 1080, 400); }
  ~TaskTest() override { world_.reset(); }

  // Loads the base scene followed by `extra` (more root objects, indented as list items) and
  // runs the first frame, in which the game manager starts the managers.
  void Load(const std::string& extra) {
    world_.reset();  // one engine at a time
    world_ = std::make_unique<sd::test::TestWorld>(RegisterTaskTestTypes);
    for (const char* asset : {"pictures/none.png", "pictures/hand.png", "pictures/door.png",
                              "pictures/car.png", "pictures/a.png", "pictures/b.png",
                              "audio/correct.wav", "audio/wrong.wav", "audio/quiz/rose.wav"})
      world_->AddAsset(asset);
    world_->engine().AddSystem(&input_);
    world_->engine().AddSystem(&events_);
    ASSERT_TRUE(world_->LoadScene(std::string(kBaseScene) + extra, "GamePlay")) << Errors();
    world_->Step();
    // Only what the test does: the start-up reports the managers this small scene leaves out.
    world_->log().Clear();
  }

  sd::test::TestWorld& world() { return *world_; }
  InputSystem& input() { return input_; }
  bool Active(std::string_view path) { return world().Get(path).activeSelf(); }
  int Hits(std::string_view probe) {
    return world().Get<Probe>("Probes/" + std::string(probe)).hits;
  }
  std::string Errors() {
    std::string s;
    for (auto& e : world_->log().Errors()) s += e + "\n";
    return s;
  }
  bool focused() { return world().Get<CameraManager>("Managers").focus; }
  // Steps frames until `done` holds, at most `limit`; the number of frames stepped.
  template <class F>
  int StepUntil(F done, int limit = 2000) {
    int n = 0;
    while (!done() && n < limit) {
      world().Step();
      ++n;
    }
    return n;
  }
  // Steps to `seconds` of game time after now, in whole frames.
  void StepSeconds(double seconds) { world().Step(int(seconds / sd::test::TestWorld::kDt + 0.5)); }

  // The systems outlive the engine, which may still call them while it shuts down.
  InputSystem input_;
  EventSystem events_;
  std::unique_ptr<sd::test::TestWorld> world_;

 private:
  TestStore store_{"sd-tasks"};
};

}  // namespace sd::game::test
