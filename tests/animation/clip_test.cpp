/*
 * Steps a simulated world by fixed time slices and compares bone angles, positions and component
 * fields with values worked out by hand. The arm tests share a fixture that writes the model
 * files, builds the bones and runs one step, so that later steps count from clip time zero. The
 * expected numbers rest on two clips: Wave turns the hand from 0 to 90 degrees in 0.5 s, and Walk
 * carries the character 1.6 units in its 1 s loop. Other tests cover YAML curves, load problems, a
 * timeline track and inverse kinematics. The curve registry and the raycaster live outside the
 * world, so tests that install short-lived ones clear them again.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/animation/world.h"
#include "tests/render/gltf_fixture.h"
#include "tests/render/temp_content.h"

namespace sd::test {
namespace {

// The whole rotation angle, whatever its axis, from 0 to 180 degrees: w of 0.7071 gives 2 * 45 =
// 90. The absolute value is taken because q and -q are the same rotation, and the cap at 1 keeps
// acos from returning NaN when rounding leaves w slightly above 1.
float AngleDegrees(Quat q) {
  return 2 * std::acos(std::min(1.f, std::fabs(q.w))) * math::kRad2Deg;
}

// A character on the arm fixture: the skinned body builds the bones, the animator plays clips.
struct ArmWorld {
  // Declared before the world, so it is destroyed after it and the files outlast the objects that
  // loaded them.
  TempContent content;
  AnimWorld world;
  SceneObject* character = nullptr;
  Animator* animator = nullptr;

  // Empty text leaves the animator without a controller, for tests where a timeline or IK alone
  // should move the bones. The model files must be written before the load that reads them.
  explicit ArmWorld(const std::string& controller) {
    content.Write("models/arm.glb", ArmGlb());
    content.Write("models/arm_no_hand.glb", ArmGlb(false));
    character = &world.engine.CreateObject("Teacher");
    auto& body = character->AddComponent<SkinnedMeshRenderer>();
    body.model = Assets::Load<Model>("models/arm.glb");
    body.SetMeshField({"Body"});
    body.BuildSkeleton();  // Awake ran when the component was added, before the model was set
    animator = &character->AddComponent<Animator>();
    if (!controller.empty()) animator->SetController(Controller(controller));
    // Leaves the first state at time 0, so a test's own steps add up directly to clip time.
    world.Step();
  }
  // A missing bone fails the test but still yields a valid reference, the character's own
  // transform, so the test can run on and report its other checks.
  Transform& Bone(const char* path) {
    Transform* t = character->transform().Find(path);
    EXPECT_TRUE(t) << path;
    return t ? *t : character->transform();
  }
};

// Walk has no loop key and relies on looping by default, while Wave turns it off. No transition
// leaves Wave, so once entered it holds its last pose.
const char* kWalkWave = R"(
parameters:
  Wave: trigger
states:
  - name: Walk
    clip: models/arm.glb#Walk
  - name: Wave
    clip: models/arm.glb#Wave
    loop: false
transitions:
  - from: Walk
    to: Wave
    when: Wave
    duration: 0.5
)";

TEST(AnimatorClips, StatesPoseTheirBonesAndTheTravellingRootMovesTheCharacter) {
  ArmWorld w(kWalkWave);
  ASSERT_TRUE(w.animator->runtimeAnimatorController());
  EXPECT_FLOAT_EQ(w.animator->GetCurrentAnimatorStateInfo().length, 1.f) << "the clip's length";
  // Two steps of 0.25 s put Walk at 0.5 s, the middle of its 1 s loop.
  w.world.Step(2, 0.25);
  Transform& hips = w.Bone("Hips");
  Transform& elbow = w.Bone("Hips/UpperArm.L/LowerArm.L");
  EXPECT_NEAR(AngleDegrees(elbow.localRotation()), 45, 0.01);
  // The hips bob but stay over the character; the character walks instead.
  EXPECT_NEAR(hips.localPosition().y, 1.05f, 1e-5f);
  // The clip's forward travel must be taken out of the hips, or it would count twice: once in the
  // bone and once in the character.
  EXPECT_NEAR(hips.localPosition().z, 0, 1e-6f);
  // 0.5 s at 1.6 units per second.
  EXPECT_NEAR(w.character->transform().position().z, 0.8f, 1e-5f);
  // Across the loop's wrap the travel keeps adding up.
  w.world.Step(3, 0.25);
  // 1.25 s in total, so 1.25 * 1.6 = 2.0. A position that started over with the loop would show
  // 0.4 instead.
  EXPECT_NEAR(w.character->transform().position().z, 2.0f, 1e-4f);

  // A cross-fade blends the hand from rest toward the wave.
  w.animator->SetTrigger("Wave");
  // This step takes the trigger and enters the transition; the fade's own time starts to count
  // with the next one.
  w.world.Step(1, 0.25);
  ASSERT_TRUE(w.animator->IsInTransition());
  w.world.Step(1, 0.25);
  Transform& hand = w.Bone("Hips/UpperArm.L/LowerArm.L/Hand.L");
  // 0.25 s into the 0.5 s fade the weight is 0.5, and Wave, also at 0.25 s, has the hand at 45
  // degrees: 0.5 * 45 = 22.5.
  EXPECT_NEAR(AngleDegrees(hand.localRotation()), 22.5f, 0.5f);
  // One more second passes both the end of the fade and the end of the 0.5 s clip.
  w.world.Step(4, 0.25);
  EXPECT_FALSE(w.animator->IsInTransition());
  EXPECT_NEAR(AngleDegrees(hand.localRotation()), 90, 0.01) << "held at the end";
}

TEST(AnimatorClips, ANewControllerPosesWithItsOwnClips) {
  ArmWorld w(kWalkWave);
  w.world.Step(2, 0.25);
  for (int round = 0; round < 3; ++round) {
    // Controllers made and dropped in turn, so a new clip may be where an old one was.
    w.animator->SetController(Controller("states: [{name: W, clip: models/arm.glb#Wave}]"));
    // 0.25 s is half of Wave, hence 45 degrees. Walk leaves the hand at rest, so curves kept from
    // the controller before would show up as a wrong angle.
    w.world.Step(1, 0.25);
    EXPECT_NEAR(AngleDegrees(w.Bone("Hips/UpperArm.L/LowerArm.L/Hand.L").localRotation()), 45,
                0.01);
    w.animator->SetController(Controller(kWalkWave));
    // Lets the walking controller pose the bones before the next round replaces it.
    w.world.Step(1, 0.25);
  }
}

struct Fader : Component {
  float alpha = 0;
};

TEST(AnimatorClips, YamlCurvesDriveRegisteredFieldsAndTransforms) {
  // A local registry, which has to outlive its use by the curves; the test clears the curve
  // registry at its end for that reason.
  reflect::Registry registry;
  reflect::RegisterCoreTypes(registry);
  registry.Component<Fader>("Fader").field("alpha", &Fader::alpha);
  RegisterAnimationTypes(registry);
  TempContent content;
  content.Write("clips/open.yaml", R"(
curves:
  - path: Box
    field: Fader.alpha
    keys: [[0, 0], [0.5, 1]]
  - path: Box
    field: Transform.localScale.y
    keys: [[0, 0.5], [0.5, 1]]
)");
  // A single key makes a constant curve: alpha is 0 for as long as Closed plays.
  content.Write("clips/closed.yaml", "curves: [{path: Box, field: Fader.alpha, keys: [[0, 0]]}]");
  AnimWorld world;
  SceneObject& dialogue = world.engine.CreateObject("Dialogue");
  SceneObject& box = world.engine.CreateObject("Box", &dialogue);
  auto& fader = box.AddComponent<Fader>();
  // Neither the default nor a value at a key, so the 0 expected after the first step must have
  // been written by the Closed clip.
  fader.alpha = 0.3f;
  auto& animator = dialogue.AddComponent<Animator>();
  animator.SetController(Controller(R"(
parameters: {IsOpen: bool}
states:
  - {name: Closed, clip: clips/closed.yaml}
  - {name: Open, clip: clips/open.yaml, loop: false}
transitions:
  - {from: Closed, to: Open, when: IsOpen}
  - {from: Open, to: Closed, when: "!IsOpen"}
)"));
  world.Step();
  EXPECT_FLOAT_EQ(fader.alpha, 0);
  animator.SetBool("IsOpen", true);
  // The first step switches to Open, the second brings its clip to 0.25 s.
  world.Step(2, 0.25);
  // Halfway between the keys at 0 and 0.5 s: alpha is 0.5, and the scale is 0.5 + 0.5 * 0.5 =
  // 0.75.
  EXPECT_NEAR(fader.alpha, 0.5f, 1e-5f);
  EXPECT_NEAR(box.transform().localScale().y, 0.75f, 1e-5f);
  world.Step(3, 0.25);
  EXPECT_FLOAT_EQ(fader.alpha, 1) << "a clip that does not loop holds its end";
  animator.SetBool("IsOpen", false);
  // The transition has no duration, so one step is enough to show Closed's value without a blend.
  world.Step(1, 0.25);
  EXPECT_FLOAT_EQ(fader.alpha, 0);
  // The registry is about to go out of scope, and nothing may look up curve fields in it
  // afterwards.
  SetCurveRegistry(nullptr);
}

TEST(AnimatorClips, ParametersShowAsValuesOfTheAnimator) {
  reflect::Registry registry;
  reflect::RegisterCoreTypes(registry);
  RegisterAnimationTypes(registry);
  // This test plays no curves, so the local registry is detached at once; the type lookup below
  // uses it directly.
  SetCurveRegistry(nullptr);
  AnimWorld world;
  auto& animator = world.engine.CreateObject("Npc").AddComponent<Animator>();
  animator.SetController(
      Controller("parameters: {Action: bool, ActionType: int, Forward: float}\nstates: [{name: "
                 "Idle}]\n"));
  // Set in another order than declared, since the values are expected in the order of the
  // controller's text.
  animator.SetInteger("ActionType", 3);
  animator.SetBool("Action", true);
  animator.SetFloat("Forward", 0.5f);
  const reflect::TypeInfo* type = registry.FindType<Animator>();
  ASSERT_TRUE(type->shownValues);
  using Shown = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(type->shownValues(&animator),
            (Shown{{"Action", "true"}, {"ActionType", "3"}, {"Forward", "0.5"}}));
}

TEST(AnimatorClips, BadClipsAndClipsThatDoNotFitAreProblems) {
  TempContent content;
  content.Write("models/arm.glb", ArmGlb());
  content.Write("models/arm_no_hand.glb", ArmGlb(false));
  // Exactly one of clip and controller is set in each row, and that choice picks the loader to
  // call.
  struct Case {
    const char* what;
    const char* clip;        // YAML clip text, or null
    const char* controller;  // controller text, or null
    const char* message;
  };
  // The messages are matched as substrings, so a row needs just the part that identifies its
  // problem. Misspelt keys such as 'lenght' are intended.
  const Case cases[] = {
      {"curves not a list", "curves: 3", nullptr, "curves are a list"},
      {"field without type", "curves: [{field: alpha, keys: [[0, 1]]}]", nullptr,
       "expected Type.field"},
      {"keys going back", "curves: [{field: Fader.alpha, keys: [[1, 0], [0, 1]]}]", nullptr,
       "key times must not go down"},
      {"transform part", "curves: [{field: Transform.rotation.x, keys: [[0, 1]]}]", nullptr,
       "a Transform curve animates"},
      {"no keys", "curves: [{field: Fader.alpha}]", nullptr, "a curve needs keys"},
      {"unknown key", "lenght: 1", nullptr, "unknown clip key 'lenght'"},
      {"model lacks the clip", nullptr, "states: [{name: A, clip: models/arm.glb#Jump}]",
       "has no clip 'Jump' (it has Walk, Wave)"},
      {"missing model", nullptr, "states: [{name: A, clip: models/gone.glb#Walk}]",
       "clip 'models/gone.glb#Walk' could not be read"},
      {"a bone the skeleton lacks", nullptr,
       "skeleton: models/arm_no_hand.glb\nstates: [{name: A, clip: models/arm.glb#Wave}]",
       "lacks: Hand.L"},
  };
  for (const Case& c : cases) {
    // A new sink per case, so a message logged by an earlier row cannot satisfy a later one.
    CaptureSink log;
    if (c.clip)
      EXPECT_FALSE(AnimationClip::FromYaml(c.clip, "clips/bad.yaml")) << c.what;
    else
      EXPECT_FALSE(AnimatorController::FromYaml(c.controller, "animators/bad.yaml")) << c.what;
    EXPECT_TRUE(log.ContainsSubstring(c.message))
        << c.what << ": " << ::testing::PrintToString(log.Texts());
    // Drops what this case loaded, so the next one reads its models from the files again.
    Assets::UnloadAll();
  }
  // The clip fits the skeleton it was made on.
  EXPECT_TRUE(AnimatorController::FromYaml(
      "skeleton: models/arm.glb\nstates: [{name: A, clip: models/arm.glb#Wave}]", "a.yaml"));
}

TEST(AnimatorClips, ATimelineAnimationTrackPlaysAClipOnTheBoundAnimator) {
  ArmWorld w("");
  // The track is called Teacher because bindings are looked up by track name.
  auto asset = TimelineAsset::FromYaml(R"(
tracks:
  - name: Teacher
    type: animation
    clips: [{start: 0.5, clip: models/arm.glb#Wave}]
)",
                                       "timelines/wave.yaml");
  ASSERT_TRUE(asset);
  EXPECT_FLOAT_EQ(asset->duration, 1.f) << "start plus the clip's length";
  SceneObject& director = w.world.engine.CreateObject("Director");
  auto& d = director.AddComponent<PlayableDirector>();
  // Playback must wait until the asset and the binding are in place.
  d.playOnAwake = false;
  d.playableAsset = asset;
  d.SetGenericBinding("Teacher", w.character);
  d.Play();
  Transform& hand = w.Bone("Hips/UpperArm.L/LowerArm.L/Hand.L");
  // Timeline time 0.5 is where Wave begins, and its first pose has the hand at 0 degrees.
  w.world.Step(2, 0.25);
  EXPECT_NEAR(AngleDegrees(hand.localRotation()), 0, 0.01) << "before the clip starts";
  w.world.Step(1, 0.25);
  // Time 0.75 is 0.25 s into the clip, half of its 90 degrees.
  EXPECT_NEAR(AngleDegrees(hand.localRotation()), 45, 0.01);
}

TEST(IK, AHandReachesItsTargetKeepingItsBoneLengths) {
  ArmWorld w("");
  auto& ik = w.character->AddComponent<FullBodyBipedIK>();
  SceneObject& cup = w.world.engine.CreateObject("Cup");
  // Must stay within 0.6 of the upper arm, because two bones of 0.3 reach no further.
  cup.transform().SetPosition({-0.2f, 1.0f, 0.3f});
  ik.solver.leftHandEffector.target = &cup.transform();
  ik.solver.leftHandEffector.positionWeight = 1;
  w.world.Step(1, 0.1);
  Transform& hand = w.Bone("Hips/UpperArm.L/LowerArm.L/Hand.L");
  EXPECT_LT(glm::length(hand.position() - cup.transform().position()), 1e-3f);
  // The bones keep their lengths.
  Transform& elbow = *hand.parent();
  // Stretching a bone would also bring the hand to the cup, so both lengths are checked.
  EXPECT_NEAR(glm::length(hand.position() - elbow.position()), 0.3f, 1e-4f);
  EXPECT_NEAR(glm::length(elbow.position() - elbow.parent()->position()), 0.3f, 1e-4f);
}

TEST(IK, TheGrounderStandsAFootOnRaisedGround) {
  // A leg over ground 0.2 m higher than where the character stands.
  AnimWorld world;
  SceneObject& kid = world.engine.CreateObject("Kid");
  SceneObject& hip = world.engine.CreateObject("UpperLeg.L", &kid);
  // The offsets add up to a foot at (0.1, 0.1, 0), with the knee 0.05 forward so that the leg
  // starts slightly bent.
  hip.transform().SetLocalPosition({0.1f, 0.9f, 0});
  SceneObject& knee = world.engine.CreateObject("LowerLeg.L", &hip);
  knee.transform().SetLocalPosition({0, -0.4f, 0.05f});
  SceneObject& foot = world.engine.CreateObject("Foot.L", &knee);
  foot.transform().SetLocalPosition({0, -0.4f, -0.05f});
  kid.AddComponent<FullBodyBipedIK>();
  kid.AddComponent<GrounderFBBIK>().footHeight = 0.1f;
  // Stands in for physics: it reports a hit at height 0.2 straight below or above any origin.
  GrounderFBBIK::SetRaycaster([](Vec3 origin, Vec3, float, int, Vec3& hit) {
    hit = {origin.x, 0.2f, origin.z};
    return true;
  });
  world.Step(1, 0.1);
  // The raycaster is static and would otherwise stay in place for later tests.
  GrounderFBBIK::SetRaycaster(nullptr);
  // Ground at 0.2 plus a foot height of 0.1. The hip is then 0.6 above the foot, well within the
  // leg's length of about 0.8.
  EXPECT_NEAR(foot.transform().position().y, 0.3f, 1e-3f);
  EXPECT_NEAR(foot.transform().position().x, 0.1f, 1e-3f);
}

}  // namespace
}  // namespace sd::test
