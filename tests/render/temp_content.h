#pragma once
// A content folder of its own for a test: files written under assets/, the asset cache
// pointed at it, and the old folder and an empty cache restored afterwards.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/reflect/assets.h"

namespace sd::test {

struct TempContent {
  std::filesystem::path dir;
  std::string previous = Assets::contentDir();
  TempContent() {
    dir = std::filesystem::temp_directory_path() /
          ("sd-content-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
           std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "assets");
    Assets::SetContentDir(dir.string());
    Assets::UnloadAll();
  }
  ~TempContent() {
    Assets::UnloadAll();
    Assets::SetContentDir(previous);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  void Write(const std::string& assetPath, const std::string& bytes) const {
    const auto file = dir / "assets" / assetPath;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
};

}  // namespace sd::test
