/*
 * Plays tapping chores from start to completion on a scene with two tasks that share one manager,
 * one bar and one tap button. Starting a task shows the bar and button, takes the focus and turns
 * on the actor's chore bool; taps then fill the bar, and shortly after it is full the task's own
 * completion list fires. Because so much is shared, several tests start a second task or remove
 * the first midway and check that no speed, bool or completion is left behind. Times are counted
 * in frames at 60 a second.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tests/game/tasks/tasks_world.h"

namespace sd::game::test {
namespace {

// Two chores on the one bar (0..3): A sweeping on the teacher, B typing on the student; each
// completion list hits its probe.
const char* kTasks = R"(  - name: Tasks
    components:
      - type: AnimationTaskManager
        TaskSlider: {ref: UI/Bar}
  - name: UI
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - name: Bar
        components: [{type: RectTransform}, {type: Slider, maxValue: 3}]
      - name: Tap
        active: false
        components:
          - {type: RectTransform, sizeDelta: [200, 200]}
          - {type: Image, sprite: pictures/a.png}
          - type: Button
  - name: Teacher
    components: [{type: Animator}]
  - name: Student
    components: [{type: Animator}]
  - name: Chore A
    components:
      - type: AnimationTask
        TapButton: {ref: UI/Tap}
        Actor: {ref: Teacher}
        ActorPosition: {ref: Teacher}
        ActorParameter: Sweeping
        OnTaskComplete: [{target: Probes/A, call: Probe.Hit}]
  - name: Chore B
    components:
      - type: AnimationTask
        TapButton: {ref: UI/Tap}
        Actor: {ref: Student}
        ActorPosition: {ref: Student}
        ActorParameter: Typing
        OnTaskComplete: [{target: Probes/B, call: Probe.Hit}]
)";

// An animator with the chore's bool (these tests run no animation system: the bool is what the
// task drives).
std::shared_ptr<AnimatorController> ChoreController(const char* chore) {
  // Doubled braces are literal braces to fmt, so "Sweeping" gives "parameters: {Sweeping: bool}".
  return AnimatorController::FromYaml(
      fmt::format("parameters: {{{}: bool}}\nstates: [{{name: Stand}}]\n", chore),
      "animators/chore.yaml");
}

class TapTaskTest : public TaskTest {
 protected:
  // The scene gives its animators no controller. They must get one before a task starts, or the
  // chore's bool is reported as an unknown parameter.
  void SetUp() override {
    Load(kTasks);
    world().Get<Animator>("Teacher").SetController(ChoreController("Sweeping"));
    world().Get<Animator>("Student").SetController(ChoreController("Typing"));
  }
  bool doing(const char* actor, const char* chore) {
    return world().Get<Animator>(actor).GetBool(chore);
  }
  AnimationTaskManager& manager() { return world().Get<AnimationTaskManager>("Tasks"); }
  AnimationTask& task(const char* name) {
    return world().Get<AnimationTask>(std::string("Chore ") + name);
  }
  Slider& bar() { return world().Get<Slider>("UI/Bar"); }
  float speed(const char* actor) { return world().Get<Animator>(actor).speed; }
  // Runs the button's listeners directly, with no pointer or hit test involved.
  void Press() { world().Get<Button>("UI/Tap").onClick.Invoke(); }
  // Taps once per `every` seconds until the bar is full; the frames it took.
  int TapUntilFull(double every = 0.2) {
    // With the default 0.2 s this is a tap about every 12 frames. `every` must last at least one
    // frame, because the loop takes a remainder by the stride.
    const int stride = int(every / sd::test::TestWorld::kDt);
    int frames = 0;
    // The limit of 2000 frames, about 33 s, ends the loop if the bar never fills.
    while (!math::Approximately(bar().value(), bar().maxValue()) && frames < 2000) {
      if (frames % stride == 0) Press();
      world().Step();
      ++frames;
    }
    return frames;
  }
};

TEST_F(TapTaskTest, TheActorSlowsDownEveryIntervalFromTheStartWhateverTheTaps) {
  task("A").StartTask();
  EXPECT_TRUE(Active("UI/Bar"));
  EXPECT_TRUE(Active("UI/Tap"));
  EXPECT_TRUE(focused());
  // Ticks at 0.3, 0.6 and 0.9 s; a tap between them restores normal speed until the next one.
  int elapsed = 0;
  // Rounds the absolute time to a frame and steps only the difference, so rounding errors do not
  // add up. Times 0.25, 0.35 and 0.55 become frames 15, 21 and 33, which are steps of 15, 6 and
  // 12.
  auto stepTo = [&](double t) {
    const int frame = int(t * 60 + 0.5);
    world().Step(frame - elapsed);
    elapsed = frame;
  };
  for (double tick : {0.3, 0.6, 0.9}) {
    SCOPED_TRACE(tick);
    stepTo(tick - 0.05);
    EXPECT_EQ(speed("Teacher"), tick == 0.3 ? 1.0f : 0.05f) << "before the tick";
    // The tap restores the speed at once but does not restart the interval. After a tap at 0.25 s
    // the next slow-down still comes at 0.3 s; a restarted interval would put it at 0.55 s and
    // fail the check at 0.35 s.
    Press();
    EXPECT_EQ(speed("Teacher"), 1.0f);
    stepTo(tick + 0.05);
    EXPECT_EQ(speed("Teacher"), 0.05f) << "after the tick";
  }
}

TEST_F(TapTaskTest, AFullBarReleasesTheCameraAtOnceAndCompletesATenthOfASecondLater) {
  task("A").StartTask();
  EXPECT_EQ(task("A").TapProgress, 3.0f);
  Press();  // one default tap fills the 0..3 bar, one unit per second
  const int frames = StepUntil([&] { return !focused(); });
  // Three units at one unit per second take 3 s, or 180 frames.
  EXPECT_NEAR(frames, 180, 2);
  EXPECT_NEAR(bar().value(), 3, 1e-5);
  EXPECT_EQ(Hits("A"), 0);
  EXPECT_FALSE(manager().performing);
  // Five frames are 0.083 s, still inside the 0.1 s wait. The three after them bring it to 0.133
  // s, past its end.
  world().Step(5);
  EXPECT_EQ(Hits("A"), 0);
  world().Step(3);
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_FALSE(Active("UI/Bar"));
  EXPECT_FALSE(Active("UI/Tap"));
  world().Step(2);
  EXPECT_EQ(speed("Teacher"), 1.0f);
  // Two more seconds show that a bar left full does not complete the task again.
  world().Step(120);
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_EQ(Hits("B"), 0);
}

TEST_F(TapTaskTest, WithoutTapsTheBarNeverMoves) {
  task("A").StartTask();
  // Longer than the 3 s in which a single tap would have filled the bar.
  StepSeconds(5);
  EXPECT_EQ(bar().value(), 0);
  EXPECT_EQ(manager().progress, 0);
  EXPECT_EQ(Hits("A"), 0);
  EXPECT_TRUE(focused());
}

TEST_F(TapTaskTest, ASecondTaskStartsOnAnEmptyBarAndCompletesOnItsOwnList) {
  task("A").StartTask();
  TapUntilFull();
  world().Step(10);
  ASSERT_EQ(Hits("A"), 1);

  task("B").StartTask();
  // Read without a step in between, so StartTask itself must empty the bar.
  EXPECT_EQ(bar().value(), 0);
  EXPECT_TRUE(Active("UI/Bar"));
  TapUntilFull();
  world().Step(10);
  EXPECT_EQ(Hits("B"), 1);
  EXPECT_EQ(Hits("A"), 1);  // the first task's completion was detached
  EXPECT_FALSE(Active("UI/Tap"));
}

TEST_F(TapTaskTest, TapsPastTheTopEndTheTaskAndTapsDuringTheWaitAreIgnored) {
  task("A").TapProgress = 10;  // far above the bar's maximum of 3
  task("A").StartTask();
  Press();
  // The limit tells the two outcomes apart: stopping at the bar's top takes about 180 frames,
  // while running on to 10 would take 600.
  StepUntil([&] { return !focused(); }, 400);
  ASSERT_FALSE(focused());
  Press();  // during the 0.1 s wait: must not start a bar animation into the next task
  world().Step(10);
  ASSERT_EQ(Hits("A"), 1);

  task("B").StartTask();
  // The second task gets no taps, so any movement of the bar would come from the tap made during
  // the first task's wait.
  StepSeconds(2);
  EXPECT_EQ(bar().value(), 0);
  EXPECT_EQ(Hits("B"), 0);
}

TEST_F(TapTaskTest, StartingAnotherTaskGivesTheFirstActorItsSpeedBack) {
  task("A").StartTask();
  // Past the first tick at 0.3 s, so the teacher is slowed when the second task takes over.
  StepSeconds(0.4);
  ASSERT_EQ(speed("Teacher"), 0.05f);
  task("B").StartTask();
  EXPECT_EQ(speed("Teacher"), 1.0f);
  StepSeconds(0.4);
  EXPECT_EQ(speed("Student"), 0.05f);
}

TEST_F(TapTaskTest, TheActorDoesTheChoreFromTheStartUntilTheBarIsFull) {
  ASSERT_FALSE(doing("Teacher", "Sweeping"));
  task("A").StartTask();
  EXPECT_TRUE(doing("Teacher", "Sweeping"));
  TapUntilFull();
  // The bar is full here but the 0.1 s wait is still running.
  EXPECT_TRUE(doing("Teacher", "Sweeping")) << "still sweeping until the completion";
  world().Step(10);
  ASSERT_EQ(Hits("A"), 1);
  EXPECT_FALSE(doing("Teacher", "Sweeping"));
  EXPECT_EQ(Errors(), "");
}

TEST_F(TapTaskTest, AnotherTaskStartingEndsTheFirstChore) {
  task("A").StartTask();
  world().Step();
  task("B").StartTask();
  EXPECT_FALSE(doing("Teacher", "Sweeping"));
  EXPECT_TRUE(doing("Student", "Typing"));
}

TEST_F(TapTaskTest, ATaskSwitchedOffMidwayReleasesTheCameraAndTheActorAtFullSpeed) {
  task("A").StartTask();
  // Leaves a bar animation under way when the task is switched off, so that it has to be stopped
  // too.
  Press();
  StepSeconds(0.4);
  ASSERT_EQ(speed("Teacher"), 0.05f);
  world().Get("Chore A").SetActive(false);  // before its bar is full
  EXPECT_FALSE(doing("Teacher", "Sweeping"));
  EXPECT_EQ(speed("Teacher"), 1.0f);
  EXPECT_FALSE(focused());
  EXPECT_FALSE(Active("UI/Bar"));
  EXPECT_FALSE(Active("UI/Tap"));
  // Outlasts both the 3 s fill and many slow-down intervals, so anything still running would show
  // up.
  StepSeconds(4);
  EXPECT_EQ(speed("Teacher"), 1.0f) << "no slow-down ticks after the task";
  EXPECT_EQ(Hits("A"), 0);

  // A task that is not the current one leaves the running task alone when switched off.
  task("B").StartTask();
  world().Get("Chore A").SetActive(true);
  world().Get("Chore A").SetActive(false);
  // Long enough for the second task's own tick at 0.3 s, which proves that its timer survived.
  StepSeconds(0.4);
  EXPECT_TRUE(doing("Student", "Typing"));
  EXPECT_EQ(speed("Student"), 0.05f);
  EXPECT_TRUE(Active("UI/Tap"));
}

TEST_F(TapTaskTest, AChoreTheActorCannotShowIsAnErrorAndTheTaskStillRuns) {
  // The teacher's controller declares only Sweeping.
  task("A").ActorParameter = "Juggling";
  task("A").StartTask();
  world().Step();
  EXPECT_THAT(Errors(), ::testing::HasSubstr("has no animator parameter 'Juggling'"));
  TapUntilFull();
  world().Step(10);
  EXPECT_EQ(Hits("A"), 1);
}

TEST_F(TapTaskTest, ADestroyedTaskLeavesTheManagerWithNothingToFire) {
  task("A").StartTask();
  Press();
  world().engine().Destroy(&world().Get("Chore A"));
  world().Step();
  EXPECT_EQ(manager().OnTaskComplete(), nullptr);
  // The tap's fill would have ended after 3 s, so a completion that was still attached would have
  // fired by now.
  StepSeconds(4);
  EXPECT_EQ(Hits("A"), 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(TapTaskTest, TheSpriteIndexPicksTheButtonPicture) {
  // The UI manager has three pictures: Car (3) is past the end and keeps the current one.
  const struct {
    ButtonSpriteType sprite;
    const char* shown;
    bool error;
  } cases[] = {{ButtonSpriteType::None, "pictures/a.png", false},
               {ButtonSpriteType::Hand, "pictures/hand.png", false},
               {ButtonSpriteType::Door, "pictures/door.png", false},
               {ButtonSpriteType::Car, "pictures/a.png", true}};
  Image& image = world().Get<Image>("UI/Tap");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    // Put back before each case, so that the Car case can show a picture being kept and not one
    // left by the case before.
    image.sprite = reflect::AssetPath{"pictures/a.png"};
    world().log().Clear();
    task("A").Sprite = c.sprite;
    task("A").StartTask();
    EXPECT_EQ(image.sprite.path, c.shown);
    EXPECT_EQ(!world().log().Errors().empty(), c.error);
  }
}

// Needs a world of its own, because the fixture's scene has a slider wired to the manager.
TEST(TapTaskManager, WithoutASliderItSaysSo) {
  sd::test::TestWorld w(RegisterTaskTestTypes);
  ASSERT_TRUE(w.LoadScene("objects: [{name: M, components: [{type: AnimationTaskManager}]}]"));
  w.Step();
  EXPECT_TRUE(w.log().Contains("No Slider"));
}

}  // namespace
}  // namespace sd::game::test
