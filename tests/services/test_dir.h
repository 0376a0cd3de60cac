/*
 * Gives a test its own folder under the system's temporary directory and deletes it with its
 * contents when the object goes out of scope.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace sd::testing {

class TestDir {
 public:
  TestDir() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "sd-services-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TestDir() {
    // With an error code remove_all reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace sd::testing
