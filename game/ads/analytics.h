#pragma once
// The two analytics back ends and their helpers.
//
// GoogleAnalytics: the game's tracker, persistent from the first scene; the game reports every
// screen through `GoogleAnalytics::instance->LogScreen(title)`. Each report is one collection
// hit (path "/collect" and a fixed query). Where it goes is the build setting
// links.analyticsEndpoint: empty, the hit is written as a line of analytics-hits.jsonl in the
// data dir and nothing leaves the device; otherwise it is a GET through the platform's web
// requests, polled each frame by a waiting routine, never waited for by the game.
// GoogleAnalytics_Android / _Amazon / _iOS: the cross-promotion items' trackers, configured in
// the scene; each silences itself with the dummy property in the first scene.
// FB_Analytics: forwards each report as an event of the platform analytics log, its name
// filtered to what the log accepts.
// cu: reports "level_3" five seconds after it is first enabled.
//
// Without a tracker in the scene the instance is empty and a call throws MissingReference,
// which the callers turn into "Analytic Error".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace sd {
class WebRequest;
}

namespace sd::game {

// The property id that reports nowhere.
inline constexpr std::string_view kDummyPropertyId = "00-00000000-0";

// Form-style URL encoding: UTF-8 bytes, unreserved characters kept, space as "+", the rest %XX.
std::string FormEncode(std::string_view text);

class GoogleAnalytics : public Component {
 public:
  static Ref<GoogleAnalytics> instance;

  std::string propertyID;
  std::string bundleID;
  std::string appName;
  std::string appVersion;
  std::string screenRes;
  std::string clientID;

  void Awake();
  void OnEnable();

  void LogScreen(const std::string& title);
  void LogEvent(const std::string& titleCat, const std::string& titleAction);

  // The query of a hit, parameters in their fixed order; `content` is "cd=..." or
  // "ec=...&ea=...".
  std::string Query(std::string_view hitType, std::string_view content) const;
  // Hits started and not yet finished.
  int32_t inFlight() const { return int32_t(requests_.size()); }

  virtual ~GoogleAnalytics() = default;

 protected:
  // The static slot of this kind of tracker.
  virtual Ref<GoogleAnalytics>& Slot() { return instance; }
  // Fills the fields when first enabled.
  virtual void Fill();
  void FillDevice();
  void Send(const std::string& query);

 private:
  Routine Await(std::shared_ptr<WebRequest> request);
  bool duplicate_ = false;
  bool filled_ = false;
  std::vector<std::shared_ptr<WebRequest>> requests_;
};

class GoogleAnalytics_Android final : public GoogleAnalytics {
 public:
  static Ref<GoogleAnalytics> instance;
  void Update();

 protected:
  Ref<GoogleAnalytics>& Slot() override { return instance; }
  void Fill() override { FillDevice(); }
};

class GoogleAnalytics_Amazon final : public GoogleAnalytics {
 public:
  static Ref<GoogleAnalytics> instance;
  void Update();

 protected:
  Ref<GoogleAnalytics>& Slot() override { return instance; }
  void Fill() override { FillDevice(); }
};

class GoogleAnalytics_iOS final : public GoogleAnalytics {
 public:
  static Ref<GoogleAnalytics> instance;
  void Update();

 protected:
  Ref<GoogleAnalytics>& Slot() override { return instance; }
  void Fill() override { FillDevice(); }
};

class FB_Analytics final : public Component {
 public:
  static Ref<FB_Analytics> instance;

  void Awake();
  void LogScreen(const std::string& str);
  static std::string Filter(const std::string& str);
};

class cu final : public Component {
 public:
  void OnEnable();
  void callnow();

 private:
  bool enabledOnce_ = false;
};

// Logs `title` and reports it to both trackers as a screen view; a missing or failing tracker
// is logged as "Analytic Error" and never reaches the caller (the menus' and the game
// manager's GoogleAnalytic).
void ReportScreen(const std::string& title);

}  // namespace sd::game
