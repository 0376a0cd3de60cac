// One frame of play while the game's tracker reports a screen every few frames: with the hits
// kept in the data dir's hit file (the shipped setting), and with the collection endpoint a
// local server that accepts connections and never answers. The stalled requests run under the
// web requests' multi handle, polled once per frame; the frame must not wait for them. The
// `max_ms` counter is the longest frame seen.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "game/ads/ads.h"
#include "platform/core/core.h"
#include "platform/services/services.h"
#include "platform/store/store.h"
#include "tests/support/local_servers.h"

namespace sd {
namespace {

class Quiet final : public LogSink {
 public:
  void Write(LogLevel, double, std::string_view) override {}
};

using test::StalledServer;

class Poller final : public System {
 public:
  Poller(Services& s, Engine& e) : services_(s), engine_(e) {}
  void OnInput() override { services_.Poll(engine_.unscaledTime()); }

 private:
  Services& services_;
  Engine& engine_;
};

void BM_FrameWithStalledAnalytics(benchmark::State& state) {
  const bool stalled = state.range(0) == 1;
  Quiet quiet;
  Log::AddSink(&quiet);
  std::string pattern = (std::filesystem::temp_directory_path() / "sd-bench-ads-XXXXXX").string();
  const std::filesystem::path dir = ::mkdtemp(pattern.data());
  {
    StalledServer server;
    auto store = Store::Open(dir);
    Prefs::Install(store.get());
    Settings settings;
    settings.ids.propertyID = "UA-000000000-01";
    settings.ids.AppName = "School Day";
    settings.ids.Package = "com.example.schoolday";
    if (stalled) settings.links.analyticsEndpoint = server.Url();
    settings.web.timeoutSeconds = 3600;
    ServicesConfig config;
    config.dataDir = dir;
    config.headless = true;
    config.networkOverride = true;
    Services services(settings, config);
    Engine engine;
    Poller poller(services, engine);
    engine.AddSystem(&poller);
    SceneObject& trackers = engine.CreateObject("Trackers");
    trackers.AddComponent<game::GoogleAnalytics>();
    trackers.AddComponent<game::FB_Analytics>();
    engine.Step(0);
    game::GoogleAnalytics& tracker = *game::GoogleAnalytics::instance;

    int frame = 0;
    double longest = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      if (++frame % 10 == 0) tracker.LogScreen("Chapter " + std::to_string(frame / 10));
      engine.Step(1.0 / 60.0);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      longest = std::max(longest, took.count());
    }
    state.counters["max_ms"] = longest;
    state.counters["in_flight"] = tracker.inFlight();
    Prefs::Install(nullptr);
  }
  Log::RemoveSink(&quiet);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWithStalledAnalytics)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("stalled")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sd

BENCHMARK_MAIN();
