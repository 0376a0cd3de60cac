
#include <chrono>
#include <thread>

#include "tests/game/ads/ads_world.h"
#include "tests/support/local_servers.h"

namespace sd::game::test {
namespace {

using AnalyticsTest = AdsTest;

constexpr const char* kTracker =
    "objects: [{name: Trackers, components: [{type: GoogleAnalytics}]}]";

using sd::test::StalledServer;
// A collection endpoint on 127.0.0.1 that records the request targets it receives.
using CollectServer = sd::test::LocalServer;

// Steps the world (real time passing) until `done` or ten seconds.
template <class F>
bool StepUntil(sd::test::TestWorld& world, F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    world.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string ExpectedQuery(const std::string& cid, const std::string& content) {
  return "v=1&ul=en-us&t=" + std::string(content.starts_with("cd=") ? "appview" : "event") +
         "&sr=1920x1080&an=School+Day&a=448166238&tid=UA-000000000-01&aid=com.example.schoolday"
         "&cid=" +
         FormEncode(cid) + "&_u=.sB&av=7&_v=ma1b3&" + content + "&qt=2500&z=185";
}

TEST_F(AnalyticsTest, TheServerReceivesTheExactQuery) {
  CollectServer server;
  settings.links.analyticsEndpoint = server.Url();
  Load(kTracker);
  GoogleAnalytics& tracker = *GoogleAnalytics::instance;
  tracker.LogScreen("Skipped Level # 3 café");
  ASSERT_TRUE(StepUntil(world(), [&] { return server.Targets().size() == 1; }));
  tracker.LogEvent("Menu & more", "Rate=5");  // after the first: two in flight arrive in any order
  ASSERT_TRUE(StepUntil(world(), [&] { return server.Targets().size() == 2; }));
  const std::string cid = services().GetDevice().UniqueIdentifier();
  const auto targets = server.Targets();
  EXPECT_EQ(targets[0], "/collect?" + ExpectedQuery(cid, "cd=Skipped+Level+%23+3+caf%C3%A9"));
  EXPECT_EQ(targets[1], "/collect?" + ExpectedQuery(cid, "ec=Menu+%26+more&ea=Rate%3D5"));
  ASSERT_TRUE(StepUntil(world(), [&] { return tracker.inFlight() == 0; }));
  EXPECT_FALSE(std::filesystem::exists(dir() / "analytics-hits.jsonl"));
}

// The shipped setting: every hit is kept as a line of the hit file, and nothing is sent.
TEST_F(AnalyticsTest, AnEmptyEndpointWritesTheHitFileAndSendsNothing) {
  Load(kTracker);
  GoogleAnalytics::instance->LogScreen("MainMenu");
  GoogleAnalytics::instance->LogScreen("Level Selection");
  EXPECT_EQ(services().GetWeb().InFlight(), 0);
  EXPECT_EQ(GoogleAnalytics::instance->inFlight(), 0);
  const auto queries = HitQueries(dir());
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[1],
            ExpectedQuery(services().GetDevice().UniqueIdentifier(), "cd=Level+Selection"));
  EXPECT_EQ(JsonLines(dir() / "analytics-hits.jsonl")[0]["path"], "/collect");
}

// Plain http leaves the machine for no one; a refusal names the endpoint, never the device.
TEST_F(AnalyticsTest, AnEndpointOtherThanHttpsOrThisMachineIsRefused) {
  for (const char* endpoint : {"http://collect.example.com", "ftp://127.0.0.1", "127.0.0.1"}) {
    SCOPED_TRACE(endpoint);
    settings.links.analyticsEndpoint = endpoint;
    Load(kTracker);
    GoogleAnalytics::instance->LogScreen("MainMenu");
    EXPECT_EQ(services().GetWeb().InFlight(), 0);
    const std::string cid = services().GetDevice().UniqueIdentifier();
    for (const std::string& line : world().log().Texts())
      EXPECT_EQ(line.find(cid), std::string::npos) << line;
    EXPECT_TRUE(world().log().ContainsSubstring("hit not sent"));
  }
}

// The day goes on while hits wait on a server that never answers.
TEST_F(AnalyticsTest, AStalledServerDoesNotHoldUpTheDay) {
  StalledServer server;
  settings.links.analyticsEndpoint = server.Url();
  settings.web.timeoutSeconds = 30;
  Load(R"(objects:
  - {name: Trackers, components: [{type: GoogleAnalytics}, {type: FB_Analytics}]}
)");
  for (int i = 0; i < 3; ++i) GoogleAnalytics::instance->LogScreen("Chapter " + std::to_string(i));
  const double before = world().engine().unscaledTime();
  world().Step(120);
  EXPECT_NEAR(world().engine().unscaledTime(), before + 2.0, 0.02);
  EXPECT_EQ(GoogleAnalytics::instance->inFlight(), 3) << "still waiting, in the background";
  FB_Analytics::instance->LogScreen("Chapter 3");
  EXPECT_EQ(EventNames(dir()), std::vector<std::string>{"Chapter_3"});
}

TEST_F(AnalyticsTest, TheEventNameFilter) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Level Selection", "Level_Selection"},
      {"Skipped Level # 3", "Skipped_Level___3"},
      {"3rd Lesson Activity Completed", "rd_Lesson_Activity_Completed"},
      {"3.5", ""},
      {"café au lait", "caf__au_lait"},  // the accent is one run, the space its own
      {"a--b!!c", "a_b_c"},
  };
  for (const Case& c : cases) EXPECT_EQ(FB_Analytics::Filter(c.in), c.out) << c.in;
}

TEST_F(AnalyticsTest, TheTrackerTakesTheBuildsPropertyAtFirstEnable) {
  Prefs::SetInt("AmazonAds", 1);
  Load(kTracker);
  GoogleAnalytics& tracker = *GoogleAnalytics::instance;
  EXPECT_EQ(tracker.propertyID, "UA-000000000-02");
  EXPECT_EQ(tracker.appVersion, "2");
  EXPECT_EQ(tracker.screenRes, "1920x1080");
  Prefs::SetInt("AmazonAds", 0);
  tracker.LogScreen("x");
  EXPECT_EQ(QueryValue(HitQueries(dir()).at(0), "tid"), "UA-000000000-02") << "fixed at enable";
}

// In the first scene the variants not serving this build, and always the iOS one, report
// nowhere: they send nothing at all.
TEST_F(AnalyticsTest, SilencedVariantsSendNothing) {
  Load(R"(objects:
  - name: Page
    components:
      - {type: GoogleAnalytics_Android, propertyID: UA-000000000-03}
      - {type: GoogleAnalytics_Amazon, propertyID: UA-000000000-04}
      - {type: GoogleAnalytics_iOS, propertyID: UA-000000000-05}
)");
  world().Step();
  EXPECT_EQ(GoogleAnalytics_Android::instance->propertyID, "UA-000000000-03");
  EXPECT_EQ(GoogleAnalytics_Amazon::instance->propertyID, kDummyPropertyId);
  EXPECT_EQ(GoogleAnalytics_iOS::instance->propertyID, kDummyPropertyId);
  GoogleAnalytics_Amazon::instance->LogScreen("item");
  GoogleAnalytics_iOS::instance->LogScreen("item");
  GoogleAnalytics_Android::instance->LogScreen("item");
  const auto queries = HitQueries(dir());
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(QueryValue(queries[0], "tid"), "UA-000000000-03");
}

// A second tracker (its scene loaded again) removes itself; the first one keeps reporting.
TEST_F(AnalyticsTest, ALaterTrackerRemovesItself) {
  Load(kTracker);
  GoogleAnalytics* first = GoogleAnalytics::instance.get();
  world().AddScene("Again", kTracker);
  world().engine().LoadScene("Again");
  world().Step(2);
  EXPECT_EQ(GoogleAnalytics::instance.get(), first);
  EXPECT_EQ(world().engine().FindObjectsOfType<GoogleAnalytics>().size(), 1u);
}

}  // namespace
}  // namespace sd::game::test
