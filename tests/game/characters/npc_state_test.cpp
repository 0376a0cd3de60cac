/*
 * Checks how NPCStateManager works through an NPCState. AnimationState hands it the state, and
 * each ChangeState takes the next place and the next action until they run out. NPCActionTrigger
 * and StateIK drive the same steps from the scene, the latter also pinning the hands through the
 * IK solver. Moves and actions land only after short waits, during which root motion is off for a
 * placement, so tests either call Settle to see the result or step a few frames to interrupt it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/npc_state.h"
#include "platform/animation/animation.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {
namespace {

// A parent who acts (with hand IK), the player who must not act on her own, three places, a
// trigger for each, and a pose for each: the parent's finds her IK, the player's finds none.
constexpr const char* kScene = R"(objects:
  - name: Mum
    components:
      - {type: Animator, controller: animators/parent.yaml}
      - {type: NPCStateManager, Action: Convo}
      - {type: FullBodyBipedIK}
    children:
      - name: Pose
        active: false
        components:
          - {type: StateIK, RightHand: {ref: Places/P0}, actionTrigger: {ref: Routine}}
  - name: Teacher
    components:
      - {type: Animator, controller: animators/student.yaml}
      - {type: NPCStateManager, isPlayer: true, Action: Happy}
    children:
      - name: Pose
        active: false
        components: [{type: StateIK, LeftHand: {ref: Places/P1}, actionTrigger: {ref: Wave}}]
  - name: Late
    active: false
    components:
      - {type: Animator, controller: animators/student.yaml}
      - {type: NPCStateManager, isPlayer: true}
  - name: Places
    children:
      - {name: P0, position: [1, 0, 0], rotation: [0, 90, 0]}
      - {name: P1, position: [2, 0, 0]}
      - {name: P2, position: [3, 0, 0]}
  - name: Routine
    components:
      - type: NPCActionTrigger
        state:
          Actor: {ref: Mum}
          actions: [Sitting, Writing]
          ActionPosition: [{ref: Places/P0}, {ref: Places/P1}, {ref: Places/P2}]
  - name: Wave
    components:
      - type: NPCActionTrigger
        state: {Actor: {ref: Teacher}, actions: [Happy]}
  - name: Orphan
    active: false
    components: [{type: NPCActionTrigger}]
)";

class NPCTest : public ::testing::Test {
 protected:
  // No animation system is added, as the tests read only animator parameters and the root motion
  // flag, not states or animated values. The stepped frame gives the active characters their
  // Start, so Mum already begins her configured action here.
  NPCTest() : world_(RegisterAllTypes) {
    world_.AddAsset("animators/parent.yaml");
    world_.AddAsset("animators/student.yaml");
    EXPECT_TRUE(world_.LoadScene(kScene)) << Errors();
    world_.Step();
  }
  std::string Errors() {
    std::string s;
    for (const std::string& e : world_.log().Errors()) s += e + "\n";
    return s;
  }
  NPCStateManager& mum() { return world_.Get<NPCStateManager>("Mum"); }
  Animator& anim(std::string_view path) { return world_.Get<Animator>(path); }
  // The places stand at x 1, 2 and 3 for P0, P1 and P2, so a character's x tells which place was
  // applied, and 0 means none.
  Ref<SceneObject> place(int i) { return &world_.Get("Places/P" + std::to_string(i)); }
  // Past the placement's waits (0.1 s and 1 s) and the action change's (0.1 s).
  void Settle() { world_.Step(80); }

  sd::test::TestWorld world_;
};

// Places and actions run out separately. With two actions and three places, the third advance
// still moves her to x 3 but finds no action, so Action drops while ActionType keeps the last
// value, Writing. With three actions and no places she stays at 0, and the fourth advance ends the
// acting.
TEST_F(NPCTest, EachAdvancePlacesAndActsUntilTheActionsRunOut) {
  struct Advance {
    float x;
    bool acting;
    Actions action;
  };
  struct Case {
    const char* name;
    std::vector<Actions> actions;
    std::vector<int> places;
    std::vector<Advance> advances;
  };
  const std::vector<Case> cases = {
      {"2 actions, 3 places",
       {Actions::Sitting, Actions::Writing},
       {0, 1, 2},
       {{1, true, Actions::Sitting}, {2, true, Actions::Writing}, {3, false, Actions::Writing}}},
      {"3 actions, no places",
       {Actions::Happy, Actions::Shout, Actions::Dizzy},
       {},
       {{0, true, Actions::Happy},
        {0, true, Actions::Shout},
        {0, true, Actions::Dizzy},
        {0, false, Actions::Dizzy}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same Mum. The first leaves her at x 3, while the second expects 0
    // throughout.
    mum().transform().SetPosition({0, 0, 0});
    NPCState state;
    state.Actor = &mum();
    state.actions = c.actions;
    for (int p : c.places) state.ActionPosition.push_back(place(p));
    mum().AnimationState(state);
    for (size_t k = 0; k < c.advances.size(); ++k) {
      SCOPED_TRACE("advance " + std::to_string(k + 1));
      mum().ChangeState();
      Settle();
      EXPECT_FLOAT_EQ(mum().transform().position().x, c.advances[k].x);
      EXPECT_EQ(anim("Mum").GetBool("Action"), c.advances[k].acting);
      EXPECT_EQ(anim("Mum").GetInteger("ActionType"), int(c.advances[k].action));
      EXPECT_EQ(mum().Action, c.advances[k].action);
      EXPECT_TRUE(anim("Mum").applyRootMotion);
    }
  }
}

TEST_F(NPCTest, ThePlacementTakesThePlacesRotationAndPausesRootMotion) {
  auto& trigger = world_.Get<NPCActionTrigger>("Routine");
  trigger.TriggerAction();
  // Checked before any frame passes: root motion must be off from the call itself, so the
  // animation cannot move her while the placement is waiting.
  EXPECT_FALSE(anim("Mum").applyRootMotion);
  Settle();
  // P0 is turned 90 degrees about y. Converting a rotation to Euler angles can round, hence the
  // tolerance.
  EXPECT_NEAR(mum().transform().eulerAngles().y, 90, 1e-3);
  EXPECT_TRUE(anim("Mum").applyRootMotion);
}

// The first trigger takes P0 with Sitting, the second takes P1 with Writing before the first has
// landed. The skipped step is used up, not postponed: she ends at x 2 and Sitting is never seen.
// It also shows that a second trigger carries on with the state instead of starting it over.
TEST_F(NPCTest, AdvancingTwiceWithinTheDelayAppliesOnlyTheSecondStep) {
  auto& trigger = world_.Get<NPCActionTrigger>("Routine");
  trigger.TriggerAction();
  world_.Step(3);
  trigger.TriggerAction();
  std::vector<int> types;
  for (int i = 0; i < 80; ++i) {
    world_.Step();
    if (anim("Mum").GetBool("Action")) types.push_back(anim("Mum").GetInteger("ActionType"));
    EXPECT_NE(mum().transform().position().x, 1) << "the first place never takes effect";
  }
  // Guards the loop below, which would pass on an empty list.
  ASSERT_FALSE(types.empty());
  for (int t : types) EXPECT_EQ(t, int(Actions::Writing));
  EXPECT_FLOAT_EQ(mum().transform().position().x, 2);
}

TEST_F(NPCTest, APlacementCutShortGivesRootMotionBack) {
  NPCState state;
  state.Actor = &mum();
  state.actions = {Actions::Happy, Actions::Shout};
  // One place for two actions, so the second advance has an action to play but nowhere to go.
  state.ActionPosition = {place(0)};
  mum().AnimationState(state);
  mum().ChangeState();
  world_.Step(3);
  ASSERT_FALSE(anim("Mum").applyRootMotion);
  mum().ChangeState();  // no place left: the running placement stops
  EXPECT_TRUE(anim("Mum").applyRootMotion);

  // The other way to cut a placement short: she is deactivated while it waits. Root motion must
  // come back then too, or she would still lack it when activated again.
  mum().PositionAndRotaionSet(place(1));
  world_.Step(3);
  world_.Get("Mum").SetActive(false);
  EXPECT_TRUE(anim("Mum").applyRootMotion);
}

TEST_F(NPCTest, EmptyPlacesUseUpTheirStepAndLeaveTheCharacterWhereItIs) {
  NPCState state;
  state.Actor = &mum();
  state.actions = {Actions::Happy, Actions::Shout};
  // The empty entry belongs to the first step. If it were dropped instead, the first advance would
  // already move her to x 3.
  state.ActionPosition = {nullptr, place(2)};
  mum().AnimationState(state);
  const size_t errors = world_.log().Errors().size();
  mum().ChangeState();
  Settle();
  EXPECT_FLOAT_EQ(mum().transform().position().x, 0);
  EXPECT_EQ(anim("Mum").GetInteger("ActionType"), int(Actions::Happy));
  mum().ChangeState();
  Settle();
  EXPECT_FLOAT_EQ(mum().transform().position().x, 3);
  EXPECT_EQ(world_.log().Errors().size(), errors);
}

TEST_F(NPCTest, AnAdvanceBeforeTheCharactersFirstFramePlaysItsAction) {
  // Late is marked as a player, so no configured action of its own can be mistaken for the one
  // requested here.
  world_.Get("Late").SetActive(true);  // its Start comes with the next frame
  NPCState state;
  state.Actor = &world_.Get<NPCStateManager>("Late");
  state.actions = {Actions::Eating};
  state.Actor->AnimationState(state);
  state.Actor->ChangeState();
  Settle();
  EXPECT_TRUE(anim("Late").GetBool("Action"));
  EXPECT_EQ(anim("Late").GetInteger("ActionType"), int(Actions::Eating));
  // The action was taken from the queue by the early advance, so the later Start neither loses it
  // nor plays it twice.
  EXPECT_TRUE(state.Actor->actions.empty());
}

// Teacher has Happy configured too, but isPlayer holds it back, so her ActionType keeps its
// initial 0.
TEST_F(NPCTest, OnlyNonPlayersStartTheirConfiguredAction) {
  world_.Step(20);
  EXPECT_TRUE(anim("Mum").GetBool("Action"));
  EXPECT_EQ(anim("Mum").GetInteger("ActionType"), int(Actions::Convo));
  EXPECT_FALSE(anim("Teacher").GetBool("Action"));
  EXPECT_EQ(anim("Teacher").GetInteger("ActionType"), 0);
}

// Convo is already playing from Mum's start, so the advance must not drop Action even for one
// frame. The check before each step includes the moment right after ChangeState.
TEST_F(NPCTest, AdvancingToThePlayingActionKeepsItGoing) {
  world_.Step(20);
  NPCState state;
  state.Actor = &mum();
  state.actions = {Actions::Convo};
  mum().AnimationState(state);
  mum().ChangeState();
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(anim("Mum").GetBool("Action")) << "frame " << i;
    world_.Step();
  }
}

TEST_F(NPCTest, ATriggerWithoutACharacterLogsEachUseAndDoesNothingElse) {
  world_.Get("Orphan").SetActive(true);
  auto& orphan = world_.Get<NPCActionTrigger>("Orphan");
  orphan.TriggerAction();
  orphan.TriggerActionRepeat();
  orphan.EndState();
  // The exact count covers the activation and the three calls together, so a message added to or
  // removed from one of those paths shows up here.
  EXPECT_EQ(world_.log().Count("There is NPC Manager Attached"), 5u);
}

TEST_F(NPCTest, StateIKPinsTheHandsAndPlaysItsStateWhileEnabled) {
  world_.Get("Mum/Pose").SetActive(true);
  // A reference, not a copy, so the checks after the pose is switched off read the solver's
  // current weights.
  const IKSolverFullBodyBiped& ik = world_.Get<FullBodyBipedIK>("Mum").solver;
  // No frame has passed since the activation, so the hands must be pinned as soon as the pose is
  // enabled.
  EXPECT_EQ(ik.rightHandEffector.target.get(), &world_.Get("Places/P0").transform());
  EXPECT_FLOAT_EQ(ik.rightHandEffector.positionWeight, 1);
  EXPECT_FLOAT_EQ(ik.rightHandEffector.rotationWeight, 1);
  EXPECT_FALSE(ik.leftHandEffector.target) << "no left target: that hand stays free";
  Settle();
  EXPECT_FLOAT_EQ(mum().transform().position().x, 1) << "its state starts from the first step";
  EXPECT_EQ(anim("Mum").GetInteger("ActionType"), int(Actions::Sitting));

  // Disabling must release the hand and end the action at once, otherwise it would stay pinned to
  // the place after the pose is over.
  world_.Get("Mum/Pose").SetActive(false);
  EXPECT_FLOAT_EQ(ik.rightHandEffector.positionWeight, 0);
  EXPECT_FLOAT_EQ(ik.rightHandEffector.rotationWeight, 0);
  EXPECT_FALSE(anim("Mum").GetBool("Action"));
}

TEST_F(NPCTest, StateIKWithoutAnIKSolverLogsAndStillPlaysItsState) {
  world_.Get("Teacher/Pose").SetActive(true);
  EXPECT_TRUE(world_.log().ContainsSubstring("finds no FullBodyBipedIK"));
  Settle();
  // Teacher's own start action is held back by isPlayer, so this one can only come from the pose's
  // trigger.
  EXPECT_TRUE(anim("Teacher").GetBool("Action"));
  EXPECT_EQ(anim("Teacher").GetInteger("ActionType"), int(Actions::Happy));
}

}  // namespace
}  // namespace sd::game::test
