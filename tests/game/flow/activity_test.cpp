#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

using ActivityTest = FlowTest;

std::vector<std::string> ActiveChapters(sd::test::TestWorld& w) {
  std::vector<std::string> out;
  const SceneObject& chapters = w.Get("Activities");
  for (size_t i = 0; i < chapters.childCount(); ++i)
    if (chapters.child(i).activeSelf()) out.push_back(chapters.child(i).name());
  return out;
}

TEST_F(ActivityTest, StartUpRunsOnlyTheStoredChapter) {
  StartDay(2);
  EXPECT_EQ(ActiveChapters(world()), std::vector<std::string>{"Mall"});
  EXPECT_EQ(activities().currentActivity.get(), &chapter("Mall"));
  EXPECT_EQ(activities().Activity.size(), 3u);
  EXPECT_EQ(chapter("Mall").UI.get(), &ui());
  EXPECT_EQ(Label("Canvas/Clock"), "5:30 PM");
  EXPECT_TRUE(world().log().Contains("Mall Activity Start"));
  EXPECT_FALSE(world().log().ContainsSubstring("WakeUp"));
}

TEST_F(ActivityTest, FreshInstallStartsTheFirstChapter) {
  LoadDay();
  world().Step();
  EXPECT_EQ(ActiveChapters(world()), std::vector<std::string>{"WakeUp"});
  EXPECT_EQ(Label("Canvas/Clock"), "6:30 AM");
}

// The cash labels are filled before the chapter starts: the start's report already sees them.
TEST_F(ActivityTest, CashLabelsAreFilledBeforeTheChapterStarts) {
  // Reads the label when the chapter's start is reported.
  struct Probe final : LogSink {
    std::function<std::string()> read;
    std::string labelAtStart;
    explicit Probe(std::function<std::string()> r) : read(std::move(r)) { Log::AddSink(this); }
    ~Probe() override { Log::RemoveSink(this); }
    void Write(LogLevel, double, std::string_view m) override {
      if (m == "Breakfast Activity Start") labelAtStart = read();
    }
  } probe([this] { return Label("Canvas/Cash"); });
  StartDay(1, 420);
  const std::string& labelAtStart = probe.labelAtStart;
  EXPECT_EQ(labelAtStart, "$420");
}

// A stored index that names no chapter: below the first starts the first; past the last ends
// the day, back to the menu when the build has one, else straight into a new day.
TEST_F(ActivityTest, StoredIndexOutsideTheChaptersHasADefinedOutcome) {
  struct Case {
    int stored;
    bool menuInBuild;
    const char* scene;  // the active scene a little later
    std::vector<std::string> running;
  };
  const Case cases[] = {
      {-3, false, "GamePlay", {"WakeUp"}},
      {3, false, "GamePlay", {"WakeUp"}},
      {12, true, "MainMenu", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Prefs::SetInt("Activity", c.stored);
    LoadDay();
    if (c.menuInBuild) world().AddScene("MainMenu", "objects: [{name: Menu}]");
    world().Step(10);
    EXPECT_EQ(world().engine().activeScene().name(), c.scene);
    EXPECT_EQ(Prefs::GetInt("Activity"), 0);
    EXPECT_TRUE(world().log().Errors().empty()) << Errors();
    if (std::string(c.scene) == "GamePlay") {
      EXPECT_EQ(ActiveChapters(world()), c.running);
      EXPECT_EQ(activities().currentActivity.get(), &chapter("WakeUp"));
    }
  }
}

// A UI manager without its clock label: the chapter still reports its start and fires OnInit.
TEST_F(ActivityTest, AnUnsetClockLabelIsSkipped) {
  std::string day = DayYaml();
  const std::string timer = "        TimerTxt: {ref: Canvas/Clock}\n";
  ASSERT_NE(day.find(timer), std::string::npos);
  day.erase(day.find(timer), timer.size());
  world_.reset();
  world_ = std::make_unique<sd::test::TestWorld>(RegisterTestTypes);
  ASSERT_TRUE(world_->LoadScene(day, "GamePlay")) << Errors();
  world().Step(2);
  EXPECT_TRUE(world().log().Contains("WakeUp Activity Start"));
  EXPECT_EQ(Hits("Init"), 1);
  EXPECT_EQ(Label("Canvas/Clock"), "");
  EXPECT_TRUE(world().log().Errors().empty()) << Errors();
}

TEST_F(ActivityTest, InitFiresAfterTheStartWaitNeverDuringTheStart) {
  // No wait still means the next frame; a wait counts game time only.
  StartDay(1);
  EXPECT_EQ(Hits("Init"), 0);
  world().Step();
  EXPECT_EQ(Hits("Init"), 1);

  StartDay(0, 0, ChapterYaml("WakeUp", 100, "6:30 AM", 1.0f));
  world().Step(59);
  EXPECT_EQ(Hits("Init"), 0);
  Time::SetTimeScale(0);
  world().Step(120);
  EXPECT_EQ(Hits("Init"), 0);
  Time::SetTimeScale(1);
  world().Step(2);
  EXPECT_EQ(Hits("Init"), 1);
}

TEST_F(ActivityTest, SwitchedOffAndOnAgainStartsAfresh) {
  StartDay(0, 0, ChapterYaml("WakeUp", 100, "6:30 AM", 1.0f));
  SceneObject& wakeUp = world().Get("Activities/WakeUp");
  world().Step(30);
  wakeUp.SetActive(false);  // the pending wait ends with it
  world().Get<Text>("Canvas/Clock").text = "";
  wakeUp.SetActive(true);
  EXPECT_EQ(Label("Canvas/Clock"), "6:30 AM");
  EXPECT_EQ(world().log().Count("WakeUp Activity Start"), 2u);
  world().Step(45);  // past the first wait's end: it must not fire
  EXPECT_EQ(Hits("Init"), 0);
  world().Step(20);
  EXPECT_EQ(Hits("Init"), 1);

  chapter("WakeUp").OnActivityInit();
  world().Step(61);
  EXPECT_EQ(Hits("Init"), 2);
}

TEST_F(ActivityTest, CompletionPaysShowsThePanelAndReports) {
  RecordOutlets();
  StartDay(1, 50);
  Activity& breakfast = chapter("Breakfast");
  breakfast.ActivityComplete(2.0f);
  world().Step(60);
  breakfast.ActivityComplete();
  EXPECT_EQ(Prefs::GetInt("Cash"), 250);  // the immediate one first
  world().Step(61);
  EXPECT_EQ(Prefs::GetInt("Cash"), 450);  // then the delayed one: paid twice

  EXPECT_EQ(Hits("Complete"), 2);
  EXPECT_EQ(interstitials(), 2);
  EXPECT_EQ(world().log().Count("LevelCompletedAdsCalled"), 2u);
  EXPECT_TRUE(Active("Canvas/Complete"));
  EXPECT_EQ(Label("Canvas/Complete/Reward"), "$200");
  EXPECT_EQ(Label("Canvas/Cash"), "$450");
  EXPECT_EQ(google(),
            (std::vector<std::string>{"Breakfast Activity Start", "Breakfast Activity Completed",
                                      "Breakfast Activity Completed"}));
  EXPECT_EQ(fb(),
            (std::vector<std::string>{"Breakfast_Activity_Start", "Breakfast_Activity_Completed",
                                      "Breakfast_Activity_Completed"}));
  // Completion leaves the chapter running and the stored index alone.
  EXPECT_TRUE(Active("Activities/Breakfast"));
  EXPECT_EQ(Prefs::GetInt("Activity"), 1);
}

TEST_F(ActivityTest, FailureOnlyFiresItsList) {
  RecordOutlets();
  StartDay(0, 10);
  ForgetReports();
  chapter("WakeUp").ActivityFailed();
  EXPECT_EQ(Hits("Failed"), 1);
  EXPECT_EQ(Prefs::GetInt("Cash"), 10);
  EXPECT_FALSE(Active("Canvas/Complete"));
  EXPECT_TRUE(google().empty());
}

TEST_F(ActivityTest, UnlockOpensTheNextChapterOnlyFromTheHighestOpenOne) {
  struct Case {
    int activity, unlocked, after;
  };
  const Case cases[] = {{3, 3, 4}, {1, 3, 3}, {0, 0, 1}};
  StartDay();
  for (const Case& c : cases) {
    Prefs::SetInt("Activity", c.activity);
    Prefs::SetInt("UnlockActivity", c.unlocked);
    activities().NexActivityUnlock();
    EXPECT_EQ(Prefs::GetInt("UnlockActivity"), c.after) << c.activity << "/" << c.unlocked;
  }
  // From 3/3 to 3/4: a second call finds 3 != 4 and opens nothing more.
  Prefs::SetInt("Activity", 3);
  Prefs::SetInt("UnlockActivity", 3);
  activities().NexActivityUnlock();
  activities().NexActivityUnlock();
  EXPECT_EQ(Prefs::GetInt("UnlockActivity"), 4);
}

TEST_F(ActivityTest, ChosenIndexWaitsForNextActivity) {
  StartDay(0);
  activities().NexActivityUnlock(2);
  EXPECT_EQ(Prefs::GetInt("Activity"), 2);
  EXPECT_EQ(ActiveChapters(world()), std::vector<std::string>{"WakeUp"});
  activities().NextActivity();
  EXPECT_EQ(ActiveChapters(world()), std::vector<std::string>{"Mall"});
  EXPECT_EQ(activities().currentActivity.get(), &chapter("Mall"));
  EXPECT_EQ(Label("Canvas/Clock"), "5:30 PM");
}

// A chapter saved switched off wakes only when the manager starts it; it must stay on.
TEST_F(ActivityTest, ChapterSavedInactiveStillStarts) {
  StartDay(1, 0,
           ChapterYaml("WakeUp", 100, "6:30 AM") +
               ChapterYaml("Breakfast", 200, "7:15 AM", 0, /*active=*/false));
  EXPECT_EQ(ActiveChapters(world()), std::vector<std::string>{"Breakfast"});
  EXPECT_EQ(Label("Canvas/Clock"), "7:15 AM");
  world().Step();
  EXPECT_EQ(Hits("Init"), 1);
}

}  // namespace
}  // namespace sd::game::test
