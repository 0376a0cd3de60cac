/*
 * Drives the advert controller against a simulated network and checks which banners are up, which
 * full-screen advert covers the game and which requests follow a show. Network behaviour is set
 * before LoadController, because the controller asks for its first adverts as it starts. Loads
 * take simulated time, so the tests step frames between a request and the check of its result.
 * Covering() yields the kind of advert on screen, or -1, and CloseAdvert() dismisses it before the
 * next show or resume is tried.
 */
#include "tests/game/ads/ads_world.h"

namespace sd::game::test {
namespace {

using ControllerTest = AdsTest;
using Kind = ads::FullScreenKind;
using Device = DeviceTypeChecker::ENUM_Device_Type;

TEST(DeviceTypeTest, PhoneByDiagonalOrByLongScreen) {
  struct Case {
    const char* name;
    int width, height;
    float dpi;
    Device expected;
  };
  // The diagonal in inches is the pixel diagonal over the dpi: 1920 by 1080 gives 2203 / 400 =
  // 5.5, and 1920 by 1200 gives 2264 / 226 = 10.0. The third screen measures 2326 / 332 = 7.0 and
  // counts as a phone for its long shape; the fourth measures 1800 / 300 = 6.0 and counts as one
  // in spite of its squarish shape. The last row swaps the sides of the second and must get the
  // same answer.
  const Case cases[] = {
      {"5.5-inch 16:9", 1920, 1080, 400, Device::Phone},
      {"10-inch 16:10", 1920, 1200, 226, Device::Tablet},
      {"7-inch 2.1:1 (ratio rule)", 2100, 1000, 332, Device::Phone},
      {"6-inch 4:3 (diagonal rule)", 1440, 1080, 300, Device::Phone},
      {"portrait tablet", 1200, 1920, 226, Device::Tablet},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeviceTypeChecker::GetDeviceType(c.width, c.height, c.dpi), c.expected) << c.name;
}

TEST_F(ControllerTest, BannerSizeAndPlaceFollowTheSettingAndTheDevice) {
  struct Case {
    const char* name;
    int banner;
    bool tablet;
    ads::AdSize top;
  };
  const Case cases[] = {
      {"smart", 1, false, ads::AdSize::SmartBanner()},
      {"sized on a phone", 2, false, ads::AdSize::Banner()},
      {"sized on a tablet", 2, true, ads::AdSize::IABBanner()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::SetInt("banner", c.banner);
    LoadController();
    if (c.tablet)
      Screen::Set(1920, 1200, 226);
    else
      Screen::Set(1920, 1080, 400);
    controller().RequestBanner();
    controller().RequestPanelBanner();
    // TestSettings gives a load 0.1 s, about 6 frames at 60 a second, so 12 frames let both
    // banners arrive.
    world().Step(12);
    const auto banners = sdk().VisibleBanners();
    // Fatal, since the lines below index into the list; the top banner was requested first and is
    // expected at index 0.
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0].size, c.top);
    EXPECT_EQ(banners[0].position, ads::AdPosition::Top);
    EXPECT_EQ(banners[1].size, c.tablet ? (ads::AdSize{360, 300}) : ads::AdSize::MediumRectangle());
    EXPECT_EQ(banners[1].position, ads::AdPosition::BottomLeft);
  }
}

// Hiding reaches only the newest banner, so replacing one must leave a single banner up; a
// setting without a banner takes the old one down.
TEST_F(ControllerTest, AReplacedBannerLeavesTheScreen) {
  Prefs::SetInt("banner", 1);
  LoadController();
  controller().RequestBanner();
  world().Step(12);
  controller().RequestBanner();
  world().Step(12);
  EXPECT_EQ(sdk().VisibleBanners().size(), 1u);
  controller().Hidee();
  EXPECT_TRUE(sdk().VisibleBanners().empty());

  controller().RequestBanner();
  world().Step(12);
  // With setting 3 a request still removes the old banner, and it leaves the view null.
  Prefs::SetInt("banner", 3);
  controller().RequestBanner();
  world().Step(12);
  EXPECT_TRUE(sdk().VisibleBanners().empty());
  EXPECT_EQ(controller().bannerView, nullptr);
}

TEST_F(ControllerTest, AFailedBannerBringsUpTheInHouseOneWhenThere) {
  settings.adNetwork.banner.failRate = 1;
  for (bool ban : {false, true}) {
    SCOPED_TRACE(ban);
    Prefs::SetInt("banner", 1);
    LoadController();
    if (ban) world().engine().Instantiate("Ban");
    // The in-house banner settles its layout on its first frame, so it gets one before the failed
    // load calls for it.
    world().Step();
    controller().RequestBanner();
    world().Step(12);
    EXPECT_TRUE(sdk().VisibleBanners().empty());
    SceneObject* wide = world().engine().Find("Ban(Clone)/Wide");
    EXPECT_EQ(wide != nullptr, ban) << "the in-house banner is on exactly when it exists";
  }
}

// Without a loaded interstitial the setting decides whether a rewarded advert stands in; the
// requests after it are made either way.
TEST_F(ControllerTest, AMissingInterstitialShowsARewardedAdvertOnlyWhenAllowed) {
  settings.adNetwork.interstitial.failRate = 1;
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    settings.adverts.rewardedInPlaceOfInterstitial = allowed;
    LoadController();
    // Both handles are taken before the show, so that a different handle afterwards proves a new
    // request.
    auto interstitial = controller().interstitialAd;
    auto rewarded = controller().rewardedAd;
    AddsCalling::Show_Ads();
    EXPECT_EQ(Covering(), allowed ? int(Kind::Rewarded) : -1);
    EXPECT_EQ(Prefs::GetInt("AppIsOpen"), allowed ? 1 : 0);
    EXPECT_NE(controller().interstitialAd, interstitial) << "a new interstitial is requested";
    EXPECT_NE(controller().rewardedAd, rewarded) << "and a new rewarded video";
  }
}

// Asking again while the replacement is still loading keeps that load: chapters completed in
// quick succession still get their adverts once it arrives.
TEST_F(ControllerTest, AnInterstitialStillLoadingIsNotAskedForAgain) {
  settings.adNetwork.interstitial.loadSeconds = 1;
  LoadController();
  world().Step(40);
  AddsCalling::Show_Ads();
  CloseAdvert();
  // The show just closed has already requested this replacement, whose one-second load has barely
  // begun when the next call comes.
  auto loading = controller().interstitialAd;
  AddsCalling::Show_Ads();
  EXPECT_EQ(Covering(), -1);
  EXPECT_EQ(controller().interstitialAd, loading);
  // 60 frames cover the one-second load. The equal handle above is what tells a load that was kept
  // from one that was started over.
  world().Step(60);
  AddsCalling::Show_Ads();
  EXPECT_EQ(Covering(), int(Kind::Interstitial));
}

// "Held" means loaded: a rewarded video still loading gives way to the rewarded interstitial.
TEST_F(ControllerTest, AnUnloadedRewardedVideoGivesWayToTheRewardedInterstitial) {
  settings.adNetwork.rewarded.loadSeconds = 60;
  LoadController();
  // The handle exists while its advert is still loading, so a null check alone could not tell the
  // two states apart. At 60 s the load would need 3600 frames and cannot finish within this test.
  ASSERT_NE(controller().rewardedAd, nullptr);
  ASSERT_NE(controller().rewardedInterstitialAd, nullptr);
  AddsCalling::Show_Rewarded_Ads();
  world().Step();
  EXPECT_EQ(Covering(), int(Kind::RewardedInterstitial));
}

// The window after a show in which a resume offers no app-open advert is two seconds of real
// time: a paused game (time scale 0) does not stretch it.
TEST_F(ControllerTest, AResumeJustAfterAShowOffersNoAppOpenAdvert) {
  struct Case {
    double after;
    bool appOpen;
  };
  for (const Case c : {Case{1.9, false}, Case{2.1, true}}) {
    SCOPED_TRACE(c.after);
    // A flag left at 1 by an earlier show would hold back the offer, so each pass starts with the
    // window closed.
    Prefs::SetInt("AppIsOpen", 0);
    LoadController();
    Time::SetTimeScale(0);
    AddsCalling::Show_Ads();
    ASSERT_EQ(Covering(), int(Kind::Interstitial));
    CloseAdvert();
    // 1.9 gives 114 - 2 = 112 frames and 2.1 gives 126 - 2 = 124, that is 1.87 s and 2.07 s: one
    // on either side of the two-second window.
    world().Step(int(c.after * 60) - 2);
    world().engine().SendApplicationPause(true);
    world().engine().SendApplicationPause(false);
    world().Step();
    EXPECT_EQ(Covering(), c.appOpen ? int(Kind::AppOpen) : -1);
    // The time scale is global, so it is put back for the next pass and for later tests.
    Time::SetTimeScale(1);
  }
}

TEST_F(ControllerTest, TheAppOpenAdvertShowsOnceAndNotWhileShowing) {
  LoadController();
  controller().ShowAOAd();
  world().Step();
  EXPECT_EQ(Covering(), int(Kind::AppOpen));
  EXPECT_TRUE(AdmobScript::isShowingAd);
  controller().ShowAOAd();  // on screen already: nothing
  EXPECT_EQ(world().log().Count("Ads: app-open advert shown"), 1u);
  CloseAdvert();
  EXPECT_FALSE(AdmobScript::isShowingAd);
  EXPECT_TRUE(world().log().Contains("Closed app open ad"));
  // Unlike the rewarded handle, this one stays null until its load has finished.
  EXPECT_EQ(controller().AppIsOpenAd, nullptr) << "the replacement is still loading";
  world().Step(12);
  EXPECT_NE(controller().AppIsOpenAd, nullptr);
}

TEST_F(ControllerTest, AFailedAppOpenLoadIsNotRetriedThisLaunch) {
  settings.adNetwork.appOpen.failRate = 1;
  LoadController();
  EXPECT_TRUE(world().log().ContainsSubstring("Failed to load the ad. (reason: "));
  for (int i = 0; i < 3; ++i) {
    world().engine().SendApplicationPause(true);
    world().engine().SendApplicationPause(false);
    world().Step(12);
  }
  EXPECT_EQ(Covering(), -1);
  EXPECT_EQ(world().log().Count("Ads: app-open advert shown"), 0u);
}

// A second "Admob(Clone)" removes itself without starting the SDK again or asking for adverts.
TEST_F(ControllerTest, ALaterCopyDoesNothing) {
  LoadController();
  AdmobScript* first = &controller();
  auto interstitial = first->interstitialAd;
  SceneObject* copy = world().engine().Instantiate("Admob");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<AdmobScript>().interstitialAd, nullptr);
  // The copy is gone after these frames, so its pointer must not be used below this point.
  world().Step(2);
  EXPECT_EQ(AdmobScript::instance.get(), first);
  EXPECT_EQ(first->interstitialAd, interstitial);
  // Instantiate adds "(Clone)" to the name, so this lookup is aimed at the copy and not at the
  // first controller.
  EXPECT_EQ(world().engine().Find("Admob(Clone)"), nullptr);
}

}  // namespace
}  // namespace sd::game::test
