#pragma once
// The simulated advert network shared by MobileAds and every advert object: seeded draws,
// the event pump, what covers the screen, and the banners on it. Main thread only, except
// QueueMainThreadAction.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/services/internal/event_pump.h"
#include "platform/services/services.h"

namespace sd::ads::internal {

class AdSystem : public std::enable_shared_from_this<AdSystem> {
 public:
  AdSystem(const AdNetworkSettings& settings, bool headless, std::function<bool()> online);

  const AdNetworkSettings& Settings() const { return settings_; }
  double Now() const { return now_; }
  // Uniform in [0, 1), from the seeded generator; the same seed gives the same sequence.
  double Draw();

  // Asks the network for an advert of one kind. The outcome is drawn now; the worker checks
  // the unit id and produces the answer, which arrives `behaviour.loadSeconds` later.
  void RequestLoad(const AdKindBehaviour& behaviour, std::string unitId,
                   std::function<void(std::optional<AdError>)> answer);
  // Delivers `fn` from the worker at the first Poll at least `delay` seconds from now.
  void Deliver(double delay, std::function<void()> fn);

  // Covers the screen; false when something already covers it. `onClose` is delivered when
  // the advert is closed.
  bool BeginFullScreen(FullScreenKind kind, const std::string& unitId,
                       std::function<void()> onClose);
  void CloseFullScreen();
  const std::optional<FullScreenInfo>& Covering() const { return covering_; }

  void AddBanner(BannerView* banner) { banners_.push_back(banner); }
  void RemoveBanner(BannerView* banner) { std::erase(banners_, banner); }
  const std::vector<BannerView*>& Banners() const { return banners_; }

  void QueueMainThreadAction(std::function<void()> action);

  void Poll(double now);

  RequestConfiguration requestConfiguration;
  bool iosPauseOnBackground = false;
  bool initialized = false;

 private:
  AdNetworkSettings settings_;
  bool headless_;
  std::function<bool()> online_;
  std::mt19937_64 rng_;
  double now_ = 0;
  EventPump pump_;
  std::optional<FullScreenInfo> covering_;
  std::function<void()> onClose_;
  std::vector<BannerView*> banners_;

  std::mutex actionsMutex_;
  std::vector<std::function<void()>> actions_;
};

}  // namespace sd::ads::internal
