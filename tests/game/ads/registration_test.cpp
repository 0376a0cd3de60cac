/*
 * Holds the list of names through which scenes and templates reach the advert components, and
 * compares it with the type registry. Each row gives a type, the fields a scene may set, the
 * operations it may call and the state it may not write. Field and operation names are looked up
 * as text, so renaming one in a class without its registration, or the reverse, is harmless here,
 * while a changed registered name fails.
 */
#include "tests/game/ads/ads_world.h"

namespace sd::game::test {
namespace {

// Every field and operation the advert scenes and templates may wire, by the names they use;
// what the game sets is state that a scene may not write.
TEST(AdsRegistration, NamesEveryFieldAndOperation) {
  struct Case {
    const char* type;
    // Fields and state are both found by FindField; its state flag alone tells them apart, so
    // moving a name between the two lists changes what is demanded of it.
    std::vector<const char*> fields;
    std::vector<const char*> operations;
    std::vector<const char*> state;
  };
  // A row with three empty lists still demands that the type is registered. The same name can
  // differ by type: propertyID is state in GoogleAnalytics but may be wired in
  // GoogleAnalytics_Android. Names that are registered but not listed here go unnoticed, so a new
  // field needs its own entry.
  const Case cases[] = {
      {"Adds", {"SmartBanner", "TopBanner", "IsFamily", "IsAmazon"}, {}, {}},
      {"AddData", {"AddsPrefab"}, {}, {}},
      {"BundleIdList", {}, {}, {"instance", "urls", "onlyOnDisplay"}},
      {"GoogleAnalytics",
       {},
       {"LogScreen"},
       {"instance", "propertyID", "bundleID", "appName", "appVersion", "screenRes", "clientID"}},
      {"GoogleAnalytics_Android",
       {"propertyID", "bundleID", "appName", "appVersion"},
       {"LogScreen"},
       {"screenRes", "clientID"}},
      {"GoogleAnalytics_Amazon", {"propertyID"}, {"LogScreen"}, {"clientID"}},
      {"GoogleAnalytics_iOS", {"propertyID"}, {"LogScreen"}, {"clientID"}},
      {"FB_Analytics", {}, {"LogScreen"}, {"instance"}},
      {"cu", {}, {"callnow"}, {}},
      {"AdmobScript",
       {"OnAdLoadedEvent", "OnAdFailedToLoadEvent", "OnAdOpeningEvent", "OnAdFailedToShowEvent",
        "OnUserEarnedRewardEvent", "OnAdClosedEvent"},
       {"RequestBanner", "RequestPanelBanner", "Hidee", "NBHidee", "showInterstitial",
        "ShowRewardBasedVideo", "ShowRewardedInterstitialAd", "RequestAndLoadInterstitialAd",
        "RequestAndLoadRewardedAd", "RequestAndLoadRewardedInterstitialAd", "LoadAd", "ShowAOAd",
        "Changeit", "ShowAdIfAvailable", "OpenAdInspector"},
       {"instance", "isShowingAd", "bannerView", "NativebannerView", "interstitialAd", "rewardedAd",
        "rewardedInterstitialAd", "AppIsOpenAd"}},
      {"AddsCalling",
       {},
       {"Show_Ads", "Show_Rewarded_Ads", "Top_Banner", "Pannels_Banner", "iAP_Remove_Ads",
        "More_Games", "Show_Rating", "Open_PrivacyPolicy", "Amazon_Show_Ads"},
       {}},
      {"HideBanner", {}, {}, {}},
      {"HideBanner1", {}, {}, {}},
      {"Hbanner", {}, {}, {}},
      {"NativeAdsController", {}, {"NextScene"}, {}},
      {"disable_em", {}, {}, {}},
      {"PopupView", {}, {}, {"internet"}},
      {"TestNotifications", {"openText", "messeges"}, {}, {"messege", "index"}},
      {"ShowGameAds",
       {},
       {"Show_Ads", "Show_Rewarded_Ads", "Show_Amazon_Ads", "Load_FB_Native_Scene"},
       {}},
      {"ShowIndieAds",
       {},
       {"Show_Admob", "Show_Banners", "Show_AdC_Amazon", "Load_FB_Native_Scene"},
       {}},
      {"admobdemo", {"ShowGameAds", "ShowIndieAds"}, {"Show_Game_Ads", "Show_Indie_Ads"}, {}},
      {"MainMenuIH", {}, {}, {}},
      {"DOYU", {}, {}, {"instance"}},
      {"DOYU1", {}, {}, {}},
      {"ScrollViewAdd", {}, {}, {"AdLoaded"}},
      {"LevelsAdsHandler", {}, {}, {"m_ScrollRect", "m_ScrollViewAdd", "c"}},
      {"LevelAdSet", {}, {}, {}},
      {"disapleit", {}, {}, {}},
      {"NutralBuild", {}, {"SwitchOff"}, {}},
      {"GoAwayAtEscapeKey", {}, {}, {}},
      {"BigImageController", {}, {}, {"mine", "inhouse"}},
  };
  // A registry of its own, filled with core and game types, is enough; no scene or service is
  // started.
  reflect::Registry registry;
  reflect::RegisterCoreTypes(registry);
  RegisterAllTypes(registry);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const reflect::TypeInfo* type = registry.FindType(c.type);
    // Fatal, because the lookups below go through this pointer; the rows after a missing type are
    // then not checked.
    ASSERT_NE(type, nullptr);
    for (const char* f : c.fields) {
      ASSERT_NE(type->FindField(f), nullptr) << f;
      EXPECT_FALSE(type->FindField(f)->state) << f;
    }
    for (const char* f : c.state) {
      ASSERT_NE(type->FindField(f), nullptr) << f;
      EXPECT_TRUE(type->FindField(f)->state) << f;
    }
    // One name may yield several operations, so the test is for a list that is not empty.
    for (const char* op : c.operations) EXPECT_FALSE(type->FindOperations(op).empty()) << op;
  }
}

}  // namespace
}  // namespace sd::game::test
