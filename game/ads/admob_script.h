#pragma once
// AdmobScript: the one advert controller of the run, on the persistent object the main-menu
// bootstrap makes from the "Admob" template (later copies remove themselves and do nothing).
// It owns every advert object of the platform's advertising SDK, requests them, shows them when
// the entry points of AddsCalling ask, requests a replacement after each show, falls back to
// the in-house banners when a banner cannot load, and offers the app-open advert on resume.
// SDK events arrive at the start of a frame (the services' poll), on the main thread.
//
// DeviceTypeChecker: phone or tablet from the screen, for banner sizes.

#include <memory>

#include "platform/core/core.h"
#include "platform/services/services.h"

namespace sd::game {

class DeviceTypeChecker {
 public:
  enum class ENUM_Device_Type { Tablet = 0, Phone = 1, other = 2 };
  static ENUM_Device_Type GetDeviceType();
  // From explicit screen facts (GetDeviceType reads the engine's screen).
  static ENUM_Device_Type GetDeviceType(int width, int height, float dpi);

 private:
  static float DeviceDiagonalSizeInInches(int width, int height, float dpi);
};

class AdmobScript final : public Component {
 public:
  static Ref<AdmobScript> instance;
  static bool isShowingAd;

  std::shared_ptr<ads::BannerView> bannerView;
  std::shared_ptr<ads::BannerView> NativebannerView;
  std::shared_ptr<ads::InterstitialAd> interstitialAd;
  std::shared_ptr<ads::RewardedAd> rewardedAd;
  std::shared_ptr<ads::RewardedInterstitialAd> rewardedInterstitialAd;
  std::shared_ptr<ads::AppOpenAd> AppIsOpenAd;

  EventList<> OnAdLoadedEvent;
  EventList<> OnAdFailedToLoadEvent;
  EventList<> OnAdOpeningEvent;
  EventList<> OnAdFailedToShowEvent;
  EventList<> OnUserEarnedRewardEvent;
  EventList<> OnAdClosedEvent;

  void Awake();
  void OnEnable();
  void OnDestroy();
  void OnApplicationPause(bool paused);

  void RequestBanner();
  void RequestPanelBanner();
  void Hidee();
  void NBHidee();
  void showInterstitial();
  void ShowRewardBasedVideo();
  void ShowRewardedInterstitialAd();
  void RequestAndLoadInterstitialAd();
  void RequestAndLoadRewardedAd();
  void RequestAndLoadRewardedInterstitialAd();
  void LoadAd();
  void ShowAOAd();
  void Changeit();
  void ShowAdIfAvailable();
  bool IsAdAvailable() const { return AppIsOpenAd != nullptr; }
  void OpenAdInspector();

  // Whether this copy is the registered controller (a later copy does nothing at all).
  bool active() const { return instance.get() == this && !duplicate_; }

 private:
  ads::MobileAds* Sdk() const;
  void BannerFailed();
  void PanelFailed();
  // Writes "AppIsOpen" = 1 and clears it two seconds of real time later.
  void FullScreenShown();
  Routine ChangeitLater();

  // The last advert of each kind shown, kept until the next show so that its closing and reward
  // still reach the event lists after a new one has been requested.
  std::shared_ptr<ads::InterstitialAd> showingInterstitial_;
  std::shared_ptr<ads::RewardedAd> showingRewarded_;
  // Loads asked for and not yet answered: asking again would throw away an advert about to
  // arrive, so the fallback paths leave these alone.
  bool interstitialLoading_ = false;
  bool rewardedLoading_ = false;
  bool duplicate_ = false;
  bool started_ = false;
};

}  // namespace sd::game
