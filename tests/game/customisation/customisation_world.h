#pragma once
// A small gameplay scene for the customisation tests: the game, camera, UI and save managers
// on "Managers" (the UI manager with its alert and price label), the orbit rig, and a canvas
// "UI" at screen size. Tests add their own objects as YAML after the base. Input, UI events and
// physics run as in the game; the store lives in a folder per test that outlives a reload, so a
// second Load is a relaunch.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/customisation/customization_manager.h"
#include "game/customisation/shop_manager.h"
#include "game/customisation/wardrobe_manager.h"
#include "game/flow/flow.h"
#include "game/player/camera_manager.h"
#include "game/tasks/tap_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {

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
        AlertPanel: {ref: UI/Alert}
        AlertMsgText: {ref: UI/Alert/Message}
        AlertPanelActionButton: {ref: UI/Alert/Action}
        Pricetxt: {ref: UI/Price}
      - type: SaveManager
        Cashtxt: [{ref: UI/Cash}]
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
  - name: UI
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - {name: Cash, components: [{type: RectTransform}, {type: Text}]}
      - {name: Price, components: [{type: RectTransform}, {type: Text}]}
      - name: Alert
        active: false
        components: [{type: RectTransform}]
        children:
          - {name: Message, components: [{type: RectTransform}, {type: Text}]}
          - {name: Action, components: [{type: RectTransform}, {type: Image}, {type: Button}]}
)";

class CustomisationTest : public ::testing::Test {
 protected:
  CustomisationTest() { Screen::Set(1920, 1080, 400); }
  ~CustomisationTest() override { world_.reset(); }

  // Loads the base scene followed by `extra` and runs the first frame (the managers' start-up).
  // A second call throws the world away and starts again on the same store.
  void Load(const std::string& extra,
            const std::vector<std::pair<std::string, std::string>>& templates = {}) {
    world_.reset();
    world_ = std::make_unique<sd::test::TestWorld>(RegisterAllTypes);
    for (const char* asset : {"pictures/hair.png", "pictures/shirt.png", "pictures/sword.png",
                              "pictures/bow.png", "textures/red.png", "textures/blue.png",
                              "materials/shirt.yaml", "materials/trousers.yaml"})
      world_->AddAsset(asset);
    for (const auto& [name, yaml] : templates) world_->AddTemplate(name, yaml);
    world_->engine().AddSystem(&input_);
    world_->engine().AddSystem(&events_);
    world_->engine().AddSystem(&physics_);
    ASSERT_TRUE(world_->LoadScene(std::string(kBaseScene) + extra, "GamePlay")) << Errors();
    world_->Step();
    // Only what the test does: the start-up reports the managers this small scene leaves out.
    world_->log().Clear();
  }

  sd::test::TestWorld& world() { return *world_; }
  InputSystem& input() { return input_; }
  bool Active(std::string_view path) { return world().Get(path).activeSelf(); }
  void Press(std::string_view path) { world().Get<Button>(path).Press(); }
  std::string Text(std::string_view path) { return world().Get<sd::Text>(path).text; }
  std::string Errors() {
    std::string s;
    for (auto& e : world_->log().Errors()) s += e + "\n";
    return s;
  }
  void StepSeconds(double seconds) { world().Step(int(seconds / sd::test::TestWorld::kDt + 0.5)); }

  InputSystem input_;
  EventSystem events_;
  PhysicsWorld physics_;
  std::unique_ptr<sd::test::TestWorld> world_;

 private:
  TestStore store_{"sd-custom"};
};

}  // namespace sd::game::test
