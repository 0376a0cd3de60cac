/*
 * Reports screens and events to two trackers. A GoogleAnalytics hit is built by Query from fields
 * filled on first enabling, then passes to Send, which drops it, appends it to a local file or
 * starts a web request, depending on the property id and the endpoint setting. The three variants
 * share this path but keep their own instance and take only the device fields from code.
 * FB_Analytics passes a filtered name to the platform log, and ReportScreen calls both trackers
 * and catches what they throw.
 */
#include "game/ads/analytics.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/ads/adds.h"
#include "platform/core/screen.h"
#include "platform/services/services.h"
#include "platform/store/store.h"

namespace sd::game {

namespace {

bool IsLoopback(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Whether hits may go to `endpoint`: https, or plain http to this machine (local test servers).
bool EndpointAllowed(std::string_view endpoint) {
  const auto schemeEnd = endpoint.find("://");
  if (schemeEnd == std::string_view::npos) return false;
  const std::string_view scheme = endpoint.substr(0, schemeEnd);
  std::string_view host = endpoint.substr(schemeEnd + 3);
  host = host.substr(0, host.find_first_of("/?#"));
  // Cuts off a port: "localhost:8080" becomes "localhost" and "[::1]:80" becomes "[::1]". A bare
  // "[::1]" ends in a bracket and is left whole, since its last colon belongs to the address.
  if (auto colon = host.rfind(':'); colon != std::string_view::npos && !host.ends_with(']'))
    host = host.substr(0, colon);
  if (host.empty()) return false;
  return scheme == "https" || (scheme == "http" && IsLoopback(host));
}

void WriteHitLine(const std::filesystem::path& file, const std::string& query) {
  nlohmann::json line = {{"time", Time::unscaledTime()}, {"path", "/collect"}, {"query", query}};
  const std::string text = line.dump() + "\n";
  std::FILE* f = std::fopen(file.c_str(), "a");
  // A failed open skips the write, and either failure only logs a warning, so the hit is lost but
  // the caller carries on.
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size())
    Log::Warning("analytics: cannot write {}", file.string());
  if (f) std::fclose(f);
}

}  // namespace

std::string FormEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // The bytes must be unsigned: a negative char would give a wrong index into kHex. The UTF-8
  // bytes C3 A9 become "%C3%A9", where C3 splits into 12, "C", and 3, "3".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// ---- GoogleAnalytics --------------------------------------------------------------------------

Ref<GoogleAnalytics> GoogleAnalytics::instance;
// Each variant hides the base's static with its own, and Slot() picks the right one. Sharing a
// single slot would make Awake destroy trackers of different kinds as duplicates of each other.
Ref<GoogleAnalytics> GoogleAnalytics_Android::instance;
Ref<GoogleAnalytics> GoogleAnalytics_Amazon::instance;
Ref<GoogleAnalytics> GoogleAnalytics_iOS::instance;

void GoogleAnalytics::Awake() {
  Ref<GoogleAnalytics>& slot = Slot();
  if (slot && slot.get() != this) {
    duplicate_ = true;
    Engine::Current().Destroy(&gameObject());
    return;
  }
  Engine::Current().DontDestroyOnLoad(gameObject().transform().root().gameObject());
  slot = this;
}

void GoogleAnalytics::OnEnable() {
  if (duplicate_ || filled_) return;
  // Filled once only, so enabling the object again does not overwrite values changed since.
  filled_ = true;
  Fill();
}

void GoogleAnalytics::FillDevice() {
  screenRes = std::to_string(Screen::width()) + "x" + std::to_string(Screen::height());
  Services* services = Services::Current();
  clientID = services ? services->GetDevice().UniqueIdentifier() : "";
}

void GoogleAnalytics::Fill() {
  const bool amazon = Prefs::GetInt("AmazonAds") == 1;
  propertyID = amazon ? AddIds::AmazonPropertyID() : AddIds::propertyID();
  bundleID = AddIds::Package();
  appName = AddIds::AppName();
  appVersion = std::to_string(amazon ? AddIds::ABundle() : AddIds::Bundle());
  FillDevice();
}

// The content is appended as it stands, so callers must encode their titles first, as LogScreen
// and LogEvent do; an "&" in a raw title would start a new parameter.
std::string GoogleAnalytics::Query(std::string_view hitType, std::string_view content) const {
  std::string q;
  q.reserve(256);
  q += "v=1&ul=en-us&t=";
  q += hitType;
  q += "&sr=" + screenRes;
  q += "&an=" + FormEncode(appName);
  q += "&a=448166238&tid=" + propertyID;
  q += "&aid=" + bundleID;
  q += "&cid=" + FormEncode(clientID);
  q += "&_u=.sB&av=" + appVersion;
  q += "&_v=ma1b3&";
  q += content;
  q += "&qt=2500&z=185";
  return q;
}

void GoogleAnalytics::LogScreen(const std::string& title) {
  Send(Query("appview", "cd=" + FormEncode(title)));
}

void GoogleAnalytics::LogEvent(const std::string& titleCat, const std::string& titleAction) {
  Send(Query("event", "ec=" + FormEncode(titleCat) + "&ea=" + FormEncode(titleAction)));
}

void GoogleAnalytics::Send(const std::string& query) {
  // A silenced tracker reports nowhere: its hits would only carry the device id away.
  if (propertyID == kDummyPropertyId) return;
  Services* services = Services::Current();
  if (!services) return;
  const std::string& endpoint = services->GetSettings().links.analyticsEndpoint;
  if (endpoint.empty()) {
    WriteHitLine(services->GetAnalytics().FilePath().parent_path() / "analytics-hits.jsonl", query);
    return;
  }
  // Refusals are logged by the endpoint alone: the query holds the device id.
  if (!EndpointAllowed(endpoint)) {
    Log::Warning("analytics: hit not sent: the endpoint {} is neither https nor this machine",
                 endpoint);
    return;
  }
  WebRequests& web = services->GetWeb();
  // At the limit the hit is dropped, not queued, so a slow endpoint cannot pile up requests.
  if (web.InFlight() >= services->GetSettings().web.maxInFlight) {
    Log::Warning("analytics: hit not sent: too many requests in flight");
    return;
  }
  // Trailing slashes are stripped so that the path joins with exactly one, whether or not the
  // setting ends in "/".
  std::string base = endpoint;
  while (base.ends_with('/')) base.pop_back();
  auto request = web.Get(base + "/collect?" + query);
  if (request->IsDone()) return;  // could not start; nothing is retried
  // Only an active object gets the waiting routine. Otherwise the request goes untracked, because
  // without the routine nothing would take it out of requests_ and inFlight() would stay too high.
  if (gameObject().activeInHierarchy()) {
    requests_.push_back(request);
    StartRoutine(Await(request));
  }
}

Routine GoogleAnalytics::Await(std::shared_ptr<WebRequest> request) {
  while (!request->IsDone()) co_await NextFrame{};
  std::erase(requests_, request);
}

// Each variant reports nowhere while the first scene runs, in the build it does not serve.
void GoogleAnalytics_Android::Update() {
  if (SceneManager::GetActiveScene().buildIndex() == 0 && Prefs::GetInt("AmazonAds") == 1)
    propertyID = std::string(kDummyPropertyId);
}

void GoogleAnalytics_Amazon::Update() {
  if (SceneManager::GetActiveScene().buildIndex() == 0 && Prefs::GetInt("AmazonAds") == 0)
    propertyID = std::string(kDummyPropertyId);
}

void GoogleAnalytics_iOS::Update() {
  // Unlike the two above, this checks no store flag, so it is silenced in either build. Nothing
  // here restores the earlier id, so the silence outlasts the first scene.
  if (SceneManager::GetActiveScene().buildIndex() == 0) propertyID = std::string(kDummyPropertyId);
}

// ---- FB_Analytics -----------------------------------------------------------------------------

Ref<FB_Analytics> FB_Analytics::instance;

void FB_Analytics::Awake() {
  // The first tracker to wake keeps the slot; a later one is neither registered nor destroyed.
  if (!instance) instance = this;
}

// Drops leading digits and dots, turns each space into "_" and folds each run of other characters
// into one "_". "3.Level 2: go!" loses "3.", then gives "Level_2__go_": the colon and the space
// after it each yield an underscore. A title of only digits and dots comes out empty.
std::string FB_Analytics::Filter(const std::string& str) {
  size_t start = 0;
  while (start < str.size() && (str[start] == '.' || (str[start] >= '0' && str[start] <= '9')))
    ++start;
  std::string out;
  bool inRun = false;
  for (size_t i = start; i < str.size(); ++i) {
    char c = str[i] == ' ' ? '_' : str[i];
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (ok) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += '_';
      inRun = true;
    }
  }
  return out;
}

void FB_Analytics::LogScreen(const std::string& str) {
  Services* services = Services::Current();
  if (!services) return;
  services->GetAnalytics().LogEvent(Filter(str));
}

// ---- cu ---------------------------------------------------------------------------------------

void cu::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  Invoke(&cu::callnow, 5);
}

void cu::callnow() {
  FB_Analytics::instance->LogScreen("level_3");
}

void ReportScreen(const std::string& title) {
  Log::Info(title);
  // One try covers both calls, so if the first tracker throws, the second is not reached for this
  // title.
  try {
    GoogleAnalytics::instance->LogScreen(title);
    FB_Analytics::instance->LogScreen(title);
  } catch (...) {
    Log::Info("Analytic Error");
  }
}

}  // namespace sd::game
