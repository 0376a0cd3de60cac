#pragma once
// The command line of `schoolday` (see README.md).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sd::app {

struct Options {
  bool check = false;  // `schoolday check`
  bool headless = false;
  std::string scene;
  std::filesystem::path script;
  bool autoplay = false;
  bool autoplaySkip = false;
  int chapters = 0;  // the bot ends the run after this many chapters (0: the whole day)
  std::optional<long> frames;
  std::optional<double> seconds;
  double dt = 1.0 / 60;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  bool offline = false;
  int screenWidth = 1920, screenHeight = 1080;
  float dpi = 400;
  std::filesystem::path logFile;
  std::filesystem::path screenshot;
  bool fullscreen = false;
  int fps = 60;
  // Given on the command line (so the stored settings and window size do not apply this run).
  bool windowModeGiven = false;
  bool fpsGiven = false;
  bool screenGiven = false;
  std::string notification;      // custom data of a notification that opened the app
  std::optional<uint64_t> seed;  // none: 1 headless, a fresh one on the desktop
  std::string platform;          // "phone", "desktop", or empty: phone headless, else desktop
};

// Parses argv. Returns an exit status when the program should end at once (help, version, bad
// command line), nothing when it should run.
std::optional<int> ParseOptions(int argc, char** argv, Options& out);

// $XDG_DATA_HOME/schoolday, else ~/.local/share/schoolday.
std::filesystem::path DefaultDataDir();
// The source tree's content/ when run from a build tree, else the installed copy.
std::filesystem::path DefaultContentDir(const char* argv0);

}  // namespace sd::app
