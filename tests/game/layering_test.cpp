// The game's folders depend on each other in one direction only: a folder includes only the
// folders before it (utilities only the platform). A backwards include would let a chapter
// component reach into a folder that is built after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Which folders each folder may include, besides itself.
const std::map<std::string, std::set<std::string>>& Allowed() {
  static const std::map<std::string, std::set<std::string>> allowed = {
      {"ads", {}},
      {"flow", {"ads"}},
      {"player", {"ads", "flow"}},
      {"characters", {"ads", "flow", "player"}},
      {"cutscenes", {"ads", "flow", "player"}},
      {"tasks", {"ads", "flow", "player"}},
      {"customisation", {"ads", "flow", "player", "characters", "cutscenes", "tasks"}},
      {"utilities", {}},
  };
  return allowed;
}

TEST(GameLayering, NoFolderIncludesALaterOne) {
  const fs::path game = fs::path(SD_SOURCE_DIR) / "game";
  const std::regex include(R"re(^\s*#\s*include\s*"game/([a-z_]+)/)re");
  std::vector<std::string> wrong;
  size_t files = 0;
  for (const auto& [folder, allowed] : Allowed()) {
    if (!fs::exists(game / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(game / folder)) {
      const auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        if (target != folder && !allowed.count(target))
          wrong.push_back(entry.path().string() + ":" + std::to_string(n) + ": " + line);
      }
    }
  }
  EXPECT_GT(files, 0u);
  for (const std::string& w : wrong) ADD_FAILURE() << "include against the folder order: " << w;
}

// Every folder of game/ is one the order knows.
TEST(GameLayering, EveryFolderHasAPlace) {
  for (const auto& entry : fs::directory_iterator(fs::path(SD_SOURCE_DIR) / "game")) {
    if (!entry.is_directory()) continue;
    EXPECT_TRUE(Allowed().count(entry.path().filename().string()))
        << entry.path() << " is not in the folder order";
  }
}

}  // namespace
