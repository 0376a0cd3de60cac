/*
 * Turns the command line into Options and works out the default folders. CLI11 fills most fields
 * directly; screen size, frames, seconds and seed arrive as text and are converted afterwards, so
 * that half-read values such as 10x are refused. Folder defaults are filled in last, and only
 * where no folder was given. Bad input ends with status 2, help and version with 0.
 */
#include "app/options.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sd::app {

std::filesystem::path DefaultDataDir() {
  // A variable that is set but empty counts as unset; with neither, the data goes under the
  // current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "schoolday";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local/share/schoolday";
  return std::filesystem::current_path() / "schoolday-data";
}

std::filesystem::path DefaultContentDir(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // An installed program (<prefix>/bin) has its content in <prefix>/share/schoolday; one in a
  // build tree reads the source tree's.
  const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
  // /usr/bin/schoolday leads to /usr/share/schoolday/content. It is chosen only if it holds a
  // scenes folder.
  const fs::path installed = exe.parent_path().parent_path() / "share/schoolday/content";
  if (fs::is_directory(installed / "scenes", ec)) return installed;
  return SD_SOURCE_CONTENT_DIR;
}

// Ahead of a range: CLI11's ranges let NaN through, as every comparison with it is false.
static const CLI::Validator kFinite(
    [](std::string& text) -> std::string {
      char* end = nullptr;
      const double x = std::strtod(text.c_str(), &end);
      // An empty string tells CLI11 that the value passed. Text that is no number reads as 0 here
      // and is left for the range check to refuse.
      return std::isfinite(x) ? "" : "Value " + text + " is not a finite number";
    },
    "FINITE");

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"School Day: one school day of a teacher, chapter by chapter.", "schoolday"};
  app.set_version_flag("--version", std::string("schoolday ") + SD_VERSION);
  // Empty means not given, which the checks after parsing rely on.
  std::string screen, frames, seconds;
  app.add_flag("--headless", o.headless, "no window");
  app.add_option("--scene", o.scene, "start in this scene instead of the first of the scene list");
  app.add_option("--script", o.script, "input script (headless)");
  app.add_flag("--autoplay", o.autoplay,
               "the bot plays the day from the current scene through the game's own mechanics");
  app.add_flag("--autoplay-skip", o.autoplaySkip,
               "the quick bot: it presses Skip and Next through every chapter");
  app.add_option("--chapters", o.chapters, "the bot ends the run after N chapters")
      ->check(CLI::Range(1, 1000));
  auto* framesOpt = app.add_option("--frames", frames, "stop after N frames");
  auto* secondsOpt = app.add_option("--seconds", seconds, "stop after S seconds of unscaled time");
  framesOpt->excludes(secondsOpt);
  app.add_option("--dt", o.dt, "fixed frame time in headless runs (default 1/60)")
      ->check(kFinite)
      ->check(CLI::Range(1e-4, 1.0));
  app.add_option("--data-dir", o.dataDir, "where the store and service files live");
  app.add_option("--content", o.contentDir, "content folder");
  app.add_flag("--offline", o.offline, "the device reports no network connection");
  app.add_option("--screen", screen, "the simulated screen, WxH (headless default 1920x1080)");
  app.add_option("--dpi", o.dpi, "screen density (headless default 400)")
      ->check(kFinite)
      ->check(CLI::Range(1, 2000));
  app.add_option("--log", o.logFile, "also write the log to FILE");
  app.add_option("--screenshot", o.screenshot, "desktop: save the last frame and exit");
  // Records only that the choice was made, as a window is the default already. Given both flags,
  // full screen wins.
  bool windowed = false;
  app.add_flag("--windowed", windowed, "a window (default)");
  app.add_flag("--fullscreen", o.fullscreen, "full screen");
  app.add_option("--fps", o.fps, "frame-rate cap of the desktop (default 60)")
      ->check(CLI::Range(1, 1000));
  app.add_option("--notification", o.notification,
                 "start as if opened from a notification carrying this data");
  std::string seed;
  app.add_option("--seed", seed, "the engine's random seed (headless default 1)");
  app.add_option("--platform", o.platform, "how input and UI behave (headless default phone)")
      ->check(CLI::IsMember({"phone", "desktop"}));
  CLI::App* check =
      app.add_subcommand("check", "read every scene and template; print every problem");
  // Writes the same field as the main option, so the folder can be named before or after `check`.
  check->add_option("--content", o.contentDir, "content folder");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Prints the help, version or error text. CLI11's various error codes are folded into 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  o.check = check->parsed();
  // These win over the player's stored settings for this run only.
  o.windowModeGiven = windowed || o.fullscreen;
  // Counts the option itself, so an explicit --fps 60 differs from the default of 60.
  o.fpsGiven = app.count("--fps") > 0;
  o.screenGiven = !screen.empty();
  if (!screen.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The fourth conversion catches leftovers: 1920x1080 converts three items, 1920x1080p four and
    // 1920x two, and only three is accepted.
    if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 ||
        (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "--screen: expected WxH such as 1920x1080, got '%s'\n", screen.c_str());
      return 2;
    }
    o.screenWidth = w;
    o.screenHeight = h;
  }
  try {
    if (!frames.empty()) {
      size_t used = 0;
      const long n = std::stol(frames, &used);
      // `used` is how far the number reached: for 10x it is 2 of 3 characters. This throw joins
      // those of std::stol for non-numbers and overflow, so one message serves them all.
      if (used != frames.size() || n < 1) throw std::invalid_argument(frames);
      o.frames = n;
    }
    if (!seed.empty()) {
      size_t used = 0;
      // std::stoull accepts a minus sign and wraps, which would turn -1 into the largest value.
      if (seed.front() == '-' || seed.front() == '+') throw std::invalid_argument(seed);
      const unsigned long long n = std::stoull(seed, &used);
      if (used != seed.size()) throw std::invalid_argument(seed);
      o.seed = uint64_t(n);
    }
    if (!seconds.empty()) {
      size_t used = 0;
      const double s = std::stod(seconds, &used);
      // Written as !(s >= 0) so that NaN fails too; the upper bound also rules out infinity. Zero
      // is allowed.
      if (used != seconds.size() || !(s >= 0) || s > 1e7) throw std::invalid_argument(seconds);
      o.seconds = s;
    }
  } catch (const std::exception&) {
    std::fprintf(stderr,
                 "--frames takes a positive whole number, --seconds a number of seconds, --seed "
                 "a whole number from 0\n");
    return 2;
  }
  if (o.dataDir.empty()) o.dataDir = DefaultDataDir();
  if (o.contentDir.empty()) o.contentDir = DefaultContentDir(argv[0]);
  return std::nullopt;
}

}  // namespace sd::app
