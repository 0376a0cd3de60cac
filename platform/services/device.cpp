// Device facts and application state.

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cctype>
#include <random>

#include "platform/core/log.h"
#include "platform/services/internal/files.h"
#include "platform/services/services.h"

#include "platform/core/screen.h"

namespace sd {

namespace {

constexpr double kProbeSeconds = 2.0;

bool IsDeviceId(std::string_view text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

std::string NewDeviceId() {
  std::random_device source;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 8; ++i) {
    auto word = source();
    for (int j = 0; j < 4; ++j) id += kHex[(word >> (j * 4)) & 0xf];
  }
  return id;
}

// Up, running, not loopback, with an address: the same test a phone's reachability makes
// without sending anything.
NetworkReachability ProbeInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  auto result = NetworkReachability::NotReachable;
  for (auto* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    int family = i->ifa_addr->sa_family;
    unsigned flags = i->ifa_flags;
    if ((family == AF_INET || family == AF_INET6) && (flags & IFF_UP) && (flags & IFF_RUNNING) &&
        !(flags & IFF_LOOPBACK)) {
      result = NetworkReachability::ViaLocalAreaNetwork;
      break;
    }
  }
  freeifaddrs(list);
  return result;
}

}  // namespace

Device::Device(const std::filesystem::path& dataDir) {
  auto path = dataDir / "device-id";
  if (auto text = internal::ReadFile(path)) {
    std::string stored = *text;
    while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back()))) {
      stored.pop_back();
    }
    if (IsDeviceId(stored)) {
      id_ = stored;
    } else {
      Log::Warning("device: {} is not a device id; a new one replaces it", path.string());
    }
  }
  if (id_.empty()) {
    id_ = NewDeviceId();
    std::string error;
    if (!internal::WriteFileAtomically(path, id_ + "\n", &error)) {
      Log::Error("device: cannot keep the device id: {}", error);
    }
  }
  system_ = ProbeInterfaces();
}

void Device::SetScreen(int width, int height, float dpi) {
  Screen::Set(width, height, dpi);
}
int Device::ScreenWidth() const {
  return Screen::width();
}
int Device::ScreenHeight() const {
  return Screen::height();
}
float Device::Dpi() const {
  return Screen::dpi();
}

std::string_view Device::PlatformName() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__linux__)
  return "Linux";
#elif defined(_WIN32)
  return "Windows";
#elif defined(__APPLE__)
  return "macOS";
#else
  return "Unknown";
#endif
}

NetworkReachability Device::Reachability() const {
  if (override_) {
    return *override_ ? NetworkReachability::ViaLocalAreaNetwork
                      : NetworkReachability::NotReachable;
  }
  return system_;
}

void Device::SetNetworkOverride(std::optional<bool> online) {
  override_ = online;
}

void Device::Poll(double unscaledTime) {
  // The game asks every frame; the system is asked every few seconds.
  if (override_ || unscaledTime - lastProbe_ < kProbeSeconds) return;
  lastProbe_ = unscaledTime;
  system_ = ProbeInterfaces();
}

void ApplicationEvents::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused) {
    SetFocused(false);
    Pause.Invoke(true);
  } else {
    Pause.Invoke(false);
    SetFocused(true);
  }
}

void ApplicationEvents::SetFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  Focus.Invoke(focused);
}

}  // namespace sd
