/*
 * Builds the services of one run and advances them each frame. Members are initialised in the
 * order the class declares them, so device_ comes before the services that write to the data dir.
 * The first live instance becomes Current().
 */
#include "platform/services/services.h"

#include <system_error>

#include "platform/core/log.h"

namespace sd {

namespace {

// Returns its argument so that it can run inside device_'s initialiser, before any service opens a
// file there.
const std::filesystem::path& EnsureDataDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) Log::Error("services: cannot create the data dir {}: {}", dir.string(), ec.message());
  return dir;
}

}  // namespace

Services::Services(const Settings& settings, const ServicesConfig& config)
    : settings_(settings),
      device_(EnsureDataDir(config.dataDir)),
      analytics_(config.dataDir),
      web_(settings.web),
      notifications_(config.dataDir, config.openedFromNotification),
      browser_(BrowserConfig{config.headless, config.browserOpener}),
      dialogs_(&browser_) {
  device_.SetScreen(config.screenWidth, config.screenHeight, config.dpi);
  device_.SetPackage(settings.ids.Package);
  device_.SetNetworkOverride(config.networkOverride);
  ads_ = std::make_unique<ads::MobileAds>(settings.adNetwork, config.headless, [this] {
    return device_.Reachability() != NetworkReachability::NotReachable;
  });
  if (!current_) current_ = this;
}

Services::~Services() {
  if (current_ == this) current_ = nullptr;
}

Services* Services::current_ = nullptr;

// The device and the analytics time are updated first, so callbacks delivered by the later Polls
// see this frame's values.
void Services::Poll(double unscaledTime) {
  device_.Poll(unscaledTime);
  analytics_.SetTime(unscaledTime);
  browser_.Poll(unscaledTime);
  web_.Poll(unscaledTime);
  ads_->Poll(unscaledTime);
  dialogs_.Poll(unscaledTime);
}

}  // namespace sd
