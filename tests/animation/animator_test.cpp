/*
 * Checks the Animator, AnimatorController and Animation components by driving a small world frame
 * by frame. The state tests build a controller from YAML, change parameters, call Step and compare
 * the state name, clip time or transform; one test loads a real asset instead. The arithmetic
 * rests on steps of 0.1 s, and the frame that enters a state leaves its clip time at 0. A
 * parameter set before a step already counts in that step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/animation/world.h"

namespace sd::test {
namespace {

using ::testing::HasSubstr;

// Four states: a loop pair driven by a float, a one-shot entered on a trigger and a bool
// together, and an any-state target selected by an integer.
const char* const kMachine = R"(
parameters:
  Go: trigger
  Flag: bool
  Level: int
  Speed: float
  Ready: {type: bool, default: true}
states:
  - {name: Idle, length: 1}
  - {name: Walk, length: 1, velocity: [0, 0, 2], velocityScale: Speed}
  - {name: Jump, length: 0.5, loop: false}
  - {name: Special, length: 1}
transitions:
  - {from: any, to: Special, when: "Level == 3"}
  - {from: Idle, to: Walk, when: "Speed > 0.5"}
  - {from: Walk, to: Idle, when: "Speed < 0.1"}
  - {from: Idle, to: Jump, when: [Go, Flag]}
  - {from: Jump, to: Idle, exitTime: 1}
  - {from: Special, to: Idle, when: "Level != 3"}
)";

struct Fixture {
  // Members initialise in declaration order: the world must exist before the object, and the
  // object before its animator.
  AnimWorld w;
  SceneObject& object = w.engine.CreateObject("Character");
  Animator& animator = object.AddComponent<Animator>();
  // Uses up the first frame, so tests start in Idle with the parameters at their defaults.
  Fixture() {
    animator.SetController(Controller(kMachine));
    w.Step();  // frame 0
  }
  std::string State() const { return std::string(animator.currentStateName()); }
};

// Each row: parameter changes made before successive frames, and the state after each frame.
struct TransitionCase {
  const char* name;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of raw
  // bytes.
  friend void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::pair<std::function<void(Animator&)>, const char*>> frames;
};

class Transitions : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(Transitions, StateAfterEachFrame) {
  Fixture f;
  const TransitionCase& c = GetParam();
  // The change goes in before the step, so each expected state is the one reached in that same
  // frame.
  for (size_t i = 0; i < c.frames.size(); ++i) {
    c.frames[i].first(f.animator);
    f.w.Step();
    EXPECT_EQ(f.State(), c.frames[i].second) << c.name << ", frame " << i;
  }
}

const auto kNothing = [](Animator&) {};

// Speed has a gap between its thresholds: Walk is entered above 0.5 and left below 0.1, so the
// first case drops to 0.05 to get back to Idle. In the waiting case Go stays set over two frames
// until Flag joins it.
INSTANTIATE_TEST_SUITE_P(
    Animator, Transitions,
    ::testing::Values(TransitionCase{"float above the threshold",
                                     {{[](Animator& a) { a.SetFloat("Speed", 0.6f); }, "Walk"},
                                      {[](Animator& a) { a.SetFloat("Speed", 0.05f); }, "Idle"}}},
                      TransitionCase{"float at the threshold is not above it",
                                     {{[](Animator& a) { a.SetFloat("Speed", 0.5f); }, "Idle"}}},
                      TransitionCase{"a trigger waits until the rest of its transition holds",
                                     {{[](Animator& a) { a.SetTrigger("Go"); }, "Idle"},
                                      {kNothing, "Idle"},
                                      {[](Animator& a) { a.SetBool("Flag", true); }, "Jump"}}},
                      TransitionCase{"a used trigger is consumed",
                                     {{[](Animator& a) {
                                         // Jump is entered at clip time 0 and the next four frames
                                         // bring it to 0.4 s; the fifth reaches 0.5 s and leaves.
                                         // Flag stays true afterwards, so the final Idle shows
                                         // that Go was used up.
                                         a.SetBool("Flag", true);
                                         a.SetTrigger("Go");
                                       },
                                       "Jump"},
                                      {kNothing, "Jump"},
                                      {kNothing, "Jump"},
                                      {kNothing, "Jump"},
                                      {kNothing, "Jump"},
                                      {kNothing, "Idle"},  // exit time 1 of a 0.5 s clip
                                      {kNothing, "Idle"}}},
                      TransitionCase{"a reset trigger fires nothing",
                                     {{[](Animator& a) {
                                         // Flag is set so that the trigger is the one condition
                                         // missing; without it, Idle would prove nothing about the
                                         // reset.
                                         a.SetTrigger("Go");
                                         a.ResetTrigger("Go");
                                         a.SetBool("Flag", true);
                                       },
                                       "Idle"}}},
                      TransitionCase{"any state, by an integer",
                                     {{[](Animator& a) { a.SetFloat("Speed", 1); }, "Walk"},
                                      {[](Animator& a) { a.SetInteger("Level", 3); }, "Special"},
                                      {kNothing, "Special"},
                                      // One transition per frame: back to Idle, then on to Walk.
                                      {[](Animator& a) { a.SetInteger("Level", 2); }, "Idle"},
                                      {kNothing, "Walk"}}}),
    [](const auto& row) {
      // GoogleTest wants letters, digits and underscores in these names, and no duplicates, so
      // "any state, by an integer" becomes any_state__by_an_integer.
      std::string n = row.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(Animator, AnyStateTransitionDoesNotRestartItsOwnTarget) {
  Fixture f;
  f.animator.SetInteger("Level", 3);
  // Level stays 3, so the any-state condition holds on each of these frames. The first enters
  // Special at 0 and the next two add 0.1 each, giving 0.2; a restart would bring the time back to
  // 0.
  f.w.Step(3);
  ASSERT_EQ(f.State(), "Special");
  EXPECT_NEAR(f.animator.GetCurrentAnimatorStateInfo().normalizedTime, 0.2f, 1e-5f);
}

TEST(Animator, ExitTimeOnALoopWaitsForTheNextPassOfThatPoint) {
  AnimWorld w;
  Animator& a = w.engine.CreateObject("A").AddComponent<Animator>();
  a.SetController(Controller(R"(
parameters: {Leave: bool}
states: [{name: Loop, length: 1}, {name: Out, length: 1}]
transitions: [{from: Loop, to: Out, when: Leave, exitTime: 0.5}]
)"));
  w.Step();
  w.Step(12);  // normalised time 1.2
  // Point 0.5 of the first pass is already behind at 1.2, so the transition has to wait for 1.5,
  // the same point one pass later.
  a.SetBool("Leave", true);
  w.Step(2);  // 1.4: not yet
  EXPECT_EQ(a.currentStateName(), "Loop");
  w.Step(1);  // 1.5
  EXPECT_EQ(a.currentStateName(), "Out");
}

TEST(Animator, CrossFadeKeepsTheSourceStateUntilItEnds) {
  AnimWorld w;
  Animator& a = w.engine.CreateObject("A").AddComponent<Animator>();
  a.SetController(Controller(R"(
parameters: {Go: trigger}
states: [{name: A, length: 1}, {name: B, length: 2}]
transitions: [{from: A, to: B, when: Go, duration: 0.25}]
)"));
  w.Step();
  a.SetTrigger("Go");
  w.Step();
  // During the fade the source stays the current state and the target shows up as the next one, so
  // code reading currentStateName sees A until the fade is over.
  EXPECT_TRUE(a.IsInTransition());
  EXPECT_EQ(a.currentStateName(), "A");
  EXPECT_EQ(a.GetNextAnimatorStateInfo().name, "B");
  w.Step(3);  // 0.3 s into the fade of 0.25 s
  EXPECT_FALSE(a.IsInTransition());
  EXPECT_EQ(a.currentStateName(), "B");
  // B ran for the 0.3 s since the fade began: 0.3 / 2.
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo().normalizedTime, 0.15f, 1e-5f);
}

TEST(Animator, DampedFloatApproachesItsTargetWithoutOvershoot) {
  Fixture f;
  const float dt = 1.f / 60;
  float last = 0;
  for (int i = 0; i < 120; ++i) {
    // Damping happens inside the call, using the step it is given, so the loop needs no world
    // step. The 120 calls cover 2 s, twenty damping times, which is why the value ends close to 1.
    f.animator.SetFloat("Speed", 1, 0.1f, dt);
    const float v = f.animator.GetFloat("Speed");
    ASSERT_GE(v, last) << "step " << i;
    ASSERT_LE(v, 1.f) << "step " << i;
    if (i == 5) {  // after one damping time: well on its way, not there
      EXPECT_GT(v, 0.2f);
      EXPECT_LT(v, 0.8f);
    }
    last = v;
  }
  EXPECT_GT(last, 0.999f);
  // A zero step leaves it alone; no damping time sets it at once.
  f.animator.SetFloat("Speed", -1, 0.1f, 0);
  EXPECT_EQ(f.animator.GetFloat("Speed"), last);
  f.animator.SetFloat("Speed", -1, 0, dt);
  EXPECT_EQ(f.animator.GetFloat("Speed"), -1);
}

// Records the root motion it is handed instead of letting the engine apply it.
struct MotionHandler : Component {
  int calls = 0;
  Vec3 total{0, 0, 0};
  // Adds up the movement of each frame, so the total can be compared with the distance walked.
  void OnAnimatorMove() {
    ++calls;
    total += GetComponent<Animator>().deltaPosition();
  }
};

TEST(Animator, RootMotionGoesToTheHandlerOrTheTransform) {
  struct Case {
    const char* name;
    bool handler, handlerEnabled, applyRootMotion;
    bool expectMoved, expectHandled;
  };
  // In the third row the handler takes the motion though applyRootMotion is off; in the fourth it
  // is present but disabled, so the flag decides as if there were no handler.
  const Case cases[] = {
      {"no handler, root motion on", false, false, true, true, false},
      {"no handler, root motion off", false, false, false, false, false},
      {"handler takes it, even with root motion off", true, true, false, false, true},
      {"a disabled handler leaves it to the engine", true, false, true, true, false},
  };
  for (const Case& c : cases) {
    AnimWorld w;
    SceneObject& o = w.engine.CreateObject("Walker");
    // Walk moves along the object's own Z, which this turn points at world +X, so the distance is
    // checked on x while z must stay 0.
    o.transform().SetRotation(math::Euler(0, 90, 0));  // facing +X
    Animator& a = o.AddComponent<Animator>();
    a.SetController(Controller(kMachine));
    a.applyRootMotion = c.applyRootMotion;
    MotionHandler* h = nullptr;
    if (c.handler) {
      h = &o.AddComponent<MotionHandler>();
      h->SetEnabled(c.handlerEnabled);
    }
    w.Step();
    a.SetFloat("Speed", 1);
    w.Step(6);  // 0.6 s at 2 m/s: the frame that enters Walk moves already
    const Vec3 p = o.transform().position();
    if (c.expectMoved) {
      EXPECT_NEAR(p.x, 1.2f, 1e-4f) << c.name;
      EXPECT_NEAR(p.z, 0.0f, 1e-4f) << c.name;
    } else {
      EXPECT_EQ(p, Vec3(0, 0, 0)) << c.name;
    }
    if (h) {
      EXPECT_EQ(h->calls > 0, c.expectHandled) << c.name;
      if (c.expectHandled) {
        EXPECT_NEAR(h->total.x, 1.2f, 1e-4f) << c.name;
      }
    }
  }
}

TEST(Animator, PlaybackSpeedScalesTimeAndMotionAndZeroFreezesThem) {
  Fixture f;
  f.animator.SetFloat("Speed", 1);
  f.w.Step();
  // Taken as a baseline because Walk is already running: two frames at half speed add 2 x 0.1 x
  // 0.5 = 0.1 of the 1 s clip.
  const float t0 = f.animator.GetCurrentAnimatorStateInfo().normalizedTime;
  f.animator.speed = 0.5f;
  f.w.Step(2);
  EXPECT_NEAR(f.animator.GetCurrentAnimatorStateInfo().normalizedTime - t0, 0.1f, 1e-5f);
  EXPECT_NEAR(f.animator.deltaPosition().z, 0.1f, 1e-5f);  // 2 m/s x 0.5 x 0.1 s
  f.animator.speed = 0;
  const Vec3 p = f.object.transform().position();
  f.w.Step(3);
  EXPECT_EQ(f.object.transform().position(), p);
}

TEST(Animator, ReplacingTheControllerResetsAsAFreshOneWould) {
  Fixture f;
  const AnimatorControllerRef saved = f.animator.runtimeAnimatorController();
  // Ready defaults to true and Speed to 0. Both are moved off their defaults here, or the checks
  // after the swap could not show a reset.
  f.animator.SetBool("Ready", false);
  f.animator.SetFloat("Speed", 1);
  f.w.Step();
  ASSERT_EQ(f.State(), "Walk");

  f.animator.SetController(nullptr);
  f.w.Step();
  EXPECT_EQ(f.State(), "");
  EXPECT_FALSE(f.animator.GetBool("Ready"));
  EXPECT_EQ(f.animator.deltaPosition(), Vec3(0, 0, 0));
  f.animator.SetFloat("Speed", 1);  // ignored without a controller

  f.animator.SetController(saved);
  // No step in between: assigning the controller resets state, parameters and clip time at once.
  // The zero Speed below also shows that the value set without a controller was not kept.
  EXPECT_EQ(f.State(), "Idle");
  EXPECT_TRUE(f.animator.GetBool("Ready"));  // its default
  EXPECT_EQ(f.animator.GetFloat("Speed"), 0);
  EXPECT_EQ(f.animator.GetCurrentAnimatorStateInfo().normalizedTime, 0);
}

TEST(Animator, SwitchingTheObjectOffAndOnStartsAfreshUnlessKept) {
  for (bool keep : {false, true}) {
    Fixture f;
    f.animator.keepAnimatorStateOnDisable = keep;
    f.animator.SetInteger("Level", 3);
    // Enters Special, so the two outcomes can be told apart: kept means Special with Level 3,
    // reset means Idle with Level 0.
    f.w.Step();
    f.object.SetActive(false);
    f.object.SetActive(true);
    EXPECT_EQ(f.animator.GetInteger("Level"), keep ? 3 : 0) << keep;
    EXPECT_EQ(f.State(), keep ? "Special" : "Idle") << keep;
  }
}

TEST(Animator, PlayJumpsToAStateAndUnknownNamesWarnOnce) {
  CaptureSink log;
  Fixture f;
  // Takes effect without a step; the third argument is the starting point in normalised time.
  f.animator.Play("Special", 0, 0.25f);
  EXPECT_EQ(f.State(), "Special");
  EXPECT_EQ(f.animator.GetCurrentAnimatorStateInfo().normalizedTime, 0.25f);
  f.animator.Play("Nowhere");
  // Set twice on purpose: the count of 1 below shows that a repeated name is reported once.
  f.animator.SetBool("Missing", true);
  f.animator.SetBool("Missing", true);
  f.animator.SetFloat("Flag", 1);  // a bool, not a float
  EXPECT_EQ(f.State(), "Special");
  EXPECT_EQ(log.Count("Animator on 'Character': no parameter 'Missing'"), 1u);
  EXPECT_TRUE(log.Contains("Animator on 'Character': no state 'Nowhere'"));
  EXPECT_TRUE(log.Contains("Animator on 'Character': parameter of another type 'Flag'"));
  EXPECT_FALSE(f.animator.GetBool("Flag"));
}

TEST(AnimatorController, ProblemsNameTheirLineAndStopTheLoad) {
  struct Case {
    const char* yaml;
    const char* message;
  };
  // The 1e39 row is a number too large for a float, whose maximum is about 3.4e38. The misspelt
  // 'lenght' is intended: it shows that an unknown key is an error and is not skipped.
  const Case cases[] = {
      {"states: [{name: A}]\ntransitions: [{from: A, to: B, exitTime: 1}]", "unknown state 'B'"},
      {"parameters: {X: float}\nstates: [{name: A}]\ntransitions:\n  - {from: A, to: A, when: "
       "\"X == 1\"}",
       "a float parameter compares with > or < only"},
      {"parameters: {G: trigger}\nstates: [{name: A}]\ntransitions: [{from: A, to: A, when: "
       "\"!G\"}]",
       "a trigger cannot be tested for being unset"},
      {"parameters: {X: float}\nstates: [{name: A}]\ntransitions:\n  - {from: A, to: A, when: "
       "\"X > nan\"}",
       "expected a number after the comparison in 'X > nan'"},
      {"parameters: {X: float}\nstates: [{name: A}]\ntransitions:\n  - {from: A, to: A, when: "
       "\"X < 1e39\"}",
       "expected a number after the comparison in 'X < 1e39'"},
      {"states: [{name: A, length: .nan}]", "expected seconds"},
      {"states: [{name: A}]\ntransitions: [{from: A, to: A}]", "needs conditions"},
      {"states: [{name: A}]\ntransitions: [{from: A, to: A, when: Nope}]",
       "unknown parameter 'Nope'"},
      {"parameters: {X: double}\nstates: [{name: A}]", "parameter type is one of"},
      {"states: [{name: A, lenght: 1}]", "unknown state key 'lenght'"},
      {"parameters: {}", "a controller needs a list of states"},
  };
  for (const Case& c : cases) {
    CaptureSink log;
    EXPECT_EQ(AnimatorController::FromYaml(c.yaml, "bad.yaml"), nullptr) << c.yaml;
    // Exactly one error: the load ends at the first problem without adding follow-up messages.
    ASSERT_EQ(log.Errors().size(), 1u) << c.yaml;
    EXPECT_THAT(log.Errors()[0], HasSubstr(c.message)) << c.yaml;
    // MatchesRegex has to match the whole string, hence the .* at both ends; the middle asks for
    // file name, line and column.
    EXPECT_THAT(log.Errors()[0], ::testing::MatchesRegex(".*bad\\.yaml:[0-9]+:[0-9]+: .*"));
  }
}

TEST(AnimatorController, TheTeacherAssetHasWhatThePlayerMotorNeeds) {
  Assets::UnloadAll();
  auto c = Assets::Load<AnimatorController>("animators/teacher.yaml");
  ASSERT_NE(c, nullptr);
  using PT = AnimatorControllerParameterType;
  const std::pair<const char*, PT> params[] = {
      {"Forward", PT::Float},      {"Turn", PT::Float},     {"Crouch", PT::Bool},
      {"OnGround", PT::Bool},      {"Jump", PT::Float},     {"JumpLeg", PT::Float},
      {"Action", PT::Bool},        {"ActionType", PT::Int}, {"UseObject", PT::Trigger},
      {"PickObjects", PT::Trigger}};
  for (auto [name, type] : params) {
    const int i = c->FindParameter(name);
    // A negative index means not found. ASSERT stops the test here because the next line converts
    // the index to size_t.
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(c->parameters[size_t(i)].type, type) << name;
  }
  EXPECT_GE(c->FindState("Grounded"), 0);
  EXPECT_GE(c->FindState("GroundedRun"), 0);
  EXPECT_EQ(Assets::Load<AnimatorController>("animators/teacher.yaml"), c);  // cached

  // Forward and Turn move and turn it.
  AnimWorld w;
  SceneObject& o = w.engine.CreateObject("Teacher");
  Animator& a = o.AddComponent<Animator>();
  a.SetController(c);
  w.Step();
  a.SetFloat("Forward", 0.5f);
  a.SetFloat("Turn", 1);
  // Ten frames are one second. The bounds below are loose: they ask that it moves and turns, not
  // for exact speeds.
  w.Step(10);
  EXPECT_GT(math::Magnitude(o.transform().position()), 0.5f);
  EXPECT_GT(math::Angle(o.transform().rotation(), math::kIdentity), 45.f);
  EXPECT_EQ(a.currentStateName(), "GroundedWalk");
  // Standing is its own pose, not the walk frozen mid-stride, and stays where it is.
  a.SetFloat("Forward", 0);
  a.SetFloat("Turn", 0);
  // Gives the change to Grounded a second to finish before the position is taken as the reference.
  w.Step(10);
  EXPECT_EQ(a.currentStateName(), "Grounded");
  ASSERT_TRUE(a.GetCurrentAnimatorStateInfo().loop);
  const Vec3 stood = o.transform().position();
  w.Step(10);
  EXPECT_LT(math::Magnitude(o.transform().position() - stood), 1e-4f);

  // Each chore a task names has its state, left again when the task lets go; an action wins.
  for (const char* chore : {"MakingBed", "Brushing", "Eating", "Typing", "Sweeping"}) {
    SCOPED_TRACE(chore);
    a.SetBool(chore, true);
    w.Step(5);
    EXPECT_EQ(a.currentStateName(), chore);
    // ActionType picks the action and Action starts it; here 4 leads to Happy. The chore's bool
    // stays true meanwhile, so clearing Action brings the chore back, and clearing the chore
    // returns to Grounded for the next pass.
    a.SetInteger("ActionType", 4);
    a.SetBool("Action", true);
    w.Step(5);
    EXPECT_EQ(a.currentStateName(), "Happy");
    a.SetBool("Action", false);
    w.Step(5);
    EXPECT_EQ(a.currentStateName(), chore) << "back to the chore after the action";
    a.SetBool(chore, false);
    w.Step(5);
    EXPECT_EQ(a.currentStateName(), "Grounded");
  }
}

TEST(Animation, PlaysAClipForItsLengthOrUntilStopped) {
  CaptureSink log;
  AnimWorld w;
  SceneObject& fan = w.engine.CreateObject("Fan");
  Animation& anim = fan.AddComponent<Animation>();
  anim.playAutomatically = false;
  // Each clip gives its name, length in seconds, whether it loops, and its turn in degrees per
  // second.
  anim.clips = {{"Wave", 0.5f, false, {0, 0, 0}}, {"CeilingFanRotate", 1, true, {0, 90, 0}}};
  w.Step();
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_TRUE(anim.Play("Wave"));
  // Four frames make 0.4 s of a 0.5 s clip, so it still plays; the fifth ends it.
  w.Step(4);
  EXPECT_TRUE(anim.IsPlaying("Wave"));
  w.Step(1);
  EXPECT_FALSE(anim.isPlaying());

  EXPECT_TRUE(anim.Play("CeilingFanRotate"));
  // Twice the clip's length: the turn carries on across the loop point to 2 x 90 = 180 and does
  // not start again from the first angle.
  w.Step(20);  // 2 s at 90 degrees per second
  EXPECT_TRUE(anim.isPlaying());
  EXPECT_NEAR(math::Angle(fan.transform().rotation(), math::kIdentity), 180.f, 0.05f);
  anim.Stop();
  EXPECT_FALSE(anim.isPlaying());

  EXPECT_FALSE(anim.Play("Nope"));
  EXPECT_TRUE(log.Contains("Animation on 'Fan': no clip 'Nope'"));
}

}  // namespace
}  // namespace sd::test
