#pragma once
// Platform services: the advertising SDK layer with its simulated network, the analytics event
// log, web requests, local notifications, native dialogs, the browser opener, device facts and
// application pause / focus notifications, plus the build settings they are configured from.
//
// Depends on: platform/core (Log), platform/reflect's YAML reader and libyaml's emitter
// (settings, notification file), libcurl (web requests), a worker thread for advert events. Nothing
// here knows about scenes or components; the engine wires application events and the game's advert
// code to these classes.
//
// Frame placement: everything is called on the main thread. Services that have background work
// expose Poll(unscaledTime); the engine calls Services::Poll once at the very start of a frame,
// and every callback into game code is delivered from there, never from another thread and
// never from inside the call that started the work.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sd {

// ---------------------------------------------------------------------------------------------
// Listener lists used by every service. Invoke runs over a snapshot, so a listener may add or
// remove listeners (including itself) while it runs; additions wait for the next Invoke.
template <class... Args>
class ServiceEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  ListenerId Add(Listener listener) {
    auto id = ++lastId_;
    entries_.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
  }
  void Remove(ListenerId id) {
    std::erase_if(entries_, [id](auto& e) { return e.id == id; });
  }
  void RemoveAll() { entries_.clear(); }
  bool Empty() const { return entries_.empty(); }

  void Invoke(Args... args) const {
    auto snapshot = entries_;
    for (auto& e : snapshot) (*e.fn)(args...);
  }

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<Listener> fn;
  };
  std::vector<Entry> entries_;
  ListenerId lastId_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Build settings (content/settings.yaml).

// The game's static identifier record. Field names are the game's own.
struct BuildIds {
  std::string AdmobAOId;
  std::string AdmobBannerId;
  std::string AdmobInterstitialId;
  std::string AdmobNativeBannerId;
  std::string AdmobRVId;
  std::string AdmobRVInt;
  std::string AdmobAppId;
  std::string propertyID;
  std::string MoreGamesURL;
  std::string AppName;
  std::string Package;
  std::string Version;
  std::int32_t Bundle = 0;
  std::string KeyPass;  // from the environment only; never logged
  std::string KeyPath;  // data dir + configured tail
  std::string AdmobBannerId_Amazon;
  std::string AdmobInterstitialId_Amazon;
  std::string AppID;
  std::string InterstitialZoneID;
  std::string ChartbostApp;
  std::string ChartboostSig;  // from the environment only; never logged
  std::string AmazonPropertyID;
  std::string AAppName;
  std::string APackage;
  std::string AVersion;
  std::int32_t ABundle = 0;
  std::string nutralbuild;
  std::string AKeyPass;
  std::string AKeyPath;
};

// Addresses the game opens or reports to.
struct LinkSettings {
  std::string analyticsEndpoint;  // scheme and host of the collection endpoint
  std::string playStoreUrl;       // store page; the game appends ?id=<package>
  std::string amazonStoreUrl;     // store page; the game appends ?p=<package>
  std::string privacyPolicyUrl;
};

// How the simulated advert network answers one kind of advert.
struct AdKindBehaviour {
  double loadSeconds = 0.5;   // unscaled seconds from a load request to its answer
  double failRate = 0.0;      // chance that a load fails with "no fill"
  double showFailRate = 0.0;  // chance that showing a loaded advert fails
};

struct AdNetworkSettings {
  std::uint64_t seed = 1;
  double initializeSeconds = 0.1;
  double closeAfterSeconds = 5.0;  // headless: a full-screen advert closes by itself
  AdKindBehaviour banner;
  AdKindBehaviour interstitial;
  AdKindBehaviour rewarded;
  AdKindBehaviour rewardedInterstitial;
  AdKindBehaviour appOpen;
  std::string rewardType = "coins";
  double rewardAmount = 1;
  std::string paidCurrency = "USD";
  std::int64_t paidValueMicros = 1000;
};

// One cross-promotion item of the in-house adverts: a picture (under content/assets) and the
// store link it opens. The list is part of the build rather than downloaded.
struct PromotionItem {
  std::string picture;
  std::string link;
};

struct AdvertSettings {
  // Whether a rewarded video may stand in for an interstitial that has not loaded. Off: the
  // player did not ask for a rewarded video there.
  bool rewardedInPlaceOfInterstitial = false;
  std::vector<PromotionItem> promotions;
};

struct WebSettings {
  double connectTimeoutSeconds = 5;
  double timeoutSeconds = 15;
  int maxInFlight = 8;
  bool allowHttp = false;  // plain http to hosts other than the loopback address
};

struct Settings {
  BuildIds ids;
  LinkSettings links;
  AdNetworkSettings adNetwork;
  AdvertSettings adverts;
  WebSettings web;
};

struct SettingsLoad {
  Settings settings;
  std::vector<std::string> errors;  // each "file:line: message"
  bool Ok() const { return errors.empty(); }
};

// Reads the settings file; `dataDir` completes the keystore paths. Every problem is reported,
// not only the first; on any problem `settings` holds defaults for what could not be read.
SettingsLoad LoadSettings(const std::filesystem::path& file,
                          const std::filesystem::path& dataDir = {});

// ---------------------------------------------------------------------------------------------
// Advertising SDK layer.
namespace ads {

namespace internal {
class AdSystem;
}

struct AdError {
  enum Code { Internal = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3, NotReady = 4 };
  int code = Internal;
  std::string message;
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct AdValue {
  std::string currencyCode;
  std::int64_t value = 0;  // micros of the currency
};

struct AdSize {
  int width = 0;
  int height = 0;
  bool smart = false;  // full screen width, height by device

  static AdSize SmartBanner() { return {0, 0, true}; }
  static AdSize Banner() { return {320, 50}; }
  static AdSize IABBanner() { return {468, 60}; }
  static AdSize MediumRectangle() { return {300, 250}; }
  friend bool operator==(const AdSize&, const AdSize&) = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
enum class ChildDirectedTreatment { Unspecified, True, False };

struct RequestConfiguration {
  ChildDirectedTreatment childDirectedTreatment = ChildDirectedTreatment::Unspecified;
  std::vector<std::string> testDeviceIds;
};

class AdRequest {
 public:
  AdRequest& AddKeyword(std::string keyword) {
    keywords_.push_back(std::move(keyword));
    return *this;
  }
  const std::vector<std::string>& Keywords() const { return keywords_; }

 private:
  std::vector<std::string> keywords_;
};

// True for "ca-app-pub-" + 16 digits + "/" + 10 digits.
bool IsAdUnitId(std::string_view id);

enum class FullScreenKind { Interstitial, Rewarded, RewardedInterstitial, AppOpen };

class BannerView {
 public:
  BannerView(std::shared_ptr<internal::AdSystem> system, std::string unitId, AdSize size,
             AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  // Stops a pending load from reporting and removes the banner from the screen.
  void Destroy();

  bool IsLoaded() const { return loaded_; }
  bool IsVisible() const { return loaded_ && visible_ && !destroyed_; }
  const std::string& UnitId() const { return unitId_; }
  AdSize Size() const { return size_; }
  AdPosition Position() const { return position_; }

  ServiceEvent<> Loaded;
  ServiceEvent<const AdError&> FailedToLoad;
  ServiceEvent<> Opening;  // the player tapped the banner
  ServiceEvent<> Closed;   // the player came back from the banner's page

 private:
  friend class internal::AdSystem;
  std::shared_ptr<internal::AdSystem> system_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string unitId_;
  AdSize size_;
  AdPosition position_;
  std::uint64_t loadToken_ = 0;
  bool loaded_ = false;
  bool visible_ = true;
  bool destroyed_ = false;
};

class InterstitialAd {
 public:
  InterstitialAd(std::shared_ptr<internal::AdSystem> system, std::string unitId);
  ~InterstitialAd();
  InterstitialAd(const InterstitialAd&) = delete;
  InterstitialAd& operator=(const InterstitialAd&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  // A loaded advert covers the screen until it is closed; it can be shown once.
  void Show();
  void Destroy();
  const std::string& UnitId() const { return unitId_; }

  ServiceEvent<> Loaded;
  ServiceEvent<const AdError&> FailedToLoad;
  ServiceEvent<> Opening;
  ServiceEvent<> Closed;

 private:
  friend class internal::AdSystem;
  std::shared_ptr<internal::AdSystem> system_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string unitId_;
  std::uint64_t loadToken_ = 0;
  bool loaded_ = false;
};

class RewardedAd {
 public:
  RewardedAd(std::shared_ptr<internal::AdSystem> system, std::string unitId);
  ~RewardedAd();
  RewardedAd(const RewardedAd&) = delete;
  RewardedAd& operator=(const RewardedAd&) = delete;

  void LoadAd(const AdRequest& request);
  bool IsLoaded() const { return loaded_; }
  // Not loaded, or another advert covering the screen: FailedToShow.
  void Show();
  void Destroy();
  const std::string& UnitId() const { return unitId_; }

  ServiceEvent<> Loaded;
  ServiceEvent<const AdError&> FailedToLoad;
  ServiceEvent<> Opening;
  ServiceEvent<const AdError&> FailedToShow;
  ServiceEvent<> Closed;
  ServiceEvent<const Reward&> EarnedReward;  // just before Closed

 private:
  friend class internal::AdSystem;
  std::shared_ptr<internal::AdSystem> system_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string unitId_;
  std::uint64_t loadToken_ = 0;
  bool loaded_ = false;
};

// Rewarded interstitial and app-open adverts exist only once loaded; their load completion
// receives either the advert or an error.
class RewardedInterstitialAd {
 public:
  RewardedInterstitialAd(std::shared_ptr<internal::AdSystem> system, std::string unitId);
  ~RewardedInterstitialAd();
  RewardedInterstitialAd(const RewardedInterstitialAd&) = delete;
  RewardedInterstitialAd& operator=(const RewardedInterstitialAd&) = delete;

  // `onReward` runs on the main thread when the advert is closed, before Dismissed.
  void Show(std::function<void(const Reward&)> onReward);
  void Destroy();
  const std::string& UnitId() const { return unitId_; }

  ServiceEvent<> Presented;
  ServiceEvent<> Dismissed;
  ServiceEvent<const AdError&> FailedToPresent;

 private:
  friend class internal::AdSystem;
  std::shared_ptr<internal::AdSystem> system_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string unitId_;
  bool shown_ = false;
  std::function<void(const Reward&)> onReward_;
};

class AppOpenAd {
 public:
  AppOpenAd(std::shared_ptr<internal::AdSystem> system, std::string unitId,
            ScreenOrientation orientation);
  ~AppOpenAd();
  AppOpenAd(const AppOpenAd&) = delete;
  AppOpenAd& operator=(const AppOpenAd&) = delete;

  void Show();
  void Destroy();
  const std::string& UnitId() const { return unitId_; }
  ScreenOrientation Orientation() const { return orientation_; }

  ServiceEvent<> Presented;
  ServiceEvent<> ImpressionRecorded;
  ServiceEvent<const AdValue&> Paid;
  ServiceEvent<> Dismissed;
  ServiceEvent<const AdError&> FailedToPresent;

 private:
  friend class internal::AdSystem;
  std::shared_ptr<internal::AdSystem> system_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::string unitId_;
  ScreenOrientation orientation_;
  bool shown_ = false;
};

struct BannerInfo {
  std::string unitId;
  AdSize size;
  AdPosition position;
};

struct FullScreenInfo {
  FullScreenKind kind;
  std::string unitId;
  double shownAt;  // unscaled time
};

using RewardedInterstitialLoaded =
    std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)>;
using AppOpenLoaded = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;

// The SDK's global surface and the factory of advert objects. Advert objects keep the network
// alive, so they may outlive this object; they then receive no further events.
class MobileAds {
 public:
  // `online` tells whether the device has a connection when a load is requested.
  MobileAds(const AdNetworkSettings& settings, bool headless, std::function<bool()> online = {});
  ~MobileAds();
  MobileAds(const MobileAds&) = delete;
  MobileAds& operator=(const MobileAds&) = delete;

  void SetiOSAppPauseOnBackground(bool pause);
  bool iOSAppPauseOnBackground() const;
  void SetRequestConfiguration(RequestConfiguration configuration);
  const RequestConfiguration& GetRequestConfiguration() const;
  void Initialize(std::function<void()> completion);
  bool IsInitialized() const;
  // The inspector is a developer tool; here it reports closed at the next frame.
  void OpenAdInspector(std::function<void(std::optional<AdError>)> closed);
  // Thread-safe; `action` runs on the main thread at the start of the next frame.
  void RunOnMainThread(std::function<void()> action);

  std::shared_ptr<BannerView> CreateBannerView(std::string unitId, AdSize size,
                                               AdPosition position);
  std::shared_ptr<InterstitialAd> CreateInterstitial(std::string unitId);
  std::shared_ptr<RewardedAd> CreateRewarded(std::string unitId);
  void LoadRewardedInterstitial(std::string unitId, const AdRequest& request,
                                RewardedInterstitialLoaded completion);
  void LoadAppOpen(std::string unitId, ScreenOrientation orientation, const AdRequest& request,
                   AppOpenLoaded completion);

  // For the frontend: what covers the screen and which banners to draw.
  bool IsFullScreenAdShowing() const;
  std::optional<FullScreenInfo> FullScreenAd() const;
  void CloseFullScreenAd();  // the overlay's close button
  std::vector<BannerInfo> VisibleBanners() const;

  void Poll(double unscaledTime);

 private:
  std::shared_ptr<internal::AdSystem> system_;
};

}  // namespace ads

// ---------------------------------------------------------------------------------------------
// Analytics SDK: one JSON object per line in <dataDir>/analytics-events.jsonl.
class AnalyticsLog {
 public:
  explicit AnalyticsLog(const std::filesystem::path& dataDir);
  ~AnalyticsLog();
  AnalyticsLog(const AnalyticsLog&) = delete;
  AnalyticsLog& operator=(const AnalyticsLog&) = delete;

  // Empty names are dropped with a warning.
  void LogEvent(std::string_view name);
  void SetTime(double unscaledTime) { time_ = unscaledTime; }
  const std::filesystem::path& FilePath() const { return path_; }

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  double time_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Web requests: GET only, run by libcurl's multi interface and advanced by Poll, which never
// blocks. A request's state changes only inside Poll (or at once when it cannot start).
class WebRequest {
 public:
  bool IsDone() const { return done_; }
  long Status() const { return status_; }              // HTTP status; 0 without a reply
  const std::string& Error() const { return error_; }  // empty when a reply arrived
  const std::string& Body() const { return body_; }
  const std::string& Url() const { return url_; }

 private:
  friend class WebRequests;
  std::string url_;
  std::string body_;
  std::string error_;
  long status_ = 0;
  bool done_ = false;
  char curlError_[256] = {};
};

class WebRequests {
 public:
  explicit WebRequests(const WebSettings& settings);
  ~WebRequests();
  WebRequests(const WebRequests&) = delete;
  WebRequests& operator=(const WebRequests&) = delete;

  // An address without a scheme is taken as https. Fails at once (done, with an error) for a
  // bad address or when the bound of requests in flight is reached.
  std::shared_ptr<WebRequest> Get(std::string url);
  int InFlight() const;
  void Poll(double unscaledTime);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Local notifications, kept in <dataDir>/notifications.yaml so they outlive the process.
// Every field has an initialiser so that callers can name only the fields they set.
struct LocalNotification {
  std::string title{};
  std::string text{};
  double delaySeconds = 0;
  std::string customData{};
  std::string smallIcon{};
  std::string largeIcon{};
};

struct PendingNotification {
  int id = 0;
  std::string title;
  std::string text;
  std::string customData;
  std::int64_t fireAtUnixSeconds = 0;
};

class Notifications {
 public:
  // `openedWith`: custom data of the notification that launched the app (a command-line option
  // simulates it); empty on a normal start.
  Notifications(const std::filesystem::path& dataDir, std::optional<std::string> openedWith = {});

  void Initialize(bool cancelPending = true);
  int Schedule(const LocalNotification& notification);  // returns its id; 0 if not kept
  void CancelAll();
  const std::vector<PendingNotification>& Pending() const { return pending_; }
  const std::optional<std::string>& OpenedWith() const { return openedWith_; }

 private:
  void Save();
  // Takes the pending list from the file's text; what is wrong with it, or "".
  std::string Read(std::string_view text);
  std::filesystem::path path_;
  std::vector<PendingNotification> pending_;
  std::optional<std::string> openedWith_;
  int nextId_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Browser: opens http and https addresses with the desktop's opener, never through a shell.
struct BrowserConfig {
  bool headless = false;
  std::string opener = "xdg-open";  // looked up on PATH, given the address as its one argument
};

class Browser {
 public:
  explicit Browser(BrowserConfig config);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // False (with a logged error) for a refused address or an opener that cannot be started.
  bool Open(std::string_view address);
  // Reaps finished opener processes.
  void Poll(double unscaledTime);
  int RunningOpeners() const { return static_cast<int>(children_.size()); }

 private:
  BrowserConfig config_;
  std::vector<int> children_;
};

// True for an http or https address that is safe to hand to another program; otherwise false
// with the reason in `why`.
bool IsOpenableAddress(std::string_view address, std::string* why = nullptr);

// ---------------------------------------------------------------------------------------------
// Native dialogs. One is open at a time; later ones wait their turn. The desktop frontend draws
// Current() and calls Answer; headless, the script's `dialog:` step does.
enum class DialogKind { RateUs, Message, YesNo };
enum class DialogResult { Rated, Remind, Declined, Ok, Yes, No };

struct OpenDialog {
  int id = 0;
  DialogKind kind = DialogKind::Message;
  std::string title;
  std::string message;
  std::string link;  // rate-us only
};

std::optional<DialogResult> ParseDialogResult(std::string_view text);  // "rated", "yes", ...
std::string_view DialogResultName(DialogResult result);

class Dialogs {
 public:
  // `browser` opens the rate-us link when the player chooses to rate; may be null.
  explicit Dialogs(Browser* browser = nullptr);

  int ShowRateUs(std::string title, std::string message, std::string link);
  int ShowMessage(std::string title, std::string message);
  int ShowYesNo(std::string title, std::string message);

  const OpenDialog* Current() const { return open_.empty() ? nullptr : &open_.front(); }
  // Answers the open dialog. False (logged) when none is open or the result does not belong to
  // its kind. The result reaches Results at the next Poll.
  bool Answer(DialogResult result);
  void Poll(double unscaledTime);

  ServiceEvent<const OpenDialog&, DialogResult> Results;

 private:
  int Open(DialogKind kind, std::string title, std::string message, std::string link);
  Browser* browser_;
  std::vector<OpenDialog> open_;
  std::vector<std::pair<OpenDialog, DialogResult>> answered_;
  int nextId_ = 1;
};

// ---------------------------------------------------------------------------------------------
// Device facts and application-level requests.
enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class Device {
 public:
  explicit Device(const std::filesystem::path& dataDir);

  // A random id made on the first run and kept in <dataDir>/device-id.
  const std::string& UniqueIdentifier() const { return id_; }

  // The engine's one screen (platform/core/screen.h).
  void SetScreen(int width, int height, float dpi);
  int ScreenWidth() const;
  int ScreenHeight() const;
  float Dpi() const;
  static std::string_view PlatformName();
  // The running app's package identifier (from the build settings).
  const std::string& Package() const { return package_; }
  void SetPackage(std::string package) { package_ = std::move(package); }

  // From the system's network interfaces, refreshed every few seconds by Poll, unless
  // overridden (`--offline`, the script's `network:` step; nullopt clears the override).
  NetworkReachability Reachability() const;
  void SetNetworkOverride(std::optional<bool> online);

  void SetKeepScreenAwake(bool awake) { keepAwake_ = awake; }
  bool KeepScreenAwake() const { return keepAwake_; }
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  void Poll(double unscaledTime);

 private:
  std::string id_;
  std::string package_;
  NetworkReachability system_ = NetworkReachability::NotReachable;
  std::optional<bool> override_;
  double lastProbe_ = 0;
  bool keepAwake_ = false;
  bool quitRequested_ = false;
};

// Pause, resume and focus of the application. The engine adds listeners that forward to the
// components' OnApplicationPause / OnApplicationFocus; the frontend or script drives it.
// Going to the background reports focus lost, then paused; coming back reports resumed, then
// focus gained. Repeating the current state reports nothing.
class ApplicationEvents {
 public:
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  bool IsPaused() const { return paused_; }
  bool IsFocused() const { return focused_; }

  ServiceEvent<bool> Pause;  // true = paused
  ServiceEvent<bool> Focus;  // true = has focus

 private:
  bool paused_ = false;
  bool focused_ = true;
};

// ---------------------------------------------------------------------------------------------
// All services of one run, created once by the app.
struct ServicesConfig {
  std::filesystem::path dataDir;
  bool headless = false;
  std::optional<bool> networkOverride;  // --offline gives false
  std::optional<std::string> openedFromNotification;
  int screenWidth = 1920;
  int screenHeight = 1080;
  float dpi = 400;
  std::string browserOpener = "xdg-open";
};

class Services {
 public:
  Services(const Settings& settings, const ServicesConfig& config);
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Once per frame at frame start, on the main thread.
  void Poll(double unscaledTime);
  // The services the application created (the first one alive), for game code; nullptr in
  // tests that make none.
  static Services* Current() { return current_; }

  const Settings& GetSettings() const { return settings_; }
  ads::MobileAds& GetAds() { return *ads_; }
  AnalyticsLog& GetAnalytics() { return analytics_; }
  WebRequests& GetWeb() { return web_; }
  Notifications& GetNotifications() { return notifications_; }
  Dialogs& GetDialogs() { return dialogs_; }
  Browser& GetBrowser() { return browser_; }
  Device& GetDevice() { return device_; }
  ApplicationEvents& GetApplication() { return application_; }

 private:
  Settings settings_;
  Device device_;
  std::unique_ptr<ads::MobileAds> ads_;
  AnalyticsLog analytics_;
  WebRequests web_;
  Notifications notifications_;
  Browser browser_;
  Dialogs dialogs_;
  ApplicationEvents application_;
  static Services* current_;
};

}  // namespace sd
