// The teacher's controls and motor on real physics and the shipped animator controller.

#include <cmath>

#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

// A camera turned to look along +X, tilted down; no camera manager, so the input takes the
// main camera.
const char* kTurnedCamera =
    "  - {name: Cam, tag: MainCamera, position: [-5, 3, 0], rotation: [20, 90, 0], "
    "components: [{type: Camera}]}\n";

// One held input and the forward amount expected from it. Each case turns the teacher to the
// heading that its input means under the turned camera.
struct MoveCase {
  const char* name;
  float h, v;
  bool run;
  float facing;  // the teacher already faces the move, so all of it is "forward"
  // Walking halves the input: (1, 1) has length 1.4142, which gives 0.7071. Running skips the
  // halving, and the same diagonal is then capped at 1 instead of reaching 1.4142.
  float length;
};

TEST(PlayerInputTest, MoveFollowsTheCameraAtWalkingPaceUnlessRunning) {
  const MoveCase cases[] = {
      {"straight", 0, 1, false, 90, 0.5f},     {"diagonal", 1, 1, false, 135, 0.7071f},
      {"diagonal run", 1, 1, true, 135, 1.0f}, {"straight run", 0, 1, true, 90, 1.0f},
      {"sideways", -1, 0, false, 0, 0.5f},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    ASSERT_TRUE(w.Load(std::string(kGround) + kTurnedCamera + TeacherYaml()));
    // The camera's yaw of 90 puts its view on +X and its right on -Z, so input (1, 1) heads
    // between them at yaw 135. With the teacher already turned there, the turn amount must come
    // out as 0.
    w.Get("Teacher").transform().SetEulerAngles({0, c.facing, 0});
    w.input.SetAxis("Horizontal", c.h);
    w.input.SetAxis("Vertical", c.v);
    if (c.run) w.input.SetButton("Run", InputSystem::Action::Down);
    w.Step();
    const auto& m = w.Get<PlayerMovement>("Teacher");
    EXPECT_NEAR(m.m_ForwardAmount, c.length, 1e-3f);
    EXPECT_NEAR(m.m_TurnAmount, 0, 1e-3f);
  }
}

TEST(PlayerInputTest, HoldingVerticalWalksAwayFromTheCameraAndRunningIsFaster) {
  float walked = 0;
  // Walking has to come first, because its distance is the yardstick for the running pass.
  for (bool run : {false, true}) {
    SCOPED_TRACE(run ? "run" : "walk");
    PlayerWorld w;
    ASSERT_TRUE(w.Load(std::string(kGround) + kTurnedCamera + TeacherYaml()));
    // One step without input, so that the ground check is tested before she moves.
    w.Step();
    EXPECT_TRUE(w.Get<PlayerMovement>("Teacher").m_IsGrounded) << "grounded on the first step";
    w.input.SetAxis("Vertical", 1);
    if (run) w.input.SetButton("Run", InputSystem::Action::Down);
    // 150 steps of 0.02 s are 3 s of movement.
    w.Step(150);
    const Vec3 p = w.Get("Teacher").transform().position();
    EXPECT_GT(p.x, 1.5f) << "along the camera's view";
    EXPECT_NEAR(p.z, 0, 0.3f);
    EXPECT_NEAR(p.y, 0, 0.05f);
    if (run)
      EXPECT_GT(p.x, walked * 1.5f);
    else
      walked = p.x;
  }
}

TEST(PlayerMovementTest, GroundRaySeesTheFloorAtRestButNotTriggerVolumes) {
  // In the second case she starts at height 1 with the trigger's centre half a metre below her
  // feet. A ray that counted triggers would call her grounded there.
  struct Case {
    const char* name;
    std::string scene;
    bool grounded;
  } cases[] = {
      {"standing on the ground", std::string(kGround) + TeacherYaml(), true},
      {"over a trigger volume",
       std::string(kGround) +
           "  - {name: Zone, position: [0, 0.5, 0], components: [{type: BoxCollider, "
           "isTrigger: true}]}\n" +
           TeacherYaml("[0, 1, 0]"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    ASSERT_TRUE(w.Load(c.scene));
    w.Step();
    EXPECT_EQ(w.Get<PlayerMovement>("Teacher").m_IsGrounded, c.grounded);
    // The animator has to get the same answer within the same step.
    EXPECT_EQ(w.Get<Animator>("Teacher").GetBool("OnGround"), c.grounded);
  }
}

TEST(PlayerMovementTest, ExtraGravityIsTheSameForAnyMass) {
  float heights[2];
  const float masses[2] = {1, 60};
  for (int i = 0; i < 2; ++i) {
    PlayerWorld w;
    ASSERT_TRUE(w.Load(std::string(kGround) + TeacherYaml("[0, 5, 0]", masses[i])));
    w.Step(20);  // 0.4 s of falling
    heights[i] = w.Get("Teacher").transform().position().y;
  }
  // A pull that did not scale with mass would separate the 1 kg and 60 kg falls here. Since both
  // heights agree, the absolute check below needs only one of them.
  EXPECT_NEAR(heights[0], heights[1], 1e-3f);
  // Twice world gravity: 0.5 * 2 * 9.81 * 0.4^2 = 1.57 m down (one g would be 0.78 m).
  EXPECT_NEAR(heights[0], 5 - 1.57f, 0.15f);
}

TEST(PlayerMovementTest, JumpPressIsKeptUntilAPhysicsStepSpendsIt) {
  PlayerWorld w;
  ASSERT_TRUE(w.Load(std::string(kGround) + TeacherYaml()));
  w.Step(5);
  auto& input = w.Get<PlayerInput>("Teacher");
  w.input.SetButton("Jump", InputSystem::Action::Press);
  // Together the two frames last 0.008 s, less than the 0.02 s of a physics step. The second one
  // no longer carries the press, so m_Jump can only be true because it was kept.
  w.StepFrame(0.004);  // no physics step in these two frames
  w.StepFrame(0.004);
  EXPECT_TRUE(input.m_Jump) << "the press outlives its frame";
  EXPECT_NEAR(w.Get<Rigidbody>("Teacher").velocity().y, 0, 0.1f);
  // This frame is long enough for a physics step, which takes the kept press, clears it and lifts
  // her off the ground.
  w.Step();
  EXPECT_FALSE(input.m_Jump);
  EXPECT_FALSE(w.Get<PlayerMovement>("Teacher").m_IsGrounded);
  w.Step(5);
  EXPECT_GT(w.Get("Teacher").transform().position().y, 0.5f);
}

TEST(PlayerMovementTest, JumpOutsideTheGroundedStatesIsSpentWithoutJumping) {
  PlayerWorld w;
  ASSERT_TRUE(w.Load(std::string(kGround) + TeacherYaml()));
  w.Step(5);
  // She still stands on the floor, so only the animator's state can refuse the jump.
  w.Get<Animator>("Teacher").Play("Action");
  w.input.SetButton("Jump", InputSystem::Action::Press);
  w.Step(3);
  // The refused press is dropped, not saved up for when she returns to a grounded state.
  EXPECT_FALSE(w.Get<PlayerInput>("Teacher").m_Jump);
  EXPECT_NEAR(w.Get("Teacher").transform().position().y, 0, 0.02f);
}

TEST(PlayerMovementTest, SheJumpsFromStandingWalkingAndRunningButNotFromAChore) {
  const struct {
    const char* name;
    float vertical;
    bool run;
    const char* chore;  // a bool of her animator held on, or null
    const char* state;
    bool jumps;
  } cases[] = {
      {"standing", 0, false, nullptr, "Grounded", true},
      {"walking", 1, false, nullptr, "GroundedWalk", true},
      {"running", 1, true, nullptr, "GroundedRun", true},
      {"brushing her teeth", 0, false, "Brushing", "Brushing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    ASSERT_TRUE(w.Load(std::string(kGround) + kTurnedCamera + TeacherYaml()));
    w.Step();
    w.input.SetAxis("Vertical", c.vertical);
    if (c.run) w.input.SetButton("Run", InputSystem::Action::Down);
    if (c.chore) w.Get<Animator>("Teacher").SetBool(c.chore, true);
    // 60 steps, or 1.2 s, give the animator time to reach the expected state. The assertion after
    // them stops a case that would otherwise test the jump from the wrong state.
    w.Step(60);
    ASSERT_EQ(w.Get<Animator>("Teacher").currentStateName(), c.state);
    w.input.SetButton("Jump", InputSystem::Action::Press);
    // After 8 steps, 0.16 s, a jump has to show as more than 0.3 m of height.
    w.Step(8);
    EXPECT_EQ(w.Get("Teacher").transform().position().y > 0.3f, c.jumps);
  }
}

// The ceiling's underside is at 1.45 - 0.05 = 1.40 m, above the crouched capsule of 0.9 m and
// below the standing one of 1.8 m.
TEST(PlayerMovementTest, CrouchStaysUnderACeilingUntilThereIsRoom) {
  PlayerWorld w;
  ASSERT_TRUE(w.Load(std::string(kGround) +
                     "  - {name: Ceiling, position: [0, 1.45, 0], components: [{type: "
                     "BoxCollider, size: [4, 0.1, 4]}], active: false}\n" +
                     TeacherYaml()));
  auto& m = w.Get<PlayerMovement>("Teacher");
  auto& capsule = w.Get<CapsuleCollider>("Teacher");
  w.Step(3);
  EXPECT_FALSE(m.m_Crouching) << "open sky: standing";
  w.input.SetKey(KeyCode::C, InputSystem::Action::Down);
  w.Step(3);
  EXPECT_TRUE(m.m_Crouching);
  EXPECT_FLOAT_EQ(capsule.height(), 0.9f);
  // The ceiling appears only once she is crouched, as it would cut through the standing capsule.
  w.Get("Ceiling").SetActive(true);
  w.input.SetKey(KeyCode::C, InputSystem::Action::Up);
  // Neither letting go of the key nor a jump press may stand her up under the ceiling.
  w.input.SetButton("Jump", InputSystem::Action::Press);
  w.Step(10);
  EXPECT_TRUE(m.m_Crouching) << "no room to stand";
  EXPECT_FLOAT_EQ(capsule.height(), 0.9f);
  EXPECT_TRUE(w.Get<Animator>("Teacher").GetBool("Crouch"));
  w.Get("Ceiling").SetActive(false);
  w.Step(2);
  EXPECT_FALSE(m.m_Crouching);
  EXPECT_FLOAT_EQ(capsule.height(), 1.8f);
}

TEST(PlayerMovementTest, BackwardInputTurnsAroundUnlessInFocusMode) {
  for (bool focusMode : {false, true}) {
    SCOPED_TRACE(focusMode ? "focus mode" : "normal");
    PlayerWorld w;
    ASSERT_TRUE(w.Load(std::string(kGround) + TeacherYaml()));
    w.Step();
    auto& m = w.Get<PlayerMovement>("Teacher");
    m.focusMode = focusMode;
    // She faces +Z, so this move points straight behind her. Normally that is a half turn, whose
    // sign may be either, hence the absolute value below. In focus mode she keeps her facing and
    // the forward amount goes negative.
    m.Move({0, 0, -0.5f}, false, false);
    if (focusMode) {
      EXPECT_NEAR(m.m_TurnAmount, 0, 1e-4f);
      EXPECT_NEAR(m.m_ForwardAmount, -0.5f, 1e-4f);
    } else {
      EXPECT_NEAR(std::abs(m.m_TurnAmount), math::kPi, 1e-4f);
    }
  }
}

TEST(PlayerInputTest, WithoutControlTheCharacterStops) {
  PlayerWorld w;
  ASSERT_TRUE(w.Load(std::string(kGround) + TeacherYaml()));
  w.input.SetAxis("Vertical", 1);
  // The scene has no camera, so Vertical has to move her without one.
  w.Step(30);
  auto& animator = w.Get<Animator>("Teacher");
  EXPECT_GT(animator.GetFloat("Forward"), 0.3f);
  // The axis stays held at 1, so losing control is the only thing that can bring the animator's
  // values back to 0.
  w.Get<PlayerInput>("Teacher").CanControl = false;
  w.Step(60);
  EXPECT_NEAR(animator.GetFloat("Forward"), 0, 0.01f);
  EXPECT_NEAR(animator.GetFloat("Turn"), 0, 0.01f);
}

}  // namespace
}  // namespace sd::game::test
