/*
 * Lists the advert components in the reflection registry under text names, with the members to
 * expose. Values a component is given from outside are registered with field, values its own code
 * fills with state, and calls with operation. Static values and null tests go through lambdas,
 * which work them out at the moment of asking. Components that expose nothing are registered by
 * name alone. A new member does not appear by itself; it needs its own line here.
 */
#include "game/ads/ads.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// Shared by the three tracker variants, whose four identity values are fields. GoogleAnalytics is
// registered separately because the same four are state there.
template <class T>
void RegisterTracker(reflect::Registry& registry, const char* name) {
  // T must have all these members under these names. Since instance is static, it has no pointer
  // to member and is read by a lambda that ignores its object; the result tells whether an
  // instance exists, not whether this object is the one.
  registry.Component<T>(name)
      .state("instance", [](const T&) { return T::instance.get() != nullptr; })
      .field("propertyID", &T::propertyID)
      .field("bundleID", &T::bundleID)
      .field("appName", &T::appName)
      .field("appVersion", &T::appVersion)
      .state("screenRes", &T::screenRes)
      .state("clientID", &T::clientID)
      .state("inFlight", [](const T& t) { return t.inFlight(); })
      .operation("LogScreen", &T::LogScreen);
}

}  // namespace

// Text names can differ from the methods: for AddsCalling, "Show_Ads" runs ShowAds and
// "iAP_Remove_Ads" runs RemoveAds. Renaming a method in C++ therefore leaves the text name as it
// was.
void RegisterAdsTypes(reflect::Registry& registry) {
  // Settings.
  registry.Component<Adds>("Adds")
      .field("SmartBanner", &Adds::SmartBanner)
      .field("TopBanner", &Adds::TopBanner)
      .field("IsFamily", &Adds::IsFamily)
      .field("IsAmazon", &Adds::IsAmazon);
  registry.Component<AddData>("AddData").field("AddsPrefab", &AddData::AddsPrefab);
  registry.Component<BundleIdList>("BundleIdList")
      .state("instance",
             [](const BundleIdList&) { return BundleIdList::instance.get() != nullptr; })
      .state("urls", &BundleIdList::urls)
      .state("onlyOnDisplay", &BundleIdList::onlyOnDisplay);

  // Analytics. The game's tracker fills its fields itself; the variants are configured.
  registry.Component<GoogleAnalytics>("GoogleAnalytics")
      .state("instance",
             [](const GoogleAnalytics&) { return GoogleAnalytics::instance.get() != nullptr; })
      .state("propertyID", &GoogleAnalytics::propertyID)
      .state("bundleID", &GoogleAnalytics::bundleID)
      .state("appName", &GoogleAnalytics::appName)
      .state("appVersion", &GoogleAnalytics::appVersion)
      .state("screenRes", &GoogleAnalytics::screenRes)
      .state("clientID", &GoogleAnalytics::clientID)
      .state("inFlight", [](const GoogleAnalytics& t) { return t.inFlight(); })
      .operation("LogScreen", &GoogleAnalytics::LogScreen);
  RegisterTracker<GoogleAnalytics_Android>(registry, "GoogleAnalytics_Android");
  RegisterTracker<GoogleAnalytics_Amazon>(registry, "GoogleAnalytics_Amazon");
  RegisterTracker<GoogleAnalytics_iOS>(registry, "GoogleAnalytics_iOS");
  // Does not go through RegisterTracker, as only the instance test and LogScreen are exposed here,
  // without identity values.
  registry.Component<FB_Analytics>("FB_Analytics")
      .state("instance",
             [](const FB_Analytics&) { return FB_Analytics::instance.get() != nullptr; })
      .operation("LogScreen", &FB_Analytics::LogScreen);
  registry.Component<cu>("cu").operation("callnow", &cu::callnow);

  // The advert controller. The advert objects show as whether one is held.
  registry.Component<AdmobScript>("AdmobScript")
      .state("instance", [](const AdmobScript&) { return AdmobScript::instance.get() != nullptr; })
      .state("isShowingAd", [](const AdmobScript&) { return AdmobScript::isShowingAd; })
      .state("bannerView", [](const AdmobScript& a) { return a.bannerView != nullptr; })
      .state("NativebannerView", [](const AdmobScript& a) { return a.NativebannerView != nullptr; })
      .state("interstitialAd", [](const AdmobScript& a) { return a.interstitialAd != nullptr; })
      .state("rewardedAd", [](const AdmobScript& a) { return a.rewardedAd != nullptr; })
      .state("rewardedInterstitialAd",
             [](const AdmobScript& a) { return a.rewardedInterstitialAd != nullptr; })
      .state("AppIsOpenAd", [](const AdmobScript& a) { return a.AppIsOpenAd != nullptr; })
      .field("OnAdLoadedEvent", &AdmobScript::OnAdLoadedEvent)
      .field("OnAdFailedToLoadEvent", &AdmobScript::OnAdFailedToLoadEvent)
      .field("OnAdOpeningEvent", &AdmobScript::OnAdOpeningEvent)
      .field("OnAdFailedToShowEvent", &AdmobScript::OnAdFailedToShowEvent)
      .field("OnUserEarnedRewardEvent", &AdmobScript::OnUserEarnedRewardEvent)
      .field("OnAdClosedEvent", &AdmobScript::OnAdClosedEvent)
      .operation("RequestBanner", &AdmobScript::RequestBanner)
      .operation("RequestPanelBanner", &AdmobScript::RequestPanelBanner)
      .operation("Hidee", &AdmobScript::Hidee)
      .operation("NBHidee", &AdmobScript::NBHidee)
      .operation("showInterstitial", &AdmobScript::showInterstitial)
      .operation("ShowRewardBasedVideo", &AdmobScript::ShowRewardBasedVideo)
      .operation("ShowRewardedInterstitialAd", &AdmobScript::ShowRewardedInterstitialAd)
      .operation("RequestAndLoadInterstitialAd", &AdmobScript::RequestAndLoadInterstitialAd)
      .operation("RequestAndLoadRewardedAd", &AdmobScript::RequestAndLoadRewardedAd)
      .operation("RequestAndLoadRewardedInterstitialAd",
                 &AdmobScript::RequestAndLoadRewardedInterstitialAd)
      .operation("LoadAd", &AdmobScript::LoadAd)
      .operation("ShowAOAd", &AdmobScript::ShowAOAd)
      .operation("Changeit", &AdmobScript::Changeit)
      .operation("ShowAdIfAvailable", &AdmobScript::ShowAdIfAvailable)
      .operation("OpenAdInspector", &AdmobScript::OpenAdInspector);

  // Entry points and placements.
  registry.Component<AddsCalling>("AddsCalling")
      .operation("Show_Ads", &AddsCalling::ShowAds)
      .operation("Show_Rewarded_Ads", &AddsCalling::ShowRewardedAds)
      .operation("Top_Banner", &AddsCalling::TopBanner)
      .operation("Pannels_Banner", &AddsCalling::PannelsBanner)
      .operation("iAP_Remove_Ads", &AddsCalling::RemoveAds)
      .operation("More_Games", &AddsCalling::MoreGames)
      .operation("Show_Rating", &AddsCalling::ShowRating)
      .operation("Open_PrivacyPolicy", &AddsCalling::OpenPrivacyPolicy)
      .operation("Amazon_Show_Ads", &AddsCalling::AmazonShowAds);
  // RemoveBanner and ShowBanner are reached through OnEnable and OnDisable, while HideBanner1 and
  // Hbanner leave their results in stored flags, so none of the three lists a member.
  registry.Component<HideBanner>("HideBanner");
  registry.Component<HideBanner1>("HideBanner1");
  registry.Component<Hbanner>("Hbanner");
  registry.Component<NativeAdsController>("NativeAdsController")
      .operation("NextScene", &NativeAdsController::NextScene);
  registry.Component<disable_em>("disable_em");
  // Starts true and turns false once the no-connection notice has been shown; being static, it
  // reads the same on every PopupView.
  registry.Component<PopupView>("PopupView").state("internet", [](const PopupView&) {
    return PopupView::internet;
  });
  // The two fields may be left unset: a null openText is skipped and an empty messeges list
  // schedules nothing. messege and index show the last draw, made when focus was lost.
  registry.Component<TestNotifications>("TestNotifications")
      .field("openText", &TestNotifications::openText)
      .field("messeges", &TestNotifications::messeges)
      .state("messege", &TestNotifications::messege)
      .state("index", &TestNotifications::index);
  // The Amazon advert has two names: Show_Amazon_Ads here and Show_AdC_Amazon in ShowIndieAds both
  // end in AddsCalling::Amazon_Show_Ads.
  registry.Component<ShowGameAds>("ShowGameAds")
      .operation("Show_Ads", &ShowGameAds::Show_Ads)
      .operation("Show_Rewarded_Ads", &ShowGameAds::Show_Rewarded_Ads)
      .operation("Show_Amazon_Ads", &ShowGameAds::Show_Amazon_Ads)
      .operation("Load_FB_Native_Scene", &ShowGameAds::Load_FB_Native_Scene);
  registry.Component<ShowIndieAds>("ShowIndieAds")
      .operation("Show_Admob", &ShowIndieAds::Show_Admob)
      .operation("Show_Banners", &ShowIndieAds::Show_Banners)
      .operation("Show_AdC_Amazon", &ShowIndieAds::Show_AdC_Amazon)
      .operation("Load_FB_Native_Scene", &ShowIndieAds::Load_FB_Native_Scene);
  // The two fields hold scene objects, though they share their names with the component classes
  // registered above.
  registry.Component<admobdemo>("admobdemo")
      .field("ShowGameAds", &admobdemo::ShowGameAds)
      .field("ShowIndieAds", &admobdemo::ShowIndieAds)
      .operation("Show_Game_Ads", &admobdemo::Show_Game_Ads)
      .operation("Show_Indie_Ads", &admobdemo::Show_Indie_Ads);

  // In-house adverts and the main-menu bootstrap.
  registry.Component<MainMenuIH>("MainMenuIH");
  // Turns true when a DOYU on an object named "Ban(Clone)" is first enabled; a DOYU on any other
  // object leaves the instance alone.
  registry.Component<DOYU>("DOYU").state(
      "instance", [](const DOYU&) { return DOYU::instance.get() != nullptr; });
  registry.Component<DOYU1>("DOYU1");
  // This is state because ScrollViewAdd::Update overwrites it every frame;
  // LevelsAdsHandler::WaitForItem polls it.
  registry.Component<ScrollViewAdd>("ScrollViewAdd").state("AdLoaded", &ScrollViewAdd::AdLoaded);
  // Awake fills all three before it detaches the object, and c keeps the sibling index that
  // WaitForItem applies in the list.
  registry.Component<LevelsAdsHandler>("LevelsAdsHandler")
      .state("m_ScrollRect", &LevelsAdsHandler::m_ScrollRect)
      .state("m_ScrollViewAdd", &LevelsAdsHandler::m_ScrollViewAdd)
      .state("c", &LevelsAdsHandler::c);
  registry.Component<LevelAdSet>("LevelAdSet");
  registry.Component<disapleit>("disapleit");
  // The operation also deactivates the object that carries it, after storing the flags and
  // destroying the in-house objects.
  registry.Component<NutralBuild>("NutralBuild").operation("SwitchOff", &NutralBuild::SwitchOff);
  registry.Component<GoAwayAtEscapeKey>("GoAwayAtEscapeKey");
  // After OnEnable mine is 0, 1 or 2. inhouse is null when "IH_Complete" or its child at index 1
  // is missing, and a mine of 1 then shows nothing.
  registry.Component<BigImageController>("BigImageController")
      .state("mine", &BigImageController::mine)
      .state("inhouse", &BigImageController::inhouse);
  // Both must be set before Start, which reads them once; a later change adds no further item.
  // Left alone they give the first promotion as a "single" item, and an unknown kind is named like
  // "single".
  registry.Component<CrossPromotion>("CrossPromotion")
      .field("kind", &CrossPromotion::kind)
      .field("item", &CrossPromotion::item);
}

}  // namespace sd::game
