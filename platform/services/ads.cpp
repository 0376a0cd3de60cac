// Advertising SDK layer over the simulated network.

#include <cctype>
#include <utility>

#include "platform/core/log.h"
#include "platform/services/internal/ad_system.h"
#include "platform/services/services.h"

namespace sd::ads {

bool IsAdUnitId(std::string_view id) {
  constexpr std::string_view kPrefix = "ca-app-pub-";
  if (id.size() != kPrefix.size() + 16 + 1 + 10 || !id.starts_with(kPrefix)) return false;
  auto digits = [&](size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
  };
  size_t slash = kPrefix.size() + 16;
  return digits(kPrefix.size(), 16) && id[slash] == '/' && digits(slash + 1, 10);
}

namespace internal {

AdSystem::AdSystem(const AdNetworkSettings& settings, bool headless, std::function<bool()> online)
    : settings_(settings), headless_(headless), online_(std::move(online)), rng_(settings.seed) {}

double AdSystem::Draw() {
  // 53 high bits: the same numbers from every standard library, unlike the distributions.
  return static_cast<double>(rng_() >> 11) * 0x1.0p-53;
}

void AdSystem::RequestLoad(const AdKindBehaviour& behaviour, std::string unitId,
                           std::function<void(std::optional<AdError>)> answer) {
  bool noFill = Draw() < behaviour.failRate;
  bool online = !online_ || online_();
  pump_.Post(now_ + behaviour.loadSeconds,
             [unitId = std::move(unitId), noFill, online,
              answer = std::move(answer)]() -> EventPump::Deliver {
               std::optional<AdError> error;
               if (!IsAdUnitId(unitId)) {
                 error = AdError{AdError::InvalidRequest,
                                 "Invalid ad unit id \"" + unitId +
                                     "\": expected ca-app-pub- followed by 16 digits, a slash "
                                     "and 10 digits."};
               } else if (!online) {
                 error = AdError{AdError::NetworkError, "Network error: no connection."};
               } else if (noFill) {
                 error = AdError{AdError::NoFill, "No fill."};
               }
               return [answer, error] { answer(error); };
             });
}

void AdSystem::Deliver(double delay, std::function<void()> fn) {
  pump_.Post(now_ + delay, [fn = std::move(fn)]() -> EventPump::Deliver { return fn; });
}

bool AdSystem::BeginFullScreen(FullScreenKind kind, const std::string& unitId,
                               std::function<void()> onClose) {
  if (covering_) return false;
  covering_ = FullScreenInfo{kind, unitId, now_};
  onClose_ = std::move(onClose);
  return true;
}

void AdSystem::CloseFullScreen() {
  if (!covering_) return;
  covering_.reset();
  Deliver(0, std::exchange(onClose_, {}));
}

void AdSystem::QueueMainThreadAction(std::function<void()> action) {
  std::lock_guard lock(actionsMutex_);
  actions_.push_back(std::move(action));
}

void AdSystem::Poll(double now) {
  now_ = now;
  if (headless_ && covering_ && now >= covering_->shownAt + settings_.closeAfterSeconds) {
    CloseFullScreen();
  }
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(actionsMutex_);
    actions.swap(actions_);
  }
  for (auto& action : actions) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Error("ads: a main-thread action failed: {}", e.what());
    }
  }
  pump_.Poll(now);
}

}  // namespace internal

namespace {

AdError Failure(int code, std::string message) {
  return AdError{code, std::move(message)};
}

// Starts a load whose answer is dropped when a newer load, Destroy or the advert's own end came
// first; the references are to the advert's members, used only while `alive` lives.
void StartLoad(internal::AdSystem& system, const AdKindBehaviour& kind, const std::string& unitId,
               const std::shared_ptr<int>& alive, std::uint64_t& token, bool& loaded,
               ServiceEvent<>& onLoaded, ServiceEvent<const AdError&>& onFailed) {
  const auto mine = ++token;
  system.RequestLoad(kind, unitId,
                     [weak = std::weak_ptr(alive), mine, &token, &loaded, &onLoaded,
                      &onFailed](std::optional<AdError> error) {
                       if (weak.expired() || mine != token) return;
                       loaded = !error;
                       if (error) {
                         onFailed.Invoke(*error);
                       } else {
                         onLoaded.Invoke();
                       }
                     });
}

}  // namespace

// --- BannerView ------------------------------------------------------------------------------

BannerView::BannerView(std::shared_ptr<internal::AdSystem> system, std::string unitId, AdSize size,
                       AdPosition position)
    : system_(std::move(system)), unitId_(std::move(unitId)), size_(size), position_(position) {
  system_->AddBanner(this);
}

BannerView::~BannerView() {
  system_->RemoveBanner(this);
}

void BannerView::LoadAd(const AdRequest&) {
  if (destroyed_) {
    Log::Warning("ads: load of a destroyed banner ignored");
    return;
  }
  StartLoad(*system_, system_->Settings().banner, unitId_, alive_, loadToken_, loaded_, Loaded,
            FailedToLoad);
}

void BannerView::Show() {
  visible_ = true;
}
void BannerView::Hide() {
  visible_ = false;
}

void BannerView::Destroy() {
  destroyed_ = true;
  loaded_ = false;
  ++loadToken_;
}

// --- InterstitialAd --------------------------------------------------------------------------

InterstitialAd::InterstitialAd(std::shared_ptr<internal::AdSystem> system, std::string unitId)
    : system_(std::move(system)), unitId_(std::move(unitId)) {}

InterstitialAd::~InterstitialAd() = default;

void InterstitialAd::LoadAd(const AdRequest&) {
  StartLoad(*system_, system_->Settings().interstitial, unitId_, alive_, loadToken_, loaded_,
            Loaded, FailedToLoad);
}

void InterstitialAd::Show() {
  // This kind has no failed-to-show event; callers ask IsLoaded first.
  if (!loaded_) {
    Log::Warning("ads: interstitial shown before it loaded");
    return;
  }
  auto alive = std::weak_ptr(alive_);
  if (!system_->BeginFullScreen(FullScreenKind::Interstitial, unitId_, [this, alive] {
        if (!alive.expired()) Closed.Invoke();
      })) {
    Log::Warning("ads: interstitial not shown, another advert covers the screen");
    return;
  }
  loaded_ = false;
  system_->Deliver(0, [this, alive] {
    if (!alive.expired()) Opening.Invoke();
  });
}

void InterstitialAd::Destroy() {
  loaded_ = false;
  ++loadToken_;
}

// --- RewardedAd ------------------------------------------------------------------------------

RewardedAd::RewardedAd(std::shared_ptr<internal::AdSystem> system, std::string unitId)
    : system_(std::move(system)), unitId_(std::move(unitId)) {}

RewardedAd::~RewardedAd() = default;

void RewardedAd::LoadAd(const AdRequest&) {
  StartLoad(*system_, system_->Settings().rewarded, unitId_, alive_, loadToken_, loaded_, Loaded,
            FailedToLoad);
}

void RewardedAd::Show() {
  auto alive = std::weak_ptr(alive_);
  auto fail = [&](AdError error) {
    system_->Deliver(0, [this, alive, error] {
      if (!alive.expired()) FailedToShow.Invoke(error);
    });
  };
  if (!loaded_) return fail(Failure(AdError::NotReady, "The advert is not ready."));
  if (system_->Covering()) {
    return fail(Failure(AdError::Internal, "Another advert covers the screen."));
  }
  loaded_ = false;
  if (system_->Draw() < system_->Settings().rewarded.showFailRate) {
    return fail(Failure(AdError::Internal, "The advert could not be shown."));
  }
  Reward reward{system_->Settings().rewardType, system_->Settings().rewardAmount};
  system_->BeginFullScreen(FullScreenKind::Rewarded, unitId_, [this, alive, reward] {
    if (alive.expired()) return;
    EarnedReward.Invoke(reward);
    if (!alive.expired()) Closed.Invoke();
  });
  system_->Deliver(0, [this, alive] {
    if (!alive.expired()) Opening.Invoke();
  });
}

void RewardedAd::Destroy() {
  loaded_ = false;
  ++loadToken_;
}

// --- RewardedInterstitialAd ------------------------------------------------------------------

RewardedInterstitialAd::RewardedInterstitialAd(std::shared_ptr<internal::AdSystem> system,
                                               std::string unitId)
    : system_(std::move(system)), unitId_(std::move(unitId)) {}

RewardedInterstitialAd::~RewardedInterstitialAd() = default;

void RewardedInterstitialAd::Show(std::function<void(const Reward&)> onReward) {
  auto alive = std::weak_ptr(alive_);
  auto fail = [&](AdError error) {
    system_->Deliver(0, [this, alive, error] {
      if (!alive.expired()) FailedToPresent.Invoke(error);
    });
  };
  if (shown_) return fail(Failure(AdError::NotReady, "The advert has already been shown."));
  if (system_->Covering()) {
    return fail(Failure(AdError::Internal, "Another advert covers the screen."));
  }
  shown_ = true;
  if (system_->Draw() < system_->Settings().rewardedInterstitial.showFailRate) {
    return fail(Failure(AdError::Internal, "The advert could not be shown."));
  }
  onReward_ = std::move(onReward);
  Reward reward{system_->Settings().rewardType, system_->Settings().rewardAmount};
  system_->BeginFullScreen(FullScreenKind::RewardedInterstitial, unitId_, [this, alive, reward] {
    if (alive.expired()) return;
    if (auto onRewardNow = std::exchange(onReward_, {})) onRewardNow(reward);
    if (!alive.expired()) Dismissed.Invoke();
  });
  system_->Deliver(0, [this, alive] {
    if (!alive.expired()) Presented.Invoke();
  });
}

void RewardedInterstitialAd::Destroy() {
  shown_ = true;
  onReward_ = {};
}

// --- AppOpenAd -------------------------------------------------------------------------------

AppOpenAd::AppOpenAd(std::shared_ptr<internal::AdSystem> system, std::string unitId,
                     ScreenOrientation orientation)
    : system_(std::move(system)), unitId_(std::move(unitId)), orientation_(orientation) {}

AppOpenAd::~AppOpenAd() = default;

void AppOpenAd::Show() {
  auto alive = std::weak_ptr(alive_);
  auto fail = [&](AdError error) {
    system_->Deliver(0, [this, alive, error] {
      if (!alive.expired()) FailedToPresent.Invoke(error);
    });
  };
  if (shown_) return fail(Failure(AdError::NotReady, "The advert has already been shown."));
  if (system_->Covering()) {
    return fail(Failure(AdError::Internal, "Another advert covers the screen."));
  }
  shown_ = true;
  if (system_->Draw() < system_->Settings().appOpen.showFailRate) {
    return fail(Failure(AdError::Internal, "The advert could not be shown."));
  }
  system_->BeginFullScreen(FullScreenKind::AppOpen, unitId_, [this, alive] {
    if (!alive.expired()) Dismissed.Invoke();
  });
  AdValue value{system_->Settings().paidCurrency, system_->Settings().paidValueMicros};
  system_->Deliver(0, [this, alive, value] {
    if (!alive.expired()) Presented.Invoke();
    if (!alive.expired()) ImpressionRecorded.Invoke();
    if (!alive.expired()) Paid.Invoke(value);
  });
}

void AppOpenAd::Destroy() {
  shown_ = true;
}

// --- MobileAds -------------------------------------------------------------------------------

MobileAds::MobileAds(const AdNetworkSettings& settings, bool headless, std::function<bool()> online)
    : system_(std::make_shared<internal::AdSystem>(settings, headless, std::move(online))) {}

MobileAds::~MobileAds() = default;

void MobileAds::SetiOSAppPauseOnBackground(bool pause) {
  system_->iosPauseOnBackground = pause;
}
bool MobileAds::iOSAppPauseOnBackground() const {
  return system_->iosPauseOnBackground;
}

void MobileAds::SetRequestConfiguration(RequestConfiguration configuration) {
  system_->requestConfiguration = std::move(configuration);
}
const RequestConfiguration& MobileAds::GetRequestConfiguration() const {
  return system_->requestConfiguration;
}

void MobileAds::Initialize(std::function<void()> completion) {
  auto* system = system_.get();
  system_->Deliver(system_->Settings().initializeSeconds,
                   [system, completion = std::move(completion)] {
                     system->initialized = true;
                     if (completion) completion();
                   });
}

bool MobileAds::IsInitialized() const {
  return system_->initialized;
}

void MobileAds::OpenAdInspector(std::function<void(std::optional<AdError>)> closed) {
  Log::Info("ads: advert inspector opened");
  system_->Deliver(0, [closed = std::move(closed)] {
    if (closed) closed(std::nullopt);
  });
}

void MobileAds::RunOnMainThread(std::function<void()> action) {
  system_->QueueMainThreadAction(std::move(action));
}

std::shared_ptr<BannerView> MobileAds::CreateBannerView(std::string unitId, AdSize size,
                                                        AdPosition position) {
  return std::make_shared<BannerView>(system_, std::move(unitId), size, position);
}

std::shared_ptr<InterstitialAd> MobileAds::CreateInterstitial(std::string unitId) {
  return std::make_shared<InterstitialAd>(system_, std::move(unitId));
}

std::shared_ptr<RewardedAd> MobileAds::CreateRewarded(std::string unitId) {
  return std::make_shared<RewardedAd>(system_, std::move(unitId));
}

void MobileAds::LoadRewardedInterstitial(std::string unitId, const AdRequest&,
                                         RewardedInterstitialLoaded completion) {
  auto* system = system_.get();
  system_->RequestLoad(
      system_->Settings().rewardedInterstitial, unitId,
      [system, unitId, completion = std::move(completion)](std::optional<AdError> error) {
        if (!completion) return;
        if (error) return completion(nullptr, error);
        completion(std::make_shared<RewardedInterstitialAd>(system->shared_from_this(), unitId),
                   std::nullopt);
      });
}

void MobileAds::LoadAppOpen(std::string unitId, ScreenOrientation orientation, const AdRequest&,
                            AppOpenLoaded completion) {
  auto* system = system_.get();
  system_->RequestLoad(
      system_->Settings().appOpen, unitId,
      [system, unitId, orientation,
       completion = std::move(completion)](std::optional<AdError> error) {
        if (!completion) return;
        if (error) return completion(nullptr, error);
        completion(std::make_shared<AppOpenAd>(system->shared_from_this(), unitId, orientation),
                   std::nullopt);
      });
}

bool MobileAds::IsFullScreenAdShowing() const {
  return system_->Covering().has_value();
}
std::optional<FullScreenInfo> MobileAds::FullScreenAd() const {
  return system_->Covering();
}
void MobileAds::CloseFullScreenAd() {
  system_->CloseFullScreen();
}

std::vector<BannerInfo> MobileAds::VisibleBanners() const {
  std::vector<BannerInfo> out;
  for (auto* banner : system_->Banners()) {
    if (banner->IsVisible()) out.push_back({banner->UnitId(), banner->Size(), banner->Position()});
  }
  return out;
}

void MobileAds::Poll(double unscaledTime) {
  system_->Poll(unscaledTime);
}

}  // namespace sd::ads
