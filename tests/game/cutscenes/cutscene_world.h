#pragma once
// A small gameplay scene for the cutscene and trigger tests: the game, UI, camera and cutscene
// managers on "Managers", the teacher (tagged Player, with an animator, a grounder and a
// kinematic body), the orbit rig and the cutscene camera, the cutscene skip button, a fade
// overlay and the HUD's action button. Tests add their own objects as YAML after the base.
// Physics and animation run as in the game; the store lives in a fresh folder per test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/cutscenes/cutscenes.h"
#include "game/flow/flow.h"
#include "game/player/camera_manager.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {

inline void RegisterCutsceneTestTypes(reflect::Registry& r) {
  RegisterAllTypesWithProbe(r);
}

inline const char* kBaseScene = R"(objects:
  - name: Managers
    components:
      - type: GameManager
        Player: {ref: Teacher}
      - type: CameraManager
        MainCamera: {ref: Rig}
        GamePlayCamera: {ref: Rig/Pivot/Camera}
      - type: TimelineManager
        CutsceneCamera: {ref: Cutscene Camera}
        Fade: {ref: Overlay/Fade}
        SkipButton: {ref: Overlay/Skip}
        playableDirector: {ref: Managers}
      - type: PlayableDirector
        playOnAwake: false
      - type: UIManager
        ActionButtonSprite: [pictures/none.png, pictures/hand.png, pictures/door.png]
  - name: Teacher
    tag: Player
    components:
      - {type: Animator, controller: animators/teacher.yaml}
      - {type: TimelineHandler}
      - {type: SphereCollider}
      - {type: Rigidbody, isKinematic: true}
    children:
      - name: Feet
        components: [{type: FullBodyBipedIK}, {type: GrounderFBBIK}]
  - name: Rig
    components: [{type: OrbitCamera}]
    children:
      - name: Pivot
        children: [{name: Camera, components: [{type: Camera}]}]
  - name: Cutscene Camera
    active: false
    components: [{type: Camera}]
  - name: Overlay
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - name: Fade
        components: [{type: RectTransform}, {type: Image}, {type: CanvasGroup, blocksRaycasts: false}]
      - name: Skip
        active: false
        components: [{type: RectTransform}, {type: Image}, {type: Button}]
      - name: Action
        active: false
        components: [{type: RectTransform}, {type: Image}, {type: Button}]
  - name: Probes
    children:
      - {name: A, components: [{type: Probe}]}
      - {name: B, components: [{type: Probe}]}
      - {name: C, components: [{type: Probe}]}
)";

class CutsceneTest : public ::testing::Test {
 protected:
  CutsceneTest() {}
  ~CutsceneTest() override { world_.reset(); }

  // Loads the base scene followed by `extra` (more root objects, indented as list items) and
  // runs the first frame, in which the game manager starts the managers.
  void Load(const std::string& extra = "") {
    world_.reset();  // one engine at a time
    world_ = std::make_unique<sd::test::TestWorld>(RegisterCutsceneTestTypes);
    for (const char* asset :
         {"animators/teacher.yaml", "pictures/none.png", "pictures/hand.png", "pictures/door.png"})
      world_->AddAsset(asset);
    world_->engine().AddSystem(&physics_);
    world_->engine().AddSystem(&animation_);
    ASSERT_TRUE(world_->LoadScene(std::string(kBaseScene) + extra, "GamePlay")) << Errors();
    world_->Step();
  }

  sd::test::TestWorld& world() { return *world_; }
  bool Active(std::string_view path) { return world().Get(path).activeSelf(); }
  int Hits(std::string_view probe) {
    return world().Get<Probe>("Probes/" + std::string(probe)).hits;
  }
  std::string Errors() {
    std::string s;
    for (auto& e : world_->log().Errors()) s += e + "\n";
    return s;
  }
  TimelineManager& manager() { return world().Get<TimelineManager>("Managers"); }
  PlayableDirector& director() { return world().Get<PlayableDirector>("Managers"); }
  CanvasGroup& fade() { return world().Get<CanvasGroup>("Overlay/Fade"); }
  Button& action() { return world().Get<Button>("Overlay/Action"); }

  // A timeline of `seconds` whose "Events" track keeps `events` active for the whole of it.
  static TimelineAssetRef EventsTimeline(float seconds, const std::string& name = "cut") {
    const std::string d = std::to_string(seconds);
    return TimelineAsset::FromYaml("duration: " + d +
                                       "\ntracks:\n  - {name: Events, type: activation, clips: "
                                       "[{start: 0, end: " +
                                       d + "}]}\n",
                                   "timelines/" + name + ".yaml");
  }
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

  PhysicsWorld physics_;
  AnimationSystem animation_;
  std::unique_ptr<sd::test::TestWorld> world_;

 private:
  TestStore store_{"sd-cutscenes"};
};

}  // namespace sd::game::test
