/*
 * Drives MobileAds with made-up times passed to Poll, so loads, shows and closes fall due without
 * real waiting. A test creates an advert, subscribes to its events, starts a load, polls up to the
 * due time and then compares what was delivered and at which frame. Requests such as LoadAd and
 * Show are made between polls, and their outcome reaches callbacks inside a later Poll on the
 * polling thread. The headless flag decides whether a full-screen advert closes by itself or waits
 * for CloseFullScreenAd.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/services.h"

namespace sd::ads {
namespace {

// A well-formed unit id: "ca-app-pub-", 16 digits, a slash and 10 digits. The tests use it for
// every kind of advert, since only the shape matters here.
constexpr const char* kUnit = "ca-app-pub-3940256099942544/1033173712";

// Settings with round numbers, so expected event times can be worked out by hand: a load started
// at 0 is due at 1, and a headless full-screen advert shown at 1 closes at 3.
AdNetworkSettings Network() {
  AdNetworkSettings s;
  s.seed = 7;
  s.initializeSeconds = 0.1;
  s.closeAfterSeconds = 2;
  // Gives all five kinds the same one-second load and no failures. Tests that need something else
  // change their own copy.
  for (auto* kind : {&s.banner, &s.interstitial, &s.rewarded, &s.rewardedInterstitial, &s.appOpen})
    *kind = {1.0, 0.0, 0.0};
  return s;
}

// Records events with the time of the frame that delivered them.
struct Recorder {
  double now = 0;
  std::vector<std::string> events;
  void Add(const std::string& what) { events.push_back(what + "@" + std::to_string(now)); }
  void Step(MobileAds& ads, double t) {
    // Set before Poll because the callbacks run inside it and read now.
    now = t;
    ads.Poll(t);
  }
  void Run(MobileAds& ads, double from, double to, double dt = 0.25) {
    // The small tolerance keeps the last frame when repeated addition of dt lands just above `to`.
    // Steps of 0.25 are exact, but a step such as 0.1 is not.
    for (double t = from; t <= to + 1e-9; t += dt) Step(ads, t);
  }
};

std::string At(const std::string& what, double t) {
  return what + "@" + std::to_string(t);
}

TEST(AdsTest, InterstitialLoadsShowsAndClosesOnItsOwnHeadless) {
  MobileAds ads(Network(), /*headless=*/true);
  Recorder r;
  auto ad = ads.CreateInterstitial(kUnit);
  ad->Loaded.Add([&] { r.Add("loaded"); });
  ad->Opening.Add([&] { r.Add("opening"); });
  ad->Closed.Add([&] { r.Add("closed"); });
  ad->FailedToLoad.Add([&](const AdError& e) { r.Add("failed " + e.message); });

  // Sets the advert clock to 0 before the load starts, so the one-second load is due at exactly
  // 1.0.
  r.Step(ads, 0);
  ad->LoadAd(AdRequest{}.AddKeyword("unity-admob-sample"));
  r.Run(ads, 0.25, 1.0);
  ASSERT_TRUE(ad->IsLoaded());
  // Shown after the poll at 1.0. The opening event waits for the next frame, 1.25, but the two
  // seconds on screen count from 1.0, so the close arrives at 3.0 and not at 3.25.
  ad->Show();
  EXPECT_TRUE(ads.IsFullScreenAdShowing());
  EXPECT_FALSE(ad->IsLoaded()) << "an advert is shown once";
  ASSERT_TRUE(ads.FullScreenAd());
  EXPECT_EQ(ads.FullScreenAd()->kind, FullScreenKind::Interstitial);
  // Runs two frames past the close, so a repeated or late event would show up in the list.
  r.Run(ads, 1.25, 3.5);
  EXPECT_FALSE(ads.IsFullScreenAdShowing());
  EXPECT_EQ(r.events,
            (std::vector<std::string>{At("loaded", 1.0), At("opening", 1.25), At("closed", 3.0)}));
}

TEST(AdsTest, DesktopAdvertStaysUntilClosed) {
  MobileAds ads(Network(), /*headless=*/false);
  Recorder r;
  auto ad = ads.CreateRewarded(kUnit);
  ad->EarnedReward.Add([&](const Reward& reward) { r.Add("reward " + reward.type); });
  ad->Closed.Add([&] { r.Add("closed"); });
  ad->LoadAd({});
  r.Run(ads, 0, 1);
  ad->Show();
  // One-second steps from 1.25 reach 59.25, far beyond closeAfterSeconds = 2. With headless off
  // that setting must not close the advert, and no reward may be given yet.
  r.Run(ads, 1.25, 60, 1);
  EXPECT_TRUE(ads.IsFullScreenAdShowing());
  EXPECT_TRUE(r.events.empty());
  // Closing only queues the events. Both arrive in the poll at 61, with the reward ahead of the
  // close.
  ads.CloseFullScreenAd();
  r.Step(ads, 61);
  EXPECT_EQ(r.events, (std::vector<std::string>{At("reward coins", 61), At("closed", 61)}));
}

TEST(AdsTest, MalformedUnitIdsFailToLoad) {
  const char* bad[] = {
      "",
      "ca-app-pub-3940256099942544~3347511713",   // an application id, not a unit id
      "ca-app-pub-394025609994254/1033173712",    // 15 digits
      "ca-app-pub-3940256099942544/103317371",    // 9 digits
      "ca-app-pub-394025609994254x/1033173712",   // not a digit
      "ca-app-pub-3940256099942544/1033173712 ",  // trailing space
      "xa-app-pub-3940256099942544/1033173712",
  };
  MobileAds ads(Network(), true);
  double t = 0;
  for (const char* id : bad) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(IsAdUnitId(id));
    auto ad = ads.CreateInterstitial(id);
    std::optional<AdError> error;
    ad->FailedToLoad.Add([&](const AdError& e) { error = e; });
    ad->LoadAd({});
    // Each id gets its own second on a clock that only moves forward, because all the ids share
    // one MobileAds.
    ads.Poll(t += 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, AdError::InvalidRequest);
    // The message has to show the expected form itself. The empty id and the "xa-" id do not
    // contain this prefix, so echoing the id would not be enough.
    EXPECT_NE(error->message.find("ca-app-pub-"), std::string::npos) << error->message;
    EXPECT_FALSE(ad->IsLoaded());
  }
  EXPECT_TRUE(IsAdUnitId(kUnit));
}

TEST(AdsTest, SameSeedGivesSameOutcomes) {
  // One complete run with its own MobileAds. It returns a letter for each load in delivery order,
  // L for loaded and F for failed.
  auto run = [](std::uint64_t seed) {
    auto settings = Network();
    settings.seed = seed;
    settings.interstitial.failRate = 0.5;
    MobileAds ads(settings, true);
    std::string outcomes;
    // Keeps every advert alive until the poll delivers its outcome; otherwise each would be
    // released at the end of its loop pass.
    std::vector<std::shared_ptr<InterstitialAd>> held;
    for (int i = 0; i < 32; ++i) {
      auto ad = ads.CreateInterstitial(kUnit);
      ad->Loaded.Add([&] { outcomes += 'L'; });
      ad->FailedToLoad.Add([&](const AdError& e) {
        EXPECT_EQ(e.code, AdError::NoFill);
        outcomes += 'F';
      });
      ad->LoadAd({});
      held.push_back(ad);
    }
    // All 32 loads started at time 0 and are due by 1, so a single poll delivers the lot.
    ads.Poll(1);
    return outcomes;
  };
  auto first = run(7);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first, run(7));
  // Both letters must occur, or two equal strings would prove nothing about the seed. A fail rate
  // that was ignored would give 32 times the same letter.
  EXPECT_NE(first.find('L'), std::string::npos);
  EXPECT_NE(first.find('F'), std::string::npos);
}

TEST(AdsTest, EventsAreProducedAwayFromAndDeliveredOnThePollingThread) {
  auto settings = Network();
  // The load is due at once, while initialisation still takes 0.1 seconds. That gap separates the
  // first poll from the second below.
  settings.interstitial.loadSeconds = 0;
  MobileAds ads(settings, true);
  auto main = std::this_thread::get_id();
  // Has no lock. That works only because every callback that appends to it runs on the polling
  // thread, which is the very thing being tested.
  std::vector<std::thread::id> seen;
  auto ad = ads.CreateInterstitial(kUnit);
  ad->Loaded.Add([&] { seen.push_back(std::this_thread::get_id()); });
  ads.Initialize([&] { seen.push_back(std::this_thread::get_id()); });
  ad->LoadAd({});
  std::thread other(
      [&] { ads.RunOnMainThread([&] { seen.push_back(std::this_thread::get_id()); }); });
  // After the join the action is certainly queued, so the count of two below does not depend on
  // thread timing.
  other.join();
  // The worker has long finished; nothing reaches game code before the frame polls.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(seen.empty());
  ads.Poll(0);
  EXPECT_EQ(seen.size(), 2u) << "the action and the load; initialisation is due later";
  ads.Poll(0.1);
  ASSERT_EQ(seen.size(), 3u);
  for (auto id : seen) EXPECT_EQ(id, main);
  EXPECT_TRUE(ads.IsInitialized());
}

TEST(AdsTest, RewardedShowFailures) {
  MobileAds ads(Network(), false);
  auto first = ads.CreateRewarded(kUnit);
  auto second = ads.CreateRewarded(kUnit);
  std::vector<std::string> failures;
  for (auto* ad : {first.get(), second.get()}) {
    ad->FailedToShow.Add([&](const AdError& e) { failures.push_back(e.message); });
  }
  // The refusal is queued, not reported from inside Show, and the poll at 0 delivers it.
  first->Show();  // before it loaded
  ads.Poll(0);
  first->LoadAd({});
  second->LoadAd({});
  ads.Poll(1);
  // With headless off the first advert stays up, so the second one, though loaded, finds the
  // screen taken.
  first->Show();
  second->Show();  // while the first covers the screen
  ads.Poll(1.1);
  EXPECT_EQ(failures, (std::vector<std::string>{"The advert is not ready.",
                                                "Another advert covers the screen."}));
  // The refused advert must not replace the one on screen.
  EXPECT_EQ(ads.FullScreenAd()->unitId, first->UnitId());
}

TEST(AdsTest, RewardedInterstitialCompletesAndPresentsOnce) {
  MobileAds ads(Network(), true);
  Recorder r;
  // The callback hands over the advert, and this pointer keeps it alive for both Show calls.
  std::shared_ptr<RewardedInterstitialAd> held;
  ads.LoadRewardedInterstitial(kUnit, {}, [&](auto ad, std::optional<AdError> error) {
    EXPECT_FALSE(error);
    held = ad;
  });
  std::optional<AdError> badError;
  // Starts as true so that the check for false also proves the callback ran and passed a null
  // advert.
  bool badAd = true;
  ads.LoadRewardedInterstitial("bad", {}, [&](auto ad, std::optional<AdError> error) {
    badAd = ad != nullptr;
    badError = error;
  });
  r.Run(ads, 0, 1);
  ASSERT_TRUE(held);
  EXPECT_FALSE(badAd);
  ASSERT_TRUE(badError);
  held->Presented.Add([&] { r.Add("presented"); });
  held->Dismissed.Add([&] { r.Add("dismissed"); });
  held->FailedToPresent.Add([&](const AdError&) { r.Add("failed"); });
  held->Show([&](const Reward&) {
    r.Add("reward");
    // The controller's pattern: the reward hands more work to the next frame.
    ads.RunOnMainThread([&] { r.Add("next frame"); });
  });
  r.Run(ads, 1.25, 3.5);
  // The advert was used up by the first Show, so this one fails, and the failure arrives at the
  // next frame, 3.75.
  held->Show({});
  r.Step(ads, 3.75);
  EXPECT_EQ(r.events, (std::vector<std::string>{At("presented", 1.25), At("reward", 3.0),
                                                At("dismissed", 3.0), At("next frame", 3.25),
                                                At("failed", 3.75)}));
}

TEST(AdsTest, AppOpenReportsImpressionAndPaidValue) {
  auto settings = Network();
  settings.paidCurrency = "EUR";
  // Five thousand million is above 4,294,967,295, so the value would be cut if any step kept it in
  // 32 bits.
  settings.paidValueMicros = 5'000'000'000LL;  // beyond 32 bits
  MobileAds ads(settings, true);
  Recorder r;
  std::shared_ptr<AppOpenAd> held;
  ads.LoadAppOpen(kUnit, ScreenOrientation::LandscapeLeft, {},
                  [&](auto ad, std::optional<AdError>) { held = ad; });
  r.Run(ads, 0, 1);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->Orientation(), ScreenOrientation::LandscapeLeft);
  held->Presented.Add([&] { r.Add("presented"); });
  held->ImpressionRecorded.Add([&] { r.Add("impression"); });
  held->Paid.Add(
      [&](const AdValue& v) { r.Add("paid " + v.currencyCode + std::to_string(v.value)); });
  held->Dismissed.Add([&] { r.Add("dismissed"); });
  held->Show();
  // Presented, impression and paid share the frame after Show, in that order. The dismissal
  // follows two seconds after the show at 1.0.
  r.Run(ads, 1.25, 3.25);
  EXPECT_EQ(r.events,
            (std::vector<std::string>{At("presented", 1.25), At("impression", 1.25),
                                      At("paid EUR5000000000", 1.25), At("dismissed", 3.0)}));
}

TEST(AdsTest, OfflineLoadsFailWithANetworkError) {
  bool online = false;
  // The third argument is asked for the network state. The unit id is valid, so the error can only
  // come from being offline.
  MobileAds ads(Network(), true, [&] { return online; });
  std::optional<AdError> error;
  ads.LoadAppOpen(kUnit, ScreenOrientation::LandscapeLeft, {},
                  [&](auto, std::optional<AdError> e) { error = e; });
  ads.Poll(1);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, AdError::NetworkError);
}

TEST(AdsTest, BannersShowWhenLoadedAndDroppedBannersHearNothing) {
  MobileAds ads(Network(), true);
  auto top = ads.CreateBannerView(kUnit, AdSize::Banner(), AdPosition::Top);
  auto dropped = ads.CreateBannerView(kUnit, AdSize::MediumRectangle(), AdPosition::BottomLeft);
  int loaded = 0;
  top->Loaded.Add([&] { ++loaded; });
  dropped->Loaded.Add([&] { ++loaded; });
  top->LoadAd({});
  dropped->LoadAd({});
  EXPECT_TRUE(ads.VisibleBanners().empty()) << "nothing to draw before the load";
  // Released while its load is still in flight. The poll below must neither call its listener nor
  // list it as visible, hence one load and one visible banner.
  dropped.reset();
  ads.Poll(1);
  EXPECT_EQ(loaded, 1);
  auto visible = ads.VisibleBanners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].size, AdSize::Banner());
  EXPECT_EQ(visible[0].position, AdPosition::Top);
  // Hiding takes a loaded banner out of the drawing list without destroying it.
  top->Hide();
  EXPECT_TRUE(ads.VisibleBanners().empty());
}

TEST(AdsTest, AReloadSupersedesTheLoadInFlight) {
  auto settings = Network();
  settings.banner = {1.0, 0.0, 0.0};
  MobileAds ads(settings, true);
  auto banner = ads.CreateBannerView(kUnit, AdSize::SmartBanner(), AdPosition::Top);
  std::vector<double> loads;
  double now = 0;
  banner->Loaded.Add([&] { loads.push_back(now); });
  banner->LoadAd({});
  // Half way through the first load, which would be due at 1.0. The second LoadAd restarts the
  // wait from 0.5, so the only event comes at 1.5 and the poll at 1.0 stays silent.
  ads.Poll(now = 0.5);
  banner->LoadAd({});
  for (double t : {1.0, 1.5}) ads.Poll(now = t);
  EXPECT_EQ(loads, std::vector<double>{1.5});
}

TEST(AdsTest, ACallbackThatThrowsIsLoggedAndLaterEventsStillArrive) {
  CaptureSink log;
  MobileAds ads(Network(), true);
  auto a = ads.CreateInterstitial(kUnit);
  auto b = ads.CreateInterstitial(kUnit);
  bool bLoaded = false;
  // Both loads are due in the same Poll and this one was started first. The exception must be
  // caught per callback, or b would miss its event and the error would leave Poll.
  a->Loaded.Add([] { throw std::runtime_error("boom"); });
  b->Loaded.Add([&] { bLoaded = true; });
  a->LoadAd({});
  b->LoadAd({});
  ads.Poll(1);
  EXPECT_TRUE(bLoaded);
  EXPECT_TRUE(log.ContainsSubstring("boom"));
}

}  // namespace
}  // namespace sd::ads
