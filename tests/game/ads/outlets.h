#pragma once
// What the advert and analytics outlets of a test run leave behind, and the services a test
// fixture runs them on: the hits of the game's tracker (analytics-hits.jsonl), the events of
// the analytics log (analytics-events.jsonl), the controller's log lines, and a system that
// polls the services at the start of each frame as the app does.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/services/services.h"

namespace sd::game::test {

inline std::string FormDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of `key` in a query, decoded; "" when absent.
inline std::string QueryValue(std::string_view query, std::string_view key) {
  size_t at = 0;
  while (at <= query.size()) {
    size_t end = query.find('&', at);
    if (end == std::string_view::npos) end = query.size();
    std::string_view pair = query.substr(at, end - at);
    if (pair.substr(0, pair.find('=')) == key && pair.find('=') != std::string_view::npos)
      return FormDecode(pair.substr(pair.find('=') + 1));
    at = end + 1;
  }
  return "";
}

inline std::vector<nlohmann::json> JsonLines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

// The queries of the hits written to the hit file.
inline std::vector<std::string> HitQueries(const std::filesystem::path& dataDir) {
  std::vector<std::string> out;
  for (auto& j : JsonLines(dataDir / "analytics-hits.jsonl")) out.push_back(j["query"]);
  return out;
}

// The screen titles (or event actions) of the hits, in order.
inline std::vector<std::string> HitScreens(const std::filesystem::path& dataDir) {
  std::vector<std::string> out;
  for (auto& q : HitQueries(dataDir)) out.push_back(QueryValue(q, "cd"));
  return out;
}

inline std::vector<std::string> EventNames(const std::filesystem::path& dataDir) {
  std::vector<std::string> out;
  for (auto& j : JsonLines(dataDir / "analytics-events.jsonl")) out.push_back(j["name"]);
  return out;
}

// Log lines of `log` that start with any of `prefixes`.
inline int CountStarting(const CaptureSink& log, std::initializer_list<std::string_view> prefixes) {
  int n = 0;
  for (const std::string& t : log.Texts())
    for (std::string_view p : prefixes)
      if (t.starts_with(p)) {
        ++n;
        break;
      }
  return n;
}
inline int InterstitialsAsked(const CaptureSink& log) {
  return CountStarting(log, {"Ads: interstitial shown", "Ads: no interstitial loaded"});
}
inline int RewardedAsked(const CaptureSink& log) {
  return CountStarting(log, {"Ads: rewarded video shown", "Ads: no rewarded video loaded"});
}

// Build settings for tests: the demo advert units, a quick advert network that always fills.
inline Settings TestSettings() {
  Settings s;
  BuildIds& ids = s.ids;
  ids.AdmobAOId = "ca-app-pub-3940256099942544/3419835294";
  ids.AdmobBannerId = "ca-app-pub-3940256099942544/6300978111";
  ids.AdmobInterstitialId = "ca-app-pub-3940256099942544/1033173712";
  ids.AdmobNativeBannerId = "ca-app-pub-3940256099942544/6300978111";
  ids.AdmobRVId = "ca-app-pub-3940256099942544/5224354917";
  ids.AdmobRVInt = "ca-app-pub-3940256099942544/5354046379";
  ids.propertyID = "UA-000000000-01";
  ids.AmazonPropertyID = "UA-000000000-02";
  ids.AppName = "School Day";
  ids.Package = "com.example.schoolday";
  ids.Bundle = 7;
  ids.ABundle = 2;
  ids.MoreGamesURL = "https://play.google.com/store/apps/developer?id=School+Day+Example";
  s.links.playStoreUrl = "https://play.google.com/store/apps/details";
  s.links.amazonStoreUrl = "https://www.amazon.com/gp/mas/dl/android";
  for (AdKindBehaviour* k : {&s.adNetwork.banner, &s.adNetwork.interstitial, &s.adNetwork.rewarded,
                             &s.adNetwork.rewardedInterstitial, &s.adNetwork.appOpen})
    *k = {0.1, 0, 0};
  s.adNetwork.initializeSeconds = 0.05;
  return s;
}

// Polls the services at the start of each frame (before script steps and callbacks).
class ServicesPoller final : public System {
 public:
  ServicesPoller(Services& services, Engine& engine) : services_(services), engine_(engine) {}
  void OnInput() override { services_.Poll(engine_.unscaledTime()); }

 private:
  Services& services_;
  Engine& engine_;
};

inline std::unique_ptr<Services> MakeServices(const std::filesystem::path& dataDir,
                                              const Settings& settings = TestSettings()) {
  ServicesConfig config;
  config.dataDir = dataDir;
  config.headless = true;
  config.browserOpener = "true";
  config.networkOverride = true;  // online, whatever the machine's interfaces say
  return std::make_unique<Services>(settings, config);
}

}  // namespace sd::game::test
