// schoolday: the game. See README.md for the command line.

#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/backend.h"
#include "app/options.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/types.h"
#include "platform/core/log.h"
#include "platform/reflect/reflect.h"

namespace {

// Checked descriptions are kept outside the content: beside the build for the source tree's
// content, in the data dir (one folder per content folder) for any other.
std::filesystem::path DescriptionCache(const sd::app::Options& options) {
  std::error_code ec;
#ifdef SD_BUILD_DESCRIPTIONS
  if (std::filesystem::equivalent(options.contentDir, SD_SOURCE_CONTENT_DIR, ec))
    return SD_BUILD_DESCRIPTIONS;
#endif
  const auto content = std::filesystem::weakly_canonical(options.contentDir, ec).string();
  char folder[17];
  std::snprintf(folder, sizeof folder, "%016zx", std::hash<std::string>{}(content));
  return options.dataDir / "descriptions" / folder;
}

}  // namespace

int main(int argc, char** argv) {
  sd::app::Options options;
  if (auto status = sd::app::ParseOptions(argc, argv, options)) return *status;

  sd::reflect::Registry registry;
  sd::app::RegisterPlatformTypes(registry);
  sd::app::RegisterGameTypes(registry);

  // Scenes, templates and every asset they name come from the one content folder, for the check
  // as for a run.
  sd::Assets::SetContentDir(options.contentDir.string());
  sd::Assets::SetValidating(options.check);
  sd::reflect::Content content(registry, options.contentDir);
  // A check reads every file itself and writes what it found sound; a run takes those.
  content.SetDescriptionCache(DescriptionCache(options), !options.check);
  if (options.check) {
    // An asset reports its own problems, at their place in the asset, through the log.
    struct AssetProblems final : sd::LogSink {
      void Write(sd::LogLevel level, double, std::string_view message) override {
        if (level == sd::LogLevel::Error)
          std::printf("%.*s\n", int(message.size()), message.data());
      }
    } assetProblems;
    sd::Log::AddSink(&assetProblems);
    const auto problems = content.CheckAll();
    sd::Log::RemoveSink(&assetProblems);
    for (const auto& p : problems) std::printf("%s\n", p.ToString().c_str());
    if (!problems.empty()) {
      std::printf("%zu problem%s in %s\n", problems.size(), problems.size() == 1 ? "" : "s",
                  options.contentDir.c_str());
      return 2;
    }
    std::printf("content ok: %zu scenes in the scene list\n", content.sceneNames().size());
    std::printf("%zu descriptions cached in %s\n", content.descriptionsWritten(),
                DescriptionCache(options).c_str());
    return 0;
  }

  sd::app::Script script;
  if (!options.script.empty()) {
    std::vector<std::string> problems;
    if (!sd::app::ReadScript(options.script, script, problems)) {
      for (auto& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
      return 2;
    }
  }
  sd::app::Runner runner(options, registry, {&content, &content, content.sceneNames()},
                         std::move(script));
  // A window when there is a display to put it on; headless otherwise.
  if (!options.headless && sd::app::DisplayAvailable()) {
    // The runner's log starts with the run; what the frontend says about the window system
    // (no window: headless after all) comes before it.
    sd::ConsoleSink early(stdout);
    sd::Log::AddSink(&early);
    auto desktop = sd::app::LoadDesktopBackend();
    sd::Log::RemoveSink(&early);
    if (!desktop.error.empty()) {
      std::fprintf(stderr, "schoolday: %s\nschoolday: --headless runs without a window\n",
                   desktop.error.c_str());
      return 1;
    }
    if (desktop.backend) runner.SetBackend(std::move(desktop.backend));
  }
  return runner.Run();
}
