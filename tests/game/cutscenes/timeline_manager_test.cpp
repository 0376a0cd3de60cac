#include <gmock/gmock.h>

#include "platform/render/render.h"
#include "tests/game/cutscenes/cutscene_world.h"

namespace sd::game::test {
namespace {

using ::testing::HasSubstr;

using TimelineManagerTest = CutsceneTest;

// The list holds `count` timelines named t0, t1, ...; the name of the one that plays.
TEST_F(TimelineManagerTest, IndexPicksTheTimelineOrPlaysNothing) {
  struct Case {
    const char* what;
    int count;
    std::function<void(TimelineManager&)> play;
    const char* plays;  // nullptr: nothing plays
    const char* error;  // a logged error containing this, or nullptr
  };
  const Case cases[] = {
      {"by name", 13, [](TimelineManager& m) { m.PlayFromTimelines(Cutscene::BreakFast); }, "t2",
       nullptr},
      {"by number", 13, [](TimelineManager& m) { m.PlayFromTimelines(5); }, "t5", nullptr},
      {"name past the end", 10,
       [](TimelineManager& m) { m.PlayFromTimelines(Cutscene::HaveDinner); }, "t9", nullptr},
      {"number past the end", 3, [](TimelineManager& m) { m.PlayFromTimelines(40); }, "t2",
       nullptr},
      {"negative", 3, [](TimelineManager& m) { m.PlayFromTimelines(-1); }, nullptr,
       "no cutscene -1"},
      {"empty list", 0, [](TimelineManager& m) { m.PlayFromTimelines(Cutscene::WakeUp); }, nullptr,
       "Custscens is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load();
    for (int i = 0; i < c.count; ++i)
      manager().Custscens.push_back(EventsTimeline(2, "t" + std::to_string(i)));
    world().log().Clear();
    c.play(manager());
    if (c.plays) {
      ASSERT_NE(director().playableAsset, nullptr);
      EXPECT_EQ(director().playableAsset->assetPath, std::string("timelines/") + c.plays + ".yaml");
      EXPECT_EQ(director().state(), PlayState::Playing);
    } else {
      EXPECT_NE(director().state(), PlayState::Playing);
    }
    if (c.error) {
      ASSERT_EQ(world().log().Errors().size(), 1u) << Errors();
      EXPECT_THAT(world().log().Errors()[0], HasSubstr(c.error));
    } else {
      EXPECT_EQ(Errors(), "");
    }
  }
}

// A 12 s cutscene whose events object fires a probe at its end.
class SkipTest : public TimelineManagerTest {
 protected:
  void SetUp() override {
    Load(R"(  - name: Events
    active: false
    components:
      - type: TimelineEvents
        SkipAble: true
        OnTimelineEnd: [{target: Probes/A, call: Probe.Hit}]
)");
    director().SetGenericBinding("Events", &world().Get("Events"));
    manager().Custscens = {EventsTimeline(12)};
    manager().PlayFromTimelines(Cutscene::WakeUp);
    world().Step(60);
  }
  Button& skip() { return world().Get<Button>("Overlay/Skip"); }
};

TEST_F(SkipTest, LandsJustBeforeTheEndAndTheEndEventsFireOnce) {
  ASSERT_TRUE(Active("Overlay/Skip"));  // offered while the skippable cutscene runs
  skip().Press();
  EXPECT_NEAR(director().time(), 11.9, 1e-6);
  EXPECT_EQ(Hits("A"), 0);

  world().Step(3);  // past 11.9 + 3/60: a second press must not jump back to 11.9
  const double later = director().time();
  skip().Press();
  EXPECT_DOUBLE_EQ(director().time(), later);

  StepUntil([&] { return director().state() != PlayState::Playing; }, 30);
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_FALSE(Active("Events"));
  EXPECT_FALSE(Active("Overlay/Skip"));

  manager().SkipCutscene();  // nothing plays: nothing happens
  world().Step(10);
  EXPECT_EQ(Hits("A"), 1);
  EXPECT_NE(director().state(), PlayState::Playing);
}

TEST_F(TimelineManagerTest, ControllerSkipsItsOwnDirectorAndWithoutButtonSaysSo) {
  Load(R"(  - name: Other
    components:
      - {type: PlayableDirector, playOnAwake: false}
      - type: TimelineController
        SkipButton: {ref: Overlay/Skip}
  - name: Bare
    components: [{type: TimelineController}]
)");
  TimelineController& controller = world().Get<TimelineController>("Other");
  PlayableDirector& own = world().Get<PlayableDirector>("Other");
  controller.OverideThisTimeline = EventsTimeline(12);
  controller.PlayThisTimeline(&own);
  world().Step(30);
  world().Get<Button>("Overlay/Skip").onClick.Invoke();
  EXPECT_NEAR(own.time(), 11.8, 1e-6);

  TimelineController& bare = world().Get<TimelineController>("Bare");
  bare.OverideThisTimeline = EventsTimeline(3);
  world().log().Clear();
  bare.PlayThisTimeline(&own);
  EXPECT_EQ(own.playableAsset, bare.OverideThisTimeline);  // still plays
  EXPECT_TRUE(world().log().Contains("NoSkipButtton"));
}

// Cutscene mode and back: every piece the mode switches, and the fade in at the end.
TEST_F(TimelineManagerTest, ModeSwitchRestoresPlayerCameraObjectsAndUi) {
  Load(R"(  - name: Props
    children:
      - {name: Shown, active: false}
      - {name: Hidden}
  - name: HUD
    components: [{type: CanvasGroup}]
)");
  TimelineManager& m = manager();
  m.CutscenesShowObject = {&world().Get("Props/Shown")};
  m.CutscenesHideObjects = {&world().Get("Props/Hidden")};
  m.HideUIElement = {&world().Get<CanvasGroup>("HUD")};
  Animator& animator = world().Get<Animator>("Teacher");
  GrounderFBBIK& grounder = world().Get<GrounderFBBIK>("Teacher/Feet");
  const AnimatorControllerRef controller = animator.runtimeAnimatorController();
  ASSERT_NE(controller, nullptr);
  CanvasGroup& hud = world().Get<CanvasGroup>("HUD");
  world().Step(70);  // the start-up fade in is over
  ASSERT_EQ(fade().alpha, 0.0f);

  m.isTimeLine(true);
  EXPECT_EQ(animator.runtimeAnimatorController(), nullptr);
  EXPECT_FALSE(grounder.enabled());
  EXPECT_FALSE(Active("Rig"));
  EXPECT_TRUE(Active("Cutscene Camera"));
  EXPECT_TRUE(Active("Props/Shown"));
  EXPECT_FALSE(Active("Props/Hidden"));
  EXPECT_EQ(hud.alpha, 0.0f);
  EXPECT_FALSE(hud.blocksRaycasts);

  fade().alpha = 1;  // as a cutscene that ends covered leaves it
  m.isTimeLine(false);
  EXPECT_EQ(animator.runtimeAnimatorController(), controller);
  EXPECT_TRUE(grounder.enabled());
  EXPECT_TRUE(Active("Rig"));
  EXPECT_FALSE(Active("Cutscene Camera"));
  EXPECT_FALSE(Active("Props/Shown"));
  EXPECT_TRUE(Active("Props/Hidden"));
  EXPECT_EQ(hud.alpha, 1.0f);
  EXPECT_TRUE(hud.blocksRaycasts);
  world().Step(30);
  EXPECT_NEAR(fade().alpha, 0.5f, 0.02f);
  world().Step(31);
  EXPECT_EQ(fade().alpha, 0.0f);
  EXPECT_FALSE(fade().blocksRaycasts);  // the fade never takes touches itself
}

// The cutscene's own end switches the player back on only after its end events ran: the
// grounder must come back even though the player was still off when the mode switched.
TEST_F(TimelineManagerTest, ACutsceneEndingWhileThePlayerIsOffStillGivesTheFeetBack) {
  Load(R"(  - name: Events
    active: false
    components:
      - type: TimelineEvents
        OnTimelineStart: [{target: Managers, call: TimelineManager.isTimeLine, arg: true}]
        OnTimelineEnd: [{target: Managers, call: TimelineManager.isTimeLine, arg: false}]
)");
  director().SetGenericBinding("Events", &world().Get("Events"));
  manager().Custscens = {EventsTimeline(1)};
  manager().PlayFromTimelines(0);
  world().Step(2);
  EXPECT_FALSE(Active("Teacher"));
  EXPECT_FALSE(world().Get<GrounderFBBIK>("Teacher/Feet").enabled());
  StepUntil([&] { return Active("Teacher"); }, 120);
  EXPECT_TRUE(Active("Teacher"));
  EXPECT_TRUE(world().Get<GrounderFBBIK>("Teacher/Feet").enabled());
  EXPECT_TRUE(Active("Rig"));
}

// Quitting mid-cutscene tears the managers down first; the shared director stopping on its way
// out switches the events object off, which must not end the cutscene (its end events may
// complete the chapter) nor reach the half-destroyed manager.
TEST_F(TimelineManagerTest, TearingTheSceneDownMidCutsceneEndsNothing) {
  Load(R"(  - name: Events
    active: false
    components:
      - type: TimelineEvents
        OnTimelineEnd: [{target: Managers, call: TimelineManager.isTimeLine, arg: false}]
)");
  director().SetGenericBinding("Events", &world().Get("Events"));
  manager().Custscens = {EventsTimeline(5)};
  manager().PlayFromTimelines(0);
  world().Step(10);
  int ended = 0;
  world().Get<TimelineEvents>("Events").OnTimelineEnd.AddListener([&] { ++ended; });
  world().log().Clear();
  // The gameplay scene's managers come after the world, so they go first.
  Destroy(&world().Get("Managers"));
  world().Step();
  EXPECT_EQ(ended, 0);
  EXPECT_EQ(Errors(), "");
}

TEST_F(TimelineManagerTest, FadingAutoCoversHoldsAndUncoversBlockingTouchesThroughout) {
  Load();
  world().Step(70);
  ASSERT_EQ(fade().alpha, 0.0f);
  manager().FadingAuto(2);
  EXPECT_TRUE(fade().blocksRaycasts);
  // Sampled after n frames of 1/60 s: (frames, alpha, blocking).
  const std::tuple<int, float, bool> samples[] = {
      {30, 0.5f, true}, {61, 1.0f, true}, {180, 1.0f, true}, {210, 0.5f, true}, {250, 0.0f, false}};
  int done = 0;
  for (auto [frames, alpha, blocking] : samples) {
    world().Step(frames - done);
    done = frames;
    SCOPED_TRACE(frames);
    EXPECT_NEAR(fade().alpha, alpha, 0.02f);
    EXPECT_EQ(fade().blocksRaycasts, blocking);
  }
}

TEST_F(TimelineManagerTest, FadeOnAnInactiveOverlayStartsNextFrameAndUnderAnInactiveParentStops) {
  Load();
  world().Step(70);
  fade().alpha = 1;
  world().Get("Overlay/Fade").SetActive(false);
  manager().isTimeLine(false);
  EXPECT_TRUE(Active("Overlay/Fade"));
  EXPECT_EQ(fade().alpha, 1.0f);  // begins one frame later
  world().Step();
  EXPECT_LT(fade().alpha, 1.0f);

  world().Step(70);
  fade().alpha = 1;
  world().Get("Overlay").SetActive(false);
  world().log().Clear();
  manager().FadingAuto(1);
  EXPECT_THAT(Errors(), HasSubstr("stays hidden under an inactive parent"));
  world().Step(300);
  EXPECT_EQ(fade().alpha, 1.0f);
  EXPECT_FALSE(fade().blocksRaycasts);  // a fade that never ran took no touches
}

TEST_F(TimelineManagerTest, MissingPiecesAreNamedAndTheRestStillSwitches) {
  Load(R"(  - name: Bare
    components: [{type: TimelineManager}]
)");
  TimelineManager& bare = world().Get<TimelineManager>("Bare");
  bare.CutscenesHideObjects = {nullptr, &world().Get("Probes/A")};
  world().log().Clear();
  bare.isTimeLine(true);
  EXPECT_FALSE(Active("Probes/A"));
  for (const char* field : {"Player", "MainCamera", "CutsceneCamera", "CutscenesHideObjects[0]"})
    EXPECT_TRUE(
        world().log().Contains(std::string("Bare: TimelineManager.") + field + " is not set"))
        << field << "\n"
        << Errors();
  world().log().Clear();
  bare.PlayFromTimelines(0);
  bare.SkipButtonHadler(true);
  EXPECT_EQ(world().log().Errors().size(), 2u) << Errors();
}

}  // namespace
}  // namespace sd::game::test
