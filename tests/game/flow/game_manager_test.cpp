/*
 * Drives the gameplay manager through its public calls on the small day and checks what comes out:
 * stored cash, labels, object activity, world transforms, log texts and the trackers' files. Each
 * test starts the day first, so the start-up has already run; tests that compare whole logs or
 * reports then clear them, leaving what the call under test produced. Delays are passed by
 * stepping the world, so results depend on game time and not on the machine's speed.
 */
#include <cmath>
#include <stdexcept>

#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

using GameManagerTest = FlowTest;

bool Near(Vec3 a, Vec3 b) {
  return glm::distance(a, b) < 1e-4f;
}
// A quaternion and its negation describe the same rotation, so the sign of the dot product is
// dropped: a dot of -1 counts as equal.
bool Near(Quat a, Quat b) {
  return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

TEST_F(GameManagerTest, SkipCompletesTheChapterThenReportsItDirectly) {
  RecordOutlets();
  StartDay(2, 0);
  ForgetReports();
  game().skip();
  EXPECT_EQ(Prefs::GetInt("Cash"), 300);
  EXPECT_TRUE(Active("Canvas/Complete"));
  // Chapter 2 counts from zero, so it is Mall, worth 300. The completion report must come before
  // the skip report.
  EXPECT_EQ(google(), (std::vector<std::string>{"Mall Activity Completed", "Skipped Level # 2"}));
  // Event names take an underscore for each space and for the hash, which is why " # " turns into
  // three underscores.
  EXPECT_EQ(fb(), (std::vector<std::string>{"Mall_Activity_Completed", "Skipped_Level___2"}));
  EXPECT_FALSE(world().log().Contains("Skipped Level # 2"));  // not through the debug log
}

TEST_F(GameManagerTest, SkipWithoutTrackersStillCompletes) {
  StartDay(0, 0);
  world().log().Clear();
  game().skip();
  EXPECT_EQ(Prefs::GetInt("Cash"), 100);
  EXPECT_EQ(world().log().Texts(),
            (std::vector<std::string>{"LevelCompletedAdsCalled", "WakeUp Activity Completed",
                                      "Analytic Error"}));
}

TEST_F(GameManagerTest, SkipWithNothingRunningDoesNothing) {
  // An empty chapter list leaves "Activities" without children, so there is no current chapter to
  // complete, pay for or report.
  StartDay(0, 0, "");
  world().log().Clear();
  game().skip();
  EXPECT_EQ(Prefs::GetInt("Cash"), 0);
  EXPECT_TRUE(world().log().Texts().empty());
}

// A missing back end is logged and never reaches the caller; the one before it was reached.
TEST_F(GameManagerTest, AnalyticsFailureIsLoggedAndSwallowed) {
  struct Case {
    bool google, fb;
    size_t googleCalls;
    bool error;
  };
  // With the first tracker alone, its hit is still recorded (1 call) and the error comes from the
  // second one.
  const Case cases[] = {{false, false, 0, true}, {true, false, 1, true}, {true, true, 1, false}};
  for (const Case& c : cases) {
    StartDay();
    if (c.google) world().engine().CreateObject("Google").AddComponent<GoogleAnalytics>();
    if (c.fb) world().engine().CreateObject("FB").AddComponent<FB_Analytics>();
    world().Step();
    world().log().Clear();
    // All rows share one folder, so hits from earlier rows and from the start-up are still in the
    // files and have to be skipped.
    ForgetReports();
    game().GoogleAnalytic("Somewhere");
    std::vector<std::string> expected{"Somewhere"};
    if (c.error) expected.push_back("Analytic Error");
    EXPECT_EQ(world().log().Texts(), expected);
    EXPECT_EQ(google().size(), c.googleCalls);
  }
}

// Each request logs its text, then reaches the controller through its entry point: a loaded
// advert of its kind is shown at once.
TEST_F(GameManagerTest, AdvertRequestsReachTheControllerAndLog) {
  struct Case {
    void (GameManager::*request)();
    const char* before;
    const char* shown;
  };
  const Case cases[] = {
      {&GameManager::PauseAdds, "PauseAddsCalled", "Ads: interstitial shown"},
      {&GameManager::LevelCompletedAds, "LevelCompletedAdsCalled", "Ads: interstitial shown"},
      {&GameManager::RewardedAds, "RewardedVideoCalled", "Ads: rewarded video shown"},
  };
  RecordOutlets();
  StartDay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    world().Step(30);  // the replacements of earlier shows load; the last show closes
    if (Services::Current()->GetAds().IsFullScreenAdShowing())
      Services::Current()->GetAds().CloseFullScreenAd();
    world().Step(2);
    world().log().Clear();
    (game().*c.request)();
    EXPECT_EQ(world().log().Texts(), (std::vector<std::string>{c.before, c.shown}));
  }
}

TEST_F(GameManagerTest, DoubleCashShowsTwiceTheAmountAndAddsItOnce) {
  StartDay(0, 1000);
  game().DoubleCash();
  // The scene sets DoubleXCash to 150: the panel shows 2 x 150 = $300, while the balance grows by
  // 150, from 1000 to 1150.
  EXPECT_EQ(Label("Canvas/Complete/Reward"), "$300");
  EXPECT_EQ(Prefs::GetInt("Cash"), 1150);
  EXPECT_EQ(Label("Canvas/Cash"), "$1150");
}

TEST_F(GameManagerTest, TrailShowsFromTheEighthPickUp) {
  StartDay();
  SceneObject& trail = world().engine().CreateObject("Trail");
  trail.SetActive(false);
  std::vector<Ref<SceneObject>> picked;
  for (int i = 0; i < 8; ++i) {
    SceneObject& o = world().engine().CreateObject("Pick " + std::to_string(i));
    picked.emplace_back(&o);
  }
  // The fixture sets the static count to 0, so seven pick-ups leave it at 7 and the trail request
  // is ignored; the eighth lets it through.
  for (int i = 0; i < 7; ++i) game().OffObject(picked[size_t(i)]);
  game().ActiveObject(&trail);
  EXPECT_FALSE(trail.activeSelf());
  game().OffObject(picked[7]);
  game().ActiveObject(&trail);
  EXPECT_TRUE(trail.activeSelf());
  EXPECT_TRUE(world().log().Contains("8"));

  // The count belongs to the run, not to the scene.
  ASSERT_TRUE(world().engine().LoadSceneNow("GamePlay"));
  EXPECT_EQ(GameManager::count, 8);
}

TEST_F(GameManagerTest, PickUpAndPutBackWaitHalfASecondOfGameTime) {
  StartDay();
  SceneObject& cup = world().engine().CreateObject("Cup");
  SceneObject& plate = world().engine().CreateObject("Plate");
  plate.SetActive(false);
  game().OffObject(&cup);
  game().onObject(&plate);
  // With the scale at 0, sixty frames add no game time, so neither wait may advance.
  game().SetTimeScale(0);
  world().Step(60);
  EXPECT_TRUE(cup.activeSelf());
  EXPECT_FALSE(plate.activeSelf());
  game().SetTimeScale(1);
  // 29 frames still fall short of the half second and 31 are past it, which pins the delay from
  // both sides.
  world().Step(29);
  EXPECT_TRUE(cup.activeSelf());
  world().Step(2);
  EXPECT_FALSE(cup.activeSelf());
  EXPECT_TRUE(plate.activeSelf());
}

TEST_F(GameManagerTest, PlacementMovesToTheMarkerInWorldSpace) {
  StartDay();
  SceneObject& parent = world().engine().CreateObject("Stop");
  parent.transform().SetPosition({10, 0, 0});
  SceneObject& marker = world().engine().CreateObject("Marker", &parent);
  // The parent stands at (10, 0, 0) without rotation, so local (0, 0, 5) is world (10, 0, 5).
  // Copying local values would put the moved objects at (0, 0, 5).
  marker.transform().SetLocalPosition({0, 0, 5});
  marker.transform().SetLocalEulerAngles({0, 90, 0});
  SceneObject& cycle = world().engine().CreateObject("Cycle");
  game().Cycle = &cycle;

  game().SetPlayerRotationAndPosition(&marker);
  game().SetScyclePosAndRotation(&marker);
  for (SceneObject* moved : {&world().Get("Player"), &cycle}) {
    EXPECT_TRUE(Near(moved->transform().position(), Vec3{10, 0, 5}));
    EXPECT_TRUE(Near(moved->transform().rotation(), marker.transform().rotation()));
  }

  // Detaching must keep the world position, so the marker stays at (10, 0, 5) and does not fall
  // back to its old local offset.
  game().UnParent(&marker);
  EXPECT_EQ(marker.parent(), nullptr);
  EXPECT_TRUE(Near(marker.transform().position(), Vec3{10, 0, 5}));
}

}  // namespace
}  // namespace sd::game::test
