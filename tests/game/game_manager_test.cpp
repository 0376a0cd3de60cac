/*
 * Checks the game manager's calls one group at a time: skipping a chapter, reporting to analytics,
 * requesting adverts, doubling cash, picking objects up and placing the player. Analytics and
 * adverts go out through FlowOutlets, a set of replaceable functions that tests fill with
 * recorders or with functions that throw. Tests that compare the whole log clear it just before
 * the call, since starting the day writes to it too.
 */
#include <cmath>
#include <stdexcept>

#include "tests/game/flow_world.h"

namespace sd::game::test {
namespace {

using GameManagerTest = FlowTest;

// Positions may differ by less than a ten-thousandth, which absorbs rounding from the transform
// arithmetic.
bool Near(Vec3 a, Vec3 b) {
  return glm::distance(a, b) < 1e-4f;
}
// A quaternion and its negative describe the same rotation, so the sign of the dot product is
// dropped. For unit quaternions a value near 1 means nearly equal rotations.
bool Near(Quat a, Quat b) {
  return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

TEST_F(GameManagerTest, SkipCompletesTheChapterThenReportsItDirectly) {
  RecordOutlets();
  StartDay(2, 0);
  // Starting the chapter is reported as well, so both recorders are emptied to leave just what
  // skip() sends.
  google.clear();
  fb.clear();
  game().skip();
  EXPECT_EQ(Prefs::GetInt("Cash"), 300);
  EXPECT_TRUE(Active("Canvas/Complete"));
  EXPECT_EQ(google, (std::vector<std::string>{"Mall Activity Completed", "Skipped Level # 2"}));
  EXPECT_EQ(fb, google);
  EXPECT_FALSE(world().log().Contains("Skipped Level # 2"));  // not through the debug log
}

TEST_F(GameManagerTest, SkipWithoutTrackersStillCompletes) {
  StartDay(0, 0);
  world().log().Clear();
  game().skip();
  EXPECT_EQ(Prefs::GetInt("Cash"), 100);
  // The full list shows the order: advert request, completion report, then the error from the
  // missing tracker. The direct report of the skip leaves no entry of its own.
  EXPECT_EQ(world().log().Texts(),
            (std::vector<std::string>{"LevelCompletedAdsCalled", "WakeUp Activity Completed",
                                      "Analytic Error"}));
}

TEST_F(GameManagerTest, SkipWithNothingRunningDoesNothing) {
  StartDay(0, 0, "");
  // Clearing after the start makes the empty log at the end speak for skip() alone: no pay, no
  // advert request, no report.
  world().log().Clear();
  game().skip();
  EXPECT_EQ(Prefs::GetInt("Cash"), 0);
  EXPECT_TRUE(world().log().Texts().empty());
}

// A failing back end is logged and never reaches the caller; the one before it was reached.
TEST_F(GameManagerTest, AnalyticsFailureIsLoggedAndSwallowed) {
  struct Case {
    bool googleThrows;
    bool fbPlugged;
    size_t googleCalls;
  };
  // In the first case the Google outlet throws before it counts, so the count stays 0. In the
  // second it is reached once, and the empty FB outlet after it causes the error.
  const Case cases[] = {{true, true, 0}, {false, false, 1}};
  StartDay();
  for (const Case& c : cases) {
    FlowOutlets() = {};
    size_t googleCalls = 0;
    FlowOutlets().GoogleAnalyticsLogScreen = [&](const std::string&) {
      if (c.googleThrows) throw std::runtime_error("tracker broke");
      ++googleCalls;
    };
    if (c.fbPlugged) FlowOutlets().FB_AnalyticsLogScreen = [](const std::string&) {};
    world().log().Clear();
    game().GoogleAnalytic("Somewhere");
    EXPECT_EQ(world().log().Texts(), (std::vector<std::string>{"Somewhere", "Analytic Error"}));
    EXPECT_EQ(googleCalls, c.googleCalls);
  }
}

TEST_F(GameManagerTest, AdvertRequestsLogAndSwallowFailures) {
  struct Case {
    // A pointer to member lets one loop run the three requests through the same three situations.
    void (GameManager::*request)();
    const char* before;
    const char* onFailure;
    bool rewarded;
  };
  const Case cases[] = {
      {&GameManager::PauseAdds, "PauseAddsCalled", "PauseAdds", false},
      {&GameManager::LevelCompletedAds, "LevelCompletedAdsCalled", "LevelCompletedAds", false},
      {&GameManager::RewardedAds, "RewardedVideoCalled", "RewardedVideo", true},
  };
  StartDay();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    int shown = 0;
    // With just the expected outlet filled, a count of 1 proves that the request chose the right
    // kind of advert.
    FlowOutlets() = {};
    (c.rewarded ? FlowOutlets().Show_Rewarded_Ads : FlowOutlets().Show_Ads) = [&] { ++shown; };
    world().log().Clear();
    (game().*c.request)();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(world().log().Texts(), std::vector<std::string>{c.before});

    (c.rewarded ? FlowOutlets().Show_Rewarded_Ads : FlowOutlets().Show_Ads) = [] {
      throw std::runtime_error("no advert");
    };
    world().log().Clear();
    (game().*c.request)();
    EXPECT_EQ(world().log().Texts(), (std::vector<std::string>{c.before, c.onFailure}));

    // Unlike a missing tracker, a missing advert outlet is no failure, so the log holds the
    // request and no second entry.
    FlowOutlets() = {};  // no advert code yet: nothing happens
    world().log().Clear();
    (game().*c.request)();
    EXPECT_EQ(world().log().Texts(), std::vector<std::string>{c.before});
  }
}

TEST_F(GameManagerTest, DoubleCashShowsTwiceTheAmountAndAddsItOnce) {
  StartDay(0, 1000);
  // The amount here is 150: the label shows it twice over, $300, while the cash grows by it once,
  // from 1000 to 1150.
  game().DoubleCash();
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
  // The count is static and has to be 0 when the test begins. Seven pick-ups leave the trail
  // hidden, and the eighth lets ActiveObject show it.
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
  // At time scale 0 the wait does not advance, so sixty frames change neither object.
  game().SetTimeScale(0);
  world().Step(60);
  EXPECT_TRUE(cup.activeSelf());
  EXPECT_FALSE(plate.activeSelf());
  game().SetTimeScale(1);
  // The frame counts fit steps of a sixtieth of a second: 29 frames make about 0.48 s, just short
  // of the wait, and 31 make about 0.52 s, just past it.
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
  // The parent stands at x 10 without rotation, so this local offset puts the marker at (10, 0, 5)
  // in the world. Copying local values instead would put the player and the cycle at (0, 0, 5).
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

  // Leaving the parent must keep the world position, so the local position has to change from (0,
  // 0, 5) to (10, 0, 5).
  game().UnParent(&marker);
  EXPECT_EQ(marker.parent(), nullptr);
  EXPECT_TRUE(Near(marker.transform().position(), Vec3{10, 0, 5}));
}

}  // namespace
}  // namespace sd::game::test
