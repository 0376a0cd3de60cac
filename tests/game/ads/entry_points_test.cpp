/*
 * Exercises the calls that the rest of the game makes into the adverts, and the scene components
 * around them: panel, rating prompt, connection notice and reminder. Stored flags steer much of
 * this, so cases write them and load a small scene given as YAML. Results are read from the
 * outside, as banners at the SDK, open dialogs, pending notifications, log lines and written hits.
 * What waits for a load or a delay is checked after stepping frames, while the effects of closing
 * a panel or changing focus are checked at once.
 */
#include "tests/game/ads/ads_world.h"

namespace sd::game::test {
namespace {

using EntryPointTest = AdsTest;
using Kind = ads::FullScreenKind;

// Which entry point reaches the controller under which stored flags.
TEST_F(EntryPointTest, TheFlagsDecideWhatReachesTheController) {
  struct Case {
    const char* name;
    void (*entry)();
    int adspur, amazon;
    int covering;  // the advert on screen afterwards, -1 none
  };
  // With adspur at 1 the interstitial is withheld but the rewarded advert still shows; with
  // AmazonAds at 1 neither reaches the screen.
  const Case cases[] = {
      {"interstitial", AddsCalling::Show_Ads, 0, 0, int(Kind::Interstitial)},
      {"interstitial, adverts removed", AddsCalling::Show_Ads, 1, 0, -1},
      {"interstitial, Amazon build", AddsCalling::Show_Ads, 0, 1, -1},
      {"rewarded", AddsCalling::Show_Rewarded_Ads, 0, 0, int(Kind::Rewarded)},
      {"rewarded, adverts removed", AddsCalling::Show_Rewarded_Ads, 1, 0, int(Kind::Rewarded)},
      {"rewarded, Amazon build", AddsCalling::Show_Rewarded_Ads, 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadController();
    // The flags are written after the load, so the controller already holds its adverts and a -1
    // comes from the entry point, not from an advert that was never there.
    Prefs::SetInt("adspur", c.adspur);
    Prefs::SetInt("AmazonAds", c.amazon);
    c.entry();
    world().Step();
    EXPECT_EQ(Covering(), c.covering);
    CloseAdvert();
  }
}

TEST_F(EntryPointTest, RemovedAdvertsRequestNoBanners) {
  for (int adspur : {0, 1}) {
    SCOPED_TRACE(adspur);
    Prefs::SetInt("banner", 1);
    Prefs::SetInt("adspur", adspur);
    LoadController();
    AddsCalling::Top_Banner();
    AddsCalling::Pannels_Banner();
    world().Step(12);
    // Two banners are the one at the top and the one for panels; a single flag must stop both.
    EXPECT_EQ(sdk().VisibleBanners().size(), adspur ? 0u : 2u);
  }
}

// Removing adverts hides the banner and is kept, also without a controller and when repeated.
TEST_F(EntryPointTest, RemovingAdvertsIsKeptAndHidesTheBanner) {
  Prefs::SetInt("banner", 1);
  LoadController();
  AddsCalling::Top_Banner();
  world().Step(12);
  // Stands in for a promotion item on screen, which the removal has to destroy along with the
  // banner.
  world().engine().CreateObject("1 image AppItem(Clone)");
  AddsCalling::iAP_Remove_Ads();
  AddsCalling::iAP_Remove_Ads();
  EXPECT_TRUE(sdk().VisibleBanners().empty());
  EXPECT_EQ(world().engine().Find("1 image AppItem(Clone)"), nullptr);
  EXPECT_EQ(Prefs::GetInt("adspur"), 1);
  EXPECT_EQ(Prefs::GetInt("adspurchased"), 1);

  // Reset by hand, so that the 1 read below can come only from the call made in the scene without
  // a controller.
  Prefs::SetInt("adspur", 0);
  Load("objects: []");
  AddsCalling::iAP_Remove_Ads();
  EXPECT_EQ(Prefs::GetInt("adspur"), 1) << "no controller: the removal is still kept";
}

// Store links carry the package the device reports, encoded into the query.
TEST_F(EntryPointTest, StoreLinksEncodeThePackage) {
  settings.ids.Package = "com.example.school day&x=1";
  Load("objects: [{name: Trackers, components: [{type: GoogleAnalytics}]}]");
  // The package holds the characters that would break a query: the space becomes "+", "&" becomes
  // "%26" and "=" becomes "%3D".
  EXPECT_EQ(AddsCalling::StoreLink(),
            "https://play.google.com/store/apps/details?id=com.example.school+day%26x%3D1");
  Prefs::SetInt("AmazonAds", 1);
  EXPECT_EQ(AddsCalling::StoreLink(),
            "https://www.amazon.com/gp/mas/dl/android?p=com.example.school+day%26x%3D1");
  // Cleared so that the checks below see only the lines of the next call.
  world().log().Clear();
  AddsCalling::More_Games();  // the Amazon build rates instead
  EXPECT_TRUE(world().log().ContainsSubstring("browser: https://www.amazon.com/"));
  EXPECT_EQ(HitScreens(dir()), std::vector<std::string>{"RU"});
  world().log().Clear();
  AddsCalling::Open_PrivacyPolicy();  // no address in this build: nothing opens
  EXPECT_TRUE(world().log().Texts().empty());
}

// A panel with the panel banner: the flag follows it, the banner comes and goes with it, and
// with no network banner the in-house one is brought to the front while it is open.
TEST_F(EntryPointTest, APanelCarriesThePanelBannerWhileOpen) {
  Prefs::SetInt("POP", 1);
  Prefs::SetInt("banner", 0);
  Load(R"(objects:
  - {name: Admob, components: [{type: AdmobScript}]}
  - {name: Panel, active: false, components: [{type: NativeAdsController}]}
)");
  world().engine().Instantiate("Ban");
  // Gives the controller time to start and the in-house banner time to settle before the panel
  // opens.
  world().Step(30);
  SceneObject& panel = world().Get("Panel");
  Canvas& ban = world().engine().Find("Ban(Clone)")->GetComponent<Canvas>();
  panel.SetActive(true);
  world().Step(12);
  EXPECT_EQ(Prefs::GetInt("PBFO"), 1);
  // The stored banner setting is 0, yet the panel banner shows: it does not depend on that
  // setting.
  EXPECT_EQ(sdk().VisibleBanners().size(), 1u);
  EXPECT_EQ(ban.sortingOrder, 2);
  EXPECT_NE(world().engine().Find("Ban(Clone)/Wide"), nullptr);
  panel.SetActive(false);
  // No frame is stepped after the panel closes, so the flag, the banner and the sorting order must
  // all be put back during the deactivation itself.
  EXPECT_EQ(Prefs::GetInt("PBFO"), 0);
  EXPECT_TRUE(sdk().VisibleBanners().empty());
  EXPECT_EQ(ban.sortingOrder, -10);
  EXPECT_EQ(world().engine().Find("Ban(Clone)/Wide"), nullptr);
}

TEST_F(EntryPointTest, TheRatingPromptWaitsForALeftMenuAndNoSuppression) {
  struct Case {
    int pop, mgru;
    bool prompt;
  };
  // POP at 1 records that the menu was left and MGRU at 1 suppresses the prompt, so just the
  // middle case opens a dialog.
  for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << c.pop << c.mgru);
    Prefs::SetInt("POP", c.pop);
    Prefs::SetInt("MGRU", c.mgru);
    Load("objects: [{name: Rate, components: [{type: PopupView}]}]");
    // The prompt comes with a delay; 130 frames are a little over two seconds.
    world().Step(130);
    const OpenDialog* open = services().GetDialogs().Current();
    ASSERT_EQ(open != nullptr, c.prompt);
    if (open) {
      EXPECT_EQ(open->title, "Like this game?");
      EXPECT_EQ(open->link, AddsCalling::StoreLink());
    }
  }
}

TEST_F(EntryPointTest, TheNoConnectionNoticeShowsOncePerProcess) {
  Load("objects: [{name: Rate, components: [{type: PopupView}]}]");
  services().GetDevice().SetNetworkOverride(false);
  world().Step();
  ASSERT_NE(services().GetDialogs().Current(), nullptr);
  EXPECT_EQ(services().GetDialogs().Current()->title, "No Internet!");
  services().GetDialogs().Answer(DialogResult::Ok);
  world().Step();
  EXPECT_TRUE(world().log().Contains("Ok button Clicked"));
  // Going online and offline again makes a fresh loss of connection. Without it the last check
  // would only show that one lasting outage is not reported twice.
  services().GetDevice().SetNetworkOverride(true);
  world().Step();
  services().GetDevice().SetNetworkOverride(false);
  world().Step(3);
  EXPECT_EQ(services().GetDialogs().Current(), nullptr);
}

TEST_F(EntryPointTest, LosingFocusSchedulesOneReminderAndRegainingItCancels) {
  Load(R"(objects:
  - {name: Note, components: [{type: TestNotifications, messeges: [Come back, Class is waiting]}]}
)");
  world().engine().SendApplicationFocus(false);
  const auto& pending = services().GetNotifications().Pending();
  // Two texts are configured, but a loss of focus schedules one notification. It is pending
  // without a frame being stepped, because the focus callback schedules it directly.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].title, "School Day");
  EXPECT_EQ(pending[0].customData, TestNotifications::kOpenedData);
  world().engine().SendApplicationFocus(true);
  EXPECT_TRUE(services().GetNotifications().Pending().empty());
}

}  // namespace
}  // namespace sd::game::test
