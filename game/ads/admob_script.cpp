/*
 * Loads full-screen adverts ahead of need, shows them on request and asks for a successor after
 * each show. OnEnable starts the SDK once and requests one advert of each full-screen kind; a show
 * call then uses the held advert or falls back to another kind. Banners are created only when
 * requested, and a failed one switches on a scene object in its place. Interstitial and rewarded
 * shows set the stored flag "AppIsOpen", which OnApplicationPause reads so that a resume soon
 * afterwards does not raise an app-open advert on top.
 */
#include "game/ads/admob_script.h"

#include <cmath>

#include "game/ads/adds.h"
#include "platform/core/screen.h"
#include "platform/store/store.h"

namespace sd::game {

// ---- DeviceTypeChecker ------------------------------------------------------------------------

float DeviceTypeChecker::DeviceDiagonalSizeInInches(int width, int height, float dpi) {
  const float w = float(width) / dpi;
  const float h = float(height) / dpi;
  return std::sqrt(w * w + h * h);
}

DeviceTypeChecker::ENUM_Device_Type DeviceTypeChecker::GetDeviceType(int width, int height,
                                                                     float dpi) {
  const int larger = std::max(width, height);
  const int smaller = std::max(1, std::min(width, height));
  // Integer division, so a ratio above 1 means the longer side is at least twice the shorter.
  // 2400x1080 gives 2 and is a phone at any diagonal. 2048x1536 at 264 dpi gives ratio 1 and about
  // 9.7 inches, a tablet. 1920x1080 at 400 dpi also gives ratio 1, but its 5.5 inches make it a
  // phone. The lower bound of 1 on the shorter side prevents a division by zero.
  const int ratio = larger / smaller;
  const float diagonal = DeviceDiagonalSizeInInches(width, height, dpi);
  return diagonal <= 6.5f || ratio > 1 ? ENUM_Device_Type::Phone : ENUM_Device_Type::Tablet;
}

DeviceTypeChecker::ENUM_Device_Type DeviceTypeChecker::GetDeviceType() {
  return GetDeviceType(Screen::width(), Screen::height(), Screen::dpi());
}

namespace {

bool IsPhone() {
  return DeviceTypeChecker::GetDeviceType() == DeviceTypeChecker::ENUM_Device_Type::Phone;
}

ads::AdRequest KeywordRequest() {
  ads::AdRequest request;
  request.AddKeyword("unity-admob-sample");
  return request;
}

// Null for a missing parent or an index out of range. With SetActive below accepting null, callers
// can chain a failed Find through both without checks.
SceneObject* ChildOf(SceneObject* o, size_t i) {
  return o && i < o->childCount() ? &o->child(i) : nullptr;
}

void SetActive(SceneObject* o, bool on) {
  if (o) o->SetActive(on);
}

std::string SizeName(const ads::AdSize& size) {
  return size.smart ? "smart" : std::to_string(size.width) + "x" + std::to_string(size.height);
}

}  // namespace

// ---- AdmobScript ------------------------------------------------------------------------------

Ref<AdmobScript> AdmobScript::instance;
bool AdmobScript::isShowingAd = false;

// Looked up at each use and null when the run has no services, so callers must test the result.
ads::MobileAds* AdmobScript::Sdk() const {
  Services* services = Services::Current();
  return services ? &services->GetAds() : nullptr;
}

void AdmobScript::Awake() {
  if (instance && instance.get() != this) {
    // A later copy must neither start the SDK again nor request adverts.
    duplicate_ = true;
    Engine::Current().Destroy(&gameObject());
    return;
  }
  Engine::Current().DontDestroyOnLoad(gameObject().transform().root().gameObject());
  instance = this;
  // The flag is static and can outlive a controller; a true left by an earlier one would make
  // ShowAOAd refuse every advert.
  isShowingAd = false;
}

void AdmobScript::OnDestroy() {
  for (auto* banner : {&bannerView, &NativebannerView})
    if (*banner) (*banner)->Destroy();
}

void AdmobScript::OnEnable() {
  // Enabling the object again must not start the SDK twice or replace adverts already loaded. The
  // mark is set before the SDK is looked up, so a run without services warns once and does not try
  // again.
  if (!active() || started_) return;
  started_ = true;
  ads::MobileAds* sdk = Sdk();
  if (!sdk) {
    Log::Warning("Ads: no advertising services in this run");
    return;
  }
  sdk->SetiOSAppPauseOnBackground(true);
  sdk->SetRequestConfiguration({ads::ChildDirectedTreatment::Unspecified, {"SIMULATOR"}});
  sdk->Initialize([] {});
  RequestAndLoadInterstitialAd();
  RequestAndLoadRewardedAd();
  RequestAndLoadRewardedInterstitialAd();
  LoadAd();
}

void AdmobScript::OnApplicationPause(bool paused) {
  if (!active() || paused) return;
  // Only a resume gets here. The advert is held back while "AppIsOpen" is still set by a recent
  // full-screen show, and once adverts have been removed.
  if (Prefs::GetInt("AppIsOpen") == 0 && Prefs::GetInt("adspur") == 0) ShowAOAd();
}

// ---- banners ----------------------------------------------------------------------------------

void AdmobScript::RequestBanner() {
  ads::MobileAds* sdk = Sdk();
  if (!active() || !sdk) return;
  const int style = Prefs::GetInt("banner");
  // Hiding reaches only the newest banner, so an older one must go before it is replaced.
  if (bannerView) {
    bannerView->Destroy();
    bannerView.reset();
  }
  // Style 1 is the smart banner and style 2 a fixed size chosen by device. With any other value no
  // banner is made, and since the old one is already destroyed, such a call also clears the banner
  // on screen.
  if (style != 1 && style != 2) return;
  const ads::AdSize size = style == 1  ? ads::AdSize::SmartBanner()
                           : IsPhone() ? ads::AdSize::Banner()
                                       : ads::AdSize::IABBanner();
  bannerView = sdk->CreateBannerView(AddIds::AdmobBannerId(), size, ads::AdPosition::Top);
  // Handlers are attached before LoadAd below, so no answer can arrive unheard.
  bannerView->Loaded.Add([] { Log::Info("HandleAdLoaded event received"); });
  bannerView->Opening.Add([] { Log::Info("HandleAdOpened event received"); });
  bannerView->Closed.Add([] { Log::Info("HandleAdClosed event received"); });
  bannerView->FailedToLoad.Add([](const ads::AdError&) {
    if (instance) instance->BannerFailed();
  });
  Log::Info("Ads: top banner requested ({})", SizeName(size));
  bannerView->LoadAd(ads::AdRequest());
}

void AdmobScript::BannerFailed() {
  // Hidee must come first: it also switches off the in-house child, so in the opposite order the
  // replacement would vanish as soon as it appeared.
  Hidee();
  SetActive(ChildOf(Find("Ban(Clone)"), 0), true);
}

// Takes down both the network banner and its in-house replacement. The view is only hidden and
// stays owned here until RequestBanner or OnDestroy destroys it.
void AdmobScript::Hidee() {
  if (bannerView) bannerView->Hide();
  SetActive(ChildOf(Find("Ban(Clone)"), 0), false);
}

void AdmobScript::RequestPanelBanner() {
  ads::MobileAds* sdk = Sdk();
  if (!active() || !sdk) return;
  // Replaced like the top banner, but no stored style is consulted, so a call that gets this far
  // always requests a new one.
  if (NativebannerView) {
    NativebannerView->Destroy();
    NativebannerView.reset();
  }
  const ads::AdSize size = IsPhone() ? ads::AdSize::MediumRectangle() : ads::AdSize{360, 300};
  NativebannerView =
      sdk->CreateBannerView(AddIds::AdmobNativeBannerId(), size, ads::AdPosition::BottomLeft);
  NativebannerView->Loaded.Add([] { Log::Info("HandleAdLoaded event received"); });
  NativebannerView->Opening.Add([] { Log::Info("HandleAdOpened event received"); });
  NativebannerView->Closed.Add([] { Log::Info("HandleAdClosed event received"); });
  NativebannerView->FailedToLoad.Add([](const ads::AdError&) {
    if (instance) instance->PanelFailed();
  });
  Log::Info("Ads: panel banner requested ({})", SizeName(size));
  NativebannerView->LoadAd(ads::AdRequest());
}

void AdmobScript::PanelFailed() {
  // As in BannerFailed, hiding comes first because NBHidee switches off the same child that is
  // switched on next. That child, the third one of "2", appears only when "PBFO" is 1 and the
  // in-house object exists.
  NBHidee();
  if (Find("Inhouse_Ads(Clone)") && Prefs::GetInt("PBFO") == 1)
    SetActive(ChildOf(Find("2"), 2), true);
}

void AdmobScript::NBHidee() {
  if (NativebannerView) NativebannerView->Hide();
  // "PBFO" is not checked here, so a panel switched on earlier still goes away if the flag has
  // changed since.
  if (Find("Inhouse_Ads(Clone)")) SetActive(ChildOf(Find("2"), 2), false);
}

// ---- full-screen adverts ----------------------------------------------------------------------

void AdmobScript::FullScreenShown() {
  Prefs::SetInt("AppIsOpen", 1);
  // Real time: a paused game (time scale 0) must not keep the app-open advert blocked.
  StartRoutine(ChangeitLater());
}

Routine AdmobScript::ChangeitLater() {
  co_await WaitRealtime{2};
  Changeit();
}

void AdmobScript::Changeit() {
  Prefs::SetInt("AppIsOpen", 0);
}

void AdmobScript::showInterstitial() {
  if (!active()) return;
  if (interstitialAd && interstitialAd->IsLoaded()) {
    const ads::MobileAds* sdk = Sdk();
    Log::Info(sdk && sdk->IsFullScreenAdShowing()
                  ? "Ads: interstitial shown; another advert still covers the screen"
                  : "Ads: interstitial shown");
    // Set before Show, so that a pause and resume caused by the advert itself already finds the
    // flag.
    FullScreenShown();
    interstitialAd->Show();
    // Must precede the next request, which destroys the held advert unless it is the one recorded
    // here; otherwise the advert just put on screen would be destroyed.
    showingInterstitial_ = interstitialAd;  // its closing still reaches the event lists
    RequestAndLoadInterstitialAd();
    return;
  }
  if (BuildSettings().adverts.rewardedInPlaceOfInterstitial) {
    Log::Info("Ads: no interstitial loaded; a rewarded advert in its place");
    ShowRewardBasedVideo();
  } else {
    Log::Info("Ads: no interstitial loaded; nothing shown");
  }
  if (!interstitialLoading_) RequestAndLoadInterstitialAd();
  // ShowRewardBasedVideo may have just started a rewarded load of its own; the check keeps this
  // line from discarding it.
  if (!rewardedLoading_) RequestAndLoadRewardedAd();
  RequestAndLoadRewardedInterstitialAd();
}

void AdmobScript::ShowAdIfAvailable() {
  if (instance) instance->showInterstitial();
}

void AdmobScript::RequestAndLoadInterstitialAd() {
  ads::MobileAds* sdk = Sdk();
  if (!active() || !sdk) return;
  // Destroys a held advert that was not the last one shown. After A is shown, the held and the
  // shown advert are both A, so A survives and B is created. If B fails, the next request sees
  // that B is not A, destroys B and creates C, while A is still kept.
  if (interstitialAd && interstitialAd != showingInterstitial_) interstitialAd->Destroy();
  interstitialAd = sdk->CreateInterstitial(AddIds::AdmobInterstitialId());
  ads::InterstitialAd& ad = *interstitialAd;
  // Set before LoadAd, so that an answer arriving during that call can clear it; set afterwards,
  // it could stay true and block the fallback requests.
  interstitialLoading_ = true;
  ad.Loaded.Add([this] {
    interstitialLoading_ = false;
    OnAdLoadedEvent.Invoke();
  });
  ad.FailedToLoad.Add([this](const ads::AdError&) {
    // Nothing is retried here. Clearing the mark lets the next showInterstitial that finds no
    // advert ask again.
    interstitialLoading_ = false;
    OnAdFailedToLoadEvent.Invoke();
  });
  ad.Opening.Add([this] { OnAdOpeningEvent.Invoke(); });
  ad.Closed.Add([this] { OnAdClosedEvent.Invoke(); });
  ad.LoadAd(KeywordRequest());
}

void AdmobScript::ShowRewardBasedVideo() {
  if (!active()) return;
  // Only a loaded advert can be shown; an unloaded one would leave the player with nothing.
  if (rewardedAd && rewardedAd->IsLoaded()) {
    const ads::MobileAds* sdk = Sdk();
    Log::Info(sdk && sdk->IsFullScreenAdShowing()
                  ? "Ads: rewarded video shown; another advert still covers the screen"
                  : "Ads: rewarded video shown");
    FullScreenShown();
    rewardedAd->Show();
    // Recorded before the next request for the same reason as with interstitials:
    // RequestAndLoadRewardedAd spares only this advert.
    showingRewarded_ = rewardedAd;
    RequestAndLoadRewardedAd();
    return;
  }
  Log::Info("Ads: no rewarded video loaded; the rewarded interstitial in its place");
  ShowRewardedInterstitialAd();
  RequestAndLoadRewardedInterstitialAd();
  if (!rewardedLoading_) RequestAndLoadRewardedAd();
}

void AdmobScript::RequestAndLoadRewardedAd() {
  ads::MobileAds* sdk = Sdk();
  if (!active() || !sdk) return;
  if (rewardedAd && rewardedAd != showingRewarded_) rewardedAd->Destroy();
  rewardedAd = sdk->CreateRewarded(AddIds::AdmobRVId());
  ads::RewardedAd& ad = *rewardedAd;
  rewardedLoading_ = true;
  ad.Loaded.Add([this] {
    rewardedLoading_ = false;
    OnAdLoadedEvent.Invoke();
  });
  ad.FailedToLoad.Add([this](const ads::AdError&) {
    rewardedLoading_ = false;
    OnAdFailedToLoadEvent.Invoke();
  });
  ad.Opening.Add([this] { OnAdOpeningEvent.Invoke(); });
  ad.FailedToShow.Add([this](const ads::AdError&) { OnAdFailedToShowEvent.Invoke(); });
  ad.Closed.Add([this] { OnAdClosedEvent.Invoke(); });
  // The reward's contents are dropped; listeners learn only that one was earned.
  ad.EarnedReward.Add([this](const ads::Reward&) { OnUserEarnedRewardEvent.Invoke(); });
  ad.LoadAd(KeywordRequest());
}

void AdmobScript::ShowRewardedInterstitialAd() {
  if (!active()) return;
  // A non-null pointer is enough here, with no IsLoaded check, because the member is set only when
  // a load has succeeded.
  if (!rewardedInterstitialAd) {
    Log::Info("Ads: no rewarded interstitial loaded; nothing shown");
    RequestAndLoadRewardedInterstitialAd();
    return;
  }
  Log::Info("Ads: rewarded interstitial shown");
  FullScreenShown();
  // The local copy keeps the advert alive through Show even if its release handler empties the
  // member meanwhile.
  std::shared_ptr<ads::RewardedInterstitialAd> ad = rewardedInterstitialAd;
  ad->Show([](const ads::Reward&) {
    // The reload changes the controller's state, so it is posted to the main thread and finds the
    // controller afresh when it runs there.
    if (Services* services = Services::Current())
      services->GetAds().RunOnMainThread([] {
        if (instance) instance->RequestAndLoadRewardedInterstitialAd();
      });
  });
  RequestAndLoadRewardedInterstitialAd();
}

void AdmobScript::RequestAndLoadRewardedInterstitialAd() {
  ads::MobileAds* sdk = Sdk();
  if (!active() || !sdk) return;
  Ref<AdmobScript> self = this;
  sdk->LoadRewardedInterstitial(
      AddIds::AdmobRVInt(), KeywordRequest(),
      [self](std::shared_ptr<ads::RewardedInterstitialAd> ad, std::optional<ads::AdError> error) {
        // A failed load leaves any advert already held in place, and an answer that finds no
        // controller is dropped.
        if (error || !ad || !self) return;
        self->rewardedInterstitialAd = ad;
        // The handlers below are stored in the advert itself. Capturing it by shared pointer would
        // make it own itself, and it would never be freed.
        std::weak_ptr<ads::RewardedInterstitialAd> weak = ad;
        auto release = [self, weak] {
          // Clears the member only while it still holds this advert. Replacements are requested
          // right after a show, so a newer advert may have arrived before this one is dismissed,
          // and it must be kept.
          if (self && self->rewardedInterstitialAd == weak.lock())
            self->rewardedInterstitialAd.reset();
        };
        ad->Dismissed.Add(release);
        ad->FailedToPresent.Add([release](const ads::AdError&) { release(); });
      });
}

// ---- app-open ---------------------------------------------------------------------------------

void AdmobScript::LoadAd() {
  ads::MobileAds* sdk = Sdk();
  if (!active() || !sdk) return;
  Ref<AdmobScript> self = this;
  sdk->LoadAppOpen(AddIds::AdmobAOId(), ads::ScreenOrientation::LandscapeLeft, ads::AdRequest(),
                   [self](std::shared_ptr<ads::AppOpenAd> ad, std::optional<ads::AdError> error) {
                     if (error) {
                       Log::Info("Failed to load the ad. (reason: {})", error->message);
                       return;
                     }
                     if (self) self->AppIsOpenAd = ad;
                   });
}

void AdmobScript::ShowAOAd() {
  // Refuses when no advert has been loaded or when one is already on screen; isShowingAd turns
  // true only once the SDK reports the advert as presented.
  if (!active() || !AppIsOpenAd || isShowingAd) return;
  std::shared_ptr<ads::AppOpenAd> ad = AppIsOpenAd;
  Ref<AdmobScript> self = this;
  ad->Presented.Add([] {
    Log::Info("Displayed app open ad");
    isShowingAd = true;
  });
  ad->ImpressionRecorded.Add([] { Log::Info("Recorded ad impression"); });
  ad->Paid.Add([](const ads::AdValue& v) {
    Log::Info("Received paid event. (currency: {}, value: {}", v.currencyCode, v.value);
  });
  ad->Dismissed.Add([self] {
    Log::Info("Closed app open ad");
    // Cleared before the controller check because the flag is static and must not stay set when
    // the controller is gone.
    isShowingAd = false;
    if (!self) return;
    // The shown advert is used up, so it is dropped and the next one is requested for a later
    // resume.
    self->AppIsOpenAd.reset();
    self->LoadAd();
  });
  ad->FailedToPresent.Add([self](const ads::AdError& e) {
    Log::Info("Failed to present the ad (reason: {})", e.message);
    if (!self) return;
    self->AppIsOpenAd.reset();
    self->LoadAd();
  });
  Log::Info("Ads: app-open advert shown");
  ad->Show();
}

void AdmobScript::OpenAdInspector() {
  if (ads::MobileAds* sdk = Sdk()) sdk->OpenAdInspector([](std::optional<ads::AdError>) {});
}

}  // namespace sd::game
