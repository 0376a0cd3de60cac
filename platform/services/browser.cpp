// Opening addresses in the desktop's browser. The address goes to the opener as one argv
// element of a directly executed program; no shell ever sees it, so nothing in it is
// interpreted. Addresses are still checked first, because the opener itself hands them on to
// other programs.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/log.h"
#include "platform/services/internal/text.h"
#include "platform/services/services.h"

extern char** environ;

namespace sd {

bool IsOpenableAddress(std::string_view address, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (!internal::IsSafeUrlText(address, why)) return false;
  auto colon = address.find(':');
  if (colon == std::string_view::npos) return refuse("the address has no scheme");
  std::string scheme(address.substr(0, colon));
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "http" && scheme != "https") return refuse("only http and https addresses open");
  auto rest = address.substr(colon + 1);
  if (!rest.starts_with("//")) return refuse("the address has no host");
  auto host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  if (host.empty()) return refuse("the address has no host");
  return true;
}

Browser::Browser(BrowserConfig config) : config_(std::move(config)) {}

Browser::~Browser() {
  // Openers normally hand over to the browser and exit at once; collect what has exited so no
  // zombie outlives us, and leave anything still running alone.
  Poll(0);
}

bool Browser::Open(std::string_view address) {
  std::string why;
  if (!IsOpenableAddress(address, &why)) {
    Log::Error("browser: refused to open {}: {}", internal::QuoteForLog(address), why);
    return false;
  }
  if (config_.headless) {
    Log::Info("browser: {}", address);
    return true;
  }
  std::string opener = config_.opener;
  std::string url(address);
  char* argv[] = {opener.data(), url.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    Log::Error("browser: cannot run {}: {}", opener, std::strerror(rc));
    return false;
  }
  children_.push_back(pid);
  return true;
}

void Browser::Poll(double) {
  std::erase_if(children_, [](int pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

}  // namespace sd
