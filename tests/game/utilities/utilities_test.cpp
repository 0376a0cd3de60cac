#include <gtest/gtest.h>

#include <memory>

#include "game/utilities/audio_manager.h"
#include "game/utilities/fps_gameplay.h"
#include "game/utilities/held_props.h"
#include "game/utilities/scene_tools.h"
#include "game/utilities/spinners.h"
#include "game/utilities/trail.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {
namespace {

std::unique_ptr<sd::test::TestWorld> World(const std::string& yaml,
                                           std::initializer_list<const char*> assets = {}) {
  auto w = std::make_unique<sd::test::TestWorld>(RegisterAllTypes);
  for (const char* asset : assets) w->AddAsset(asset);
  EXPECT_TRUE(w->LoadScene(yaml)) << (w->log().Errors().empty() ? "" : w->log().Errors()[0]);
  return w;
}

// The first axis set, in the order x, y, z, is the one a fan turns about; direction by c.
TEST(Fan, SpinsAboutTheFirstAxisSetInItsDirection) {
  struct Case {
    const char* axes;
    bool clockwise;
    Vec3 axis;  // expected turn axis, zero for none
  };
  const Case cases[] = {
      {"x: true, z: true", false, {1, 0, 0}},
      {"y: true", false, {0, 1, 0}},
      {"z: true", true, {0, 0, 1}},
      {"", false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axes);
    auto w = World(std::string("objects: [{name: F, components: [{type: Fan, speed: 60, ") +
                   c.axes + (c.clockwise ? ", Clock_Wise: true" : "") + "}]}]");
    w->Step();    // frame 0 has no time
    w->Step(30);  // half a second: 30 degrees
    const Quat q = w->Get("F").transform().localRotation();
    const float sign = c.clockwise ? -1.f : 1.f;
    const Quat expected = glm::length(c.axis) > 0
                              ? glm::angleAxis(glm::radians(30.f * sign), c.axis)
                              : Quat{1, 0, 0, 0};
    EXPECT_GT(std::abs(glm::dot(q, expected)), 1 - 1e-4f);
  }
}

TEST(Fan, ChangeRotationTwiceRestoresTheDirection) {
  auto w = World("objects: [{name: F, components: [{type: Fan, y: true, Clock_Wise: true}]}]");
  w->Step();
  Fan& fan = w->Get<Fan>("F");
  EXPECT_EQ(fan.c, -1);
  fan.Change_Rotation();
  EXPECT_EQ(fan.c, 1);
  EXPECT_FALSE(fan.Clock_Wise);
  fan.Change_Rotation();
  EXPECT_EQ(fan.c, -1);
  EXPECT_TRUE(fan.Clock_Wise);
}

// Twelve lights, the lit wave restarting from the first when the dark one reaches the 9th.
TEST(Trail, ALitWaveFollowsTheDarkOneFromNextRound) {
  std::string yaml =
      "objects:\n  - name: T\n    components: [{type: Trail, Speed: 0.5, "
      "NextRound: 8, MainColor: [1, 1, 0, 1]}]\n    children:\n";
  for (int i = 0; i < 12; ++i)
    yaml += "      - {name: L" + std::to_string(i) + ", components: [{type: SpriteRenderer}]}\n";
  auto w = World(yaml);
  auto light = [&](int i) { return w->Get<SpriteRenderer>("T/L" + std::to_string(i)).color; };
  const Color dark{0, 0, 0, 0}, lit{1, 1, 0, 1};
  w->Step();
  EXPECT_EQ(light(0), dark);
  EXPECT_EQ(light(1), (Color{1, 1, 1, 1}));  // not reached yet
  // 8 steps of 0.5 s later the dark wave reaches light 8 and the lit one starts at light 0.
  w->Step(8 * 30);
  EXPECT_EQ(light(7), dark);
  EXPECT_EQ(light(8), dark);
  EXPECT_EQ(light(0), lit);
  EXPECT_EQ(light(1), dark);
  w->Step(30);
  EXPECT_EQ(light(9), dark);
  EXPECT_EQ(light(1), lit);
  EXPECT_EQ(w->Get<Trail>("T").Pair.size(), 12u);
}

// The mean rate of the period, two decimals, coloured by band; a frame of no time is left out.
TEST(FPSGameplay, ShowsTheRateInItsBandColour) {
  struct Case {
    double dt;
    const char* text;
    Color color;
  };
  const Case cases[] = {{1.0 / 25, "25.00 FPS", {1, 0.92f, 0.016f, 1}},
                        {1.0 / 8, "8.00 FPS", {1, 0, 0, 1}},
                        {1.0 / 60, "60.00 FPS", {0, 1, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto w = World(
        "objects: [{name: Label, components: [{type: Text}]}, {name: C, components: "
        "[{type: FPSGameplay, guiText: {ref: Label}}]}]");
    w->engine().Step(0);  // a frame of no time changes nothing
    EXPECT_EQ(w->Get<FPSGameplay>("C").frames, 0);
    for (int i = 0; i < 40; ++i) w->engine().Step(c.dt);
    EXPECT_EQ(w->Get<Text>("Label").text, c.text);
    EXPECT_EQ(w->Get<Text>("Label").color, c.color);
  }
}

TEST(FPSGameplay, WithoutALabelItSaysSoAndSwitchesOff) {
  auto w = World("objects: [{name: C, components: [{type: FPSGameplay}]}]");
  w->Step(3);
  EXPECT_TRUE(w->log().Contains("UtilityFramesPerSecond needs a GUIText component!"));
  EXPECT_FALSE(w->Get<FPSGameplay>("C").enabled());
}

constexpr const char* kTree = R"(objects:
  - name: Root
    components: [{type: GenerateColliders}, {type: ShadowSetting, shadowCasting: TwoSided}]
    children:
      - {name: A, components: [{type: MeshRenderer}]}
      - {name: B, components: [{type: MeshRenderer}, {type: BoxCollider}]}
      - name: C
        active: false
        components: [{type: MeshRenderer}]
)";

TEST(GenerateColliders, AddsMeshCollidersOnlyWhereNoneIsAndRemovesItself) {
  auto w = World(kTree);
  w->Step();
  w->Get<GenerateColliders>("Root").GanerateColliders();
  w->Step();
  EXPECT_NE(w->Get("Root/A").FindComponent<MeshCollider>(), nullptr);
  EXPECT_EQ(w->Get("Root/B").FindComponent<MeshCollider>(), nullptr);
  EXPECT_NE(w->Get("Root/C").FindComponent<MeshCollider>(), nullptr);
  EXPECT_TRUE(w->log().Contains("Add MeshCollider To Object Named A"));
  EXPECT_FALSE(w->log().Contains("Add MeshCollider To Object Named B"));
  EXPECT_EQ(w->Get("Root").FindComponent<GenerateColliders>(), nullptr);
}

TEST(GenerateColliders, RemoveCollidersTakesEveryColliderBelow) {
  auto w = World(kTree);
  w->Step();
  w->Get<GenerateColliders>("Root").RemoveColliders();
  w->Step();
  EXPECT_TRUE(w->Get("Root").FindComponentsInChildren<Collider>(true).empty());
  EXPECT_EQ(w->Get("Root").FindComponent<GenerateColliders>(), nullptr);
}

TEST(ShadowSetting, AppliesToEveryMeshRendererAndRemovesItself) {
  auto w = World(kTree);
  w->Step();
  w->Get<ShadowSetting>("Root").SetSettings();
  w->Step();
  for (MeshRenderer* r : w->Get("Root").FindComponentsInChildren<MeshRenderer>(true)) {
    EXPECT_EQ(r->shadowCastingMode, ShadowCastingMode::TwoSided);
    EXPECT_FALSE(r->receiveShadows);
  }
  EXPECT_EQ(w->Get("Root").FindComponent<ShadowSetting>(), nullptr);
}

// A request while an effect still plays restarts that effect; after it ends the new one plays.
TEST(AudioManager, ARequestWhilePlayingRestartsThePlayingEffect) {
  auto w = World(R"(objects:
  - name: Sound
    components:
      - {type: AudioSource, playOnAwake: false}
      - type: AudioManager
        aud_Source: {ref: Sound}
        win: audio/win.wav
        buttonclick: audio/click.wav
)",
                 {"audio/win.wav", "audio/click.wav"});
  AudioManager& m = w->Get<AudioManager>("Sound");
  AudioSource& source = w->Get<AudioSource>("Sound");
  w->Step();
  m.activityWin();
  const AudioClip* win = source.clip.get();
  ASSERT_NE(win, nullptr);
  w->Step(10);
  m.buttonClick();
  EXPECT_EQ(source.clip.get(), win);
  EXPECT_LT(source.time(), 0.02f);
  w->Step(60 * 10);  // long past the end of the effect
  m.buttonClick();
  EXPECT_NE(source.clip.get(), win);
  EXPECT_TRUE(source.isPlaying());
}

// Every button of the scene clicks, inactive ones too, on top of what its own list does; so do
// buttons made once the scene runs, each with one click however many frames pass.
TEST(ButtonClickSound, EveryButtonOfTheSceneClicks) {
  auto w = World(R"(objects:
  - name: Sound
    components:
      - {type: AudioSource, playOnAwake: false}
      - {type: AudioManager, aud_Source: {ref: Sound}, buttonclick: audio/click.wav}
      - {type: ButtonClickSound, audioManager: {ref: Sound}}
  - {name: Play, components: [{type: Button}]}
  - {name: Later, active: false, components: [{type: Button}]}
)",
                 {"audio/click.wav"});
  w->Step();
  EXPECT_EQ(w->Get<ButtonClickSound>("Sound").buttons, 2);
  AudioSource& source = w->Get<AudioSource>("Sound");
  EXPECT_FALSE(source.isPlaying());
  w->Get<Button>("Later").onClick.Invoke();
  EXPECT_TRUE(source.isPlaying());
  ASSERT_NE(source.clip, nullptr);
  EXPECT_EQ(source.clip->name(), "click");

  Button& row = w->engine().CreateObject("Row").AddComponent<Button>();
  w->Step(3);
  EXPECT_EQ(w->Get<ButtonClickSound>("Sound").buttons, 3);
  source.Stop();
  int own = 0;
  row.onClick.AddListener([&] { ++own; });
  row.onClick.Invoke();
  EXPECT_EQ(own, 1);
  EXPECT_TRUE(source.isPlaying());
}

// A character with a toothbrush for brushing, which rests in the cup otherwise, and one spoon
// shared by two meals.
const char* kHands = R"(objects:
  - name: Teacher
    components: [{type: Animator}]
    children:
      - name: Hand
        components:
          - type: HeldProps
            Actor: {ref: Teacher}
            Props:
              - {Parameter: Brushing, Prop: {ref: Teacher/Hand/Toothbrush}, Stowed: {ref: Cup}}
              - {Parameter: Eating, Prop: {ref: Teacher/Hand/Spoon}}
              - {Parameter: Dining, Prop: {ref: Teacher/Hand/Spoon}}
        children:
          - {name: Toothbrush, active: false}
          - {name: Spoon}
  - name: Cup
)";

std::shared_ptr<AnimatorController> HandController() {
  return AnimatorController::FromYaml(
      "parameters: {Brushing: bool, Eating: bool, Dining: bool}\nstates: [{name: Stand}]\n",
      "animators/hands.yaml");
}

// Each prop is on exactly while a bool naming it is, whatever order the bools change in; a
// prop left on in the scene file starts off.
TEST(HeldProps, APropIsOnExactlyWhileABoolNamingItIs) {
  struct Step {
    const char* set;  // "Name=1" or "Name=0", "" for none
    bool toothbrush, spoon;
  };
  const Step steps[] = {
      {"", false, false},          {"Brushing=1", true, false}, {"Eating=1", true, true},
      {"Brushing=0", false, true}, {"Dining=1", false, true},   {"Eating=0", false, true},
      {"Dining=0", false, false},
  };
  auto w = World(kHands);
  Animator& animator = w->Get<Animator>("Teacher");
  animator.SetController(HandController());
  for (const Step& s : steps) {
    SCOPED_TRACE(s.set);
    const std::string set = s.set;
    if (!set.empty()) animator.SetBool(set.substr(0, set.size() - 2), set.back() == '1');
    w->Step();
    EXPECT_EQ(w->Get("Teacher/Hand/Toothbrush").activeSelf(), s.toothbrush);
    EXPECT_EQ(w->Get("Teacher/Hand/Spoon").activeSelf(), s.spoon);
  }
  EXPECT_TRUE(w->log().Errors().empty());
}

// The resting toothbrush leaves the cup as it comes into her hand and is back after; switched
// off by something else meanwhile (a chapter tidying up), it is left so.
TEST(HeldProps, TheRestingPropIsAwayOnlyWhileItIsHeld) {
  auto w = World(kHands);
  Animator& animator = w->Get<Animator>("Teacher");
  animator.SetController(HandController());
  w->Step();
  EXPECT_TRUE(w->Get("Cup").activeSelf());
  animator.SetBool("Brushing", true);
  w->Step();
  EXPECT_FALSE(w->Get("Cup").activeSelf());
  animator.SetBool("Brushing", false);
  w->Step();
  EXPECT_TRUE(w->Get("Cup").activeSelf());
  w->Get("Cup").SetActive(false);
  w->Step(3);
  EXPECT_FALSE(w->Get("Cup").activeSelf());
}

// A parameter the animator lacks is a content mistake: said once, and its prop stays put away
// rather than showing for good.
TEST(HeldProps, AParameterTheAnimatorLacksIsAnErrorAndItsPropStaysOff) {
  auto w = World(kHands);
  w->Get<Animator>("Teacher").SetController(AnimatorController::FromYaml(
      "parameters: {Brushing: bool}\nstates: [{name: Stand}]\n", "animators/brush.yaml"));
  w->Get<Animator>("Teacher").SetBool("Brushing", true);
  w->Step(3);
  EXPECT_TRUE(w->Get("Teacher/Hand/Toothbrush").activeSelf());
  EXPECT_FALSE(w->Get("Teacher/Hand/Spoon").activeSelf());
  EXPECT_TRUE(
      w->log().Contains("Teacher/Hand: HeldProps' animator 'Teacher' has no parameter 'Eating'"));
  EXPECT_TRUE(
      w->log().Contains("Teacher/Hand: HeldProps' animator 'Teacher' has no parameter 'Dining'"));
}

}  // namespace
}  // namespace sd::game::test
