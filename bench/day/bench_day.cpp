// The whole day as a player would play it: one `schoolday --headless --autoplay` process from
// a fresh store through every chapter, in wall time (the goal is 30 s on one core). The game
// seconds each chapter took are in the bot's log lines; this reports the longest as a counter.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Run {
  bool ok = false;
  double longestChapter = 0;  // game seconds
  int chapters = 0;
};

Run PlayTheDay(const std::string& mode) {
  std::string pattern = (fs::temp_directory_path() / "sd-day-XXXXXX").string();
  const std::string data = ::mkdtemp(pattern.data());
  const std::string command = std::string(SD_SCHOOLDAY_PROGRAM) + " --headless " + mode +
                              " --scene GamePlay --data-dir '" + data + "' 2>&1";
  Run run;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    const std::regex completed(R"(Autoplay: chapter \d+ \S+ completed in ([0-9.]+) s)");
    std::array<char, 4096> line{};
    while (std::fgets(line.data(), int(line.size()), out)) {
      std::cmatch m;
      if (std::regex_search(line.data(), m, completed)) {
        ++run.chapters;
        run.longestChapter = std::max(run.longestChapter, std::stod(m[1].str()));
      }
    }
    run.ok = ::pclose(out) == 0;
  }
  std::error_code ec;
  fs::remove_all(data, ec);
  return run;
}

void BM_DayPlayed(benchmark::State& state) {
  Run run;
  for (auto _ : state) run = PlayTheDay("--autoplay");
  if (!run.ok) state.SkipWithError("the bot did not play the day through");
  state.counters["chapters"] = run.chapters;
  state.counters["longest_chapter_game_s"] = run.longestChapter;
}
BENCHMARK(BM_DayPlayed)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_DaySkipped(benchmark::State& state) {
  Run run;
  for (auto _ : state) run = PlayTheDay("--autoplay-skip");
  if (!run.ok) state.SkipWithError("the quick bot did not get through the day");
  state.counters["chapters"] = run.chapters;
}
BENCHMARK(BM_DaySkipped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
