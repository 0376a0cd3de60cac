// The orbit rig: touch and mouse turning, tilt limits, pausing and finding the player.

#include <functional>

#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

// A button on the right edge of a 1920 x 1080 screen, over x 1620..1920, y 390..690.
const char* kHud = R"(  - name: HUD
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - name: Button
        components:
          - {type: RectTransform, anchorMin: [1, 0.5], anchorMax: [1, 0.5], pivot: [1, 0.5],
             sizeDelta: [300, 300]}
          - {type: Image}
)";

// A rig with a HUD button and a player to follow, on the platform under test. `rigFields` goes
// into the rig's YAML and needs its eight-space indent.
struct Rig {
  PlayerWorld w;
  OrbitCamera* rig = nullptr;
  explicit Rig(bool phone, const std::string& rigFields = "") {
    // Set before loading, because the rig is expected to know its platform as soon as the scene is
    // up.
    w.input.SetPlatform(phone ? RuntimePlatform::Phone : RuntimePlatform::Desktop);
    EXPECT_TRUE(w.Load(std::string(kGround) + kHud + RigYaml(rigFields) +
                       "  - {name: Teacher, tag: Player}\n"));
    rig = &w.Get<OrbitCamera>("CameraRig");
    EXPECT_EQ(rig->Mobile, phone);
  }
  // Runs one frame per event, so a press and the drag after it never fall into the same frame.
  void Touch(InputSystem::TouchEvent e, Vec2 at, int finger = 0) {
    w.input.FeedTouch(finger, e, at);
    w.Step();
  }
};

using TE = InputSystem::TouchEvent;

// One finger sequence and the turn input it must leave behind.
struct TouchCase {
  const char* name;
  std::function<void(Rig&)> act;
  float x;  // the turn input afterwards
};

// A drag turns by 0.1 per pixel, so 20 pixels give 2. The three points are a free spot right of
// the middle, one on the left, and the centre of the HUD button.
TEST(OrbitCameraTest, TouchTurnsOnlyFromTheRightSideAndStopsWhenTheFingerGoes) {
  const Vec2 free{1300, 800}, joystickSide{500, 300}, button{1800, 540};
  const TouchCase cases[] = {
      {"drag on the turning side",
       [&](Rig& r) {
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, free + Vec2{20, 0});
       },
       2},
      {"finger held still keeps the rate",
       [&](Rig& r) {
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, free + Vec2{20, 0});
         // Frames without a touch event must not reset the rate; it stays at 2 until the finger
         // moves again or leaves.
         r.w.Step(3);
       },
       2},
      {"drag on the joystick side",
       [&](Rig& r) {
         r.Touch(TE::Down, joystickSide);
         r.Touch(TE::Move, joystickSide + Vec2{20, 0});
       },
       0},
      {"drag over a button",
       [&](Rig& r) {
         r.Touch(TE::Down, button);
         r.Touch(TE::Move, button + Vec2{20, 0});
       },
       0},
      {"lifted",
       [&](Rig& r) {
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, free + Vec2{20, 0});
         // No extra frame follows here: the turn must be zero by the end of the frame that sees
         // the finger go.
         r.Touch(TE::Up, free + Vec2{20, 0});
       },
       0},
      {"cancelled",
       [&](Rig& r) {
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, free + Vec2{20, 0});
         r.Touch(TE::Cancel, free + Vec2{20, 0});
         r.w.Step();
       },
       0},
      {"lifted over a button",
       [&](Rig& r) {
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, button);
         // The release lands on the button. Ignoring touches over the HUD must not swallow it, or
         // the rig would go on turning with no finger down.
         r.Touch(TE::Up, button);
         r.w.Step();
       },
       0},
      {"lifted while paused",
       [&](Rig& r) {
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, free + Vec2{20, 0});
         // The finger leaves during a pause, and the rig must not resume the old turn afterwards.
         // The scale returns to 1 before the shared checks, which need a running rig.
         Time::SetTimeScale(0);
         r.Touch(TE::Up, free + Vec2{20, 0});
         r.w.Step();
         Time::SetTimeScale(1);
         r.w.Step();
       },
       0},
      {"joystick finger stays down after the turning finger left",
       [&](Rig& r) {
         // Finger 1 is down first and remains after finger 0 is lifted. It must not be taken for
         // the turning finger just because a touch is still present.
         r.Touch(TE::Down, joystickSide, 1);
         r.Touch(TE::Down, free);
         r.Touch(TE::Move, free + Vec2{20, 0});
         r.Touch(TE::Up, button);
         r.w.Step();
       },
       0},
  };
  for (const TouchCase& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(true);
    c.act(r);
    EXPECT_NEAR(r.rig->x, c.x, 1e-4f);
    // The look angle moves by x * turn speed per frame exactly while x holds.
    const float before = r.rig->m_LookAngle;
    r.w.Step();
    // An x of 2 gives 3 degrees in one frame; the cases with x at 0 must not move the angle at
    // all.
    EXPECT_NEAR(r.rig->m_LookAngle - before, c.x * 1.5f, 1e-3f);
  }
}

TEST(OrbitCameraTest, DesktopTurnsWhileTheMiddleOrRightButtonIsHeldNeverTheLeft) {
  for (int button : {0, 1, 2}) {
    SCOPED_TRACE(button);
    Rig r(false);
    // Gives the mouse a known position first, so that the move to 950 counts as 50 pixels and
    // yields 5.
    r.w.input.FeedMouseMove({900, 500});
    r.w.Step();
    r.w.input.FeedMouseButton(button, true);
    r.w.input.FeedMouseMove({950, 500});
    r.w.Step();
    EXPECT_NEAR(r.rig->x, button == 0 ? 0.0f : 5.0f, 1e-4f);
    r.w.input.FeedMouseButton(button, false);
    r.w.Step();
    // Exactly 0 in the frame of the release: the mouse turn has no run-out.
    EXPECT_EQ(r.rig->x, 0);
  }
}

TEST(OrbitCameraTest, TiltStaysWithinItsLimitsAndPauseFreezesTheRig) {
  Rig r(true);
  const Vec2 at{1300, 500};
  r.Touch(TE::Down, at);
  float y = 500;
  // The 40 moves add up to 1200 pixels, more than the screen is high, to push well past the limit.
  // The way back takes twice as many since it has to cross the whole range from -45 to 75.
  for (int i = 0; i < 40; ++i) r.Touch(TE::Move, {1300, y += 30});  // finger up: look up
  EXPECT_FLOAT_EQ(r.rig->m_TiltAngle, -45);
  for (int i = 0; i < 80; ++i) r.Touch(TE::Move, {1300, y -= 30});
  EXPECT_FLOAT_EQ(r.rig->m_TiltAngle, 75);

  // Leaves a sideways turn active, so that the pause has a motion to freeze.
  r.Touch(TE::Move, {1340, y});
  Time::SetTimeScale(0);
  const Quat before = r.w.Get("CameraRig").transform().rotation();
  r.w.Step(5);
  EXPECT_EQ(r.w.Get("CameraRig").transform().rotation(), before);
}

// Both objects carry the Player tag, and A is the one expected first. Switching A off must make
// the rig look for a player again instead of staying with the inactive one.
TEST(OrbitCameraTest, FollowsThePlayerAndFindsAnotherWhenItIsSwitchedOff) {
  PlayerWorld w;
  ASSERT_TRUE(w.Load(RigYaml("        m_MoveSpeed: 5\n") +
                     "  - {name: A, tag: Player, position: [3, 0, 0]}\n"
                     "  - {name: B, tag: Player, position: [-3, 0, 5]}\n"));
  auto& rig = w.Get<OrbitCamera>("CameraRig");
  w.Step(200);
  EXPECT_EQ(rig.Target().get(), &w.Get("A"));
  EXPECT_NEAR(glm::distance(w.Get("CameraRig").transform().position(), Vec3{3, 0, 0}), 0, 0.01f);
  // With no wall around, the camera keeps its 4 m behind the pivot during the move.
  EXPECT_NEAR(w.Get("CameraRig/Pivot/Main Camera").transform().localPosition().z, -4, 0.01f);
  w.Get("A").SetActive(false);
  w.Step(200);
  EXPECT_EQ(rig.Target().get(), &w.Get("B"));
  EXPECT_NEAR(glm::distance(w.Get("CameraRig").transform().position(), Vec3{-3, 0, 5}), 0, 0.01f);
}

}  // namespace
}  // namespace sd::game::test

namespace sd::game::test {
namespace {

// The player takes over the heading alone.
TEST(OrbitCameraTest, PlayerLockTurnsThePlayerToTheRigsHeadingOnly) {
  Rig r(true,
        "        PlayerLock: true\n        PlayerLockSpeed: 5\n        xRotationAnglePivot: 25\n");
  // Sets the heading directly, with no touch input involved.
  r.rig->m_LookAngle = 30;
  r.w.Step(200);
  const Quat q = r.w.Get("Teacher").transform().rotation();
  // She is turned a little at a time over many steps, where an error in length could build up.
  EXPECT_NEAR(glm::length(q), 1, 1e-5f) << "a unit rotation";
  const Vec3 forward = q * math::kForward;
  // A pitch of 25 degrees leaking in would show here as about 0.42.
  EXPECT_NEAR(forward.y, 0, 1e-4f) << "upright: the rig's pitch is not hers";
  // The signed angle also catches a turn of 30 degrees the wrong way.
  EXPECT_NEAR(math::SignedAngle(math::kForward, forward, math::kUp), 30, 0.1f);
}

}  // namespace
}  // namespace sd::game::test
