#pragma once
// Files for the store tests: a temporary data dir and direct access to store files.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sd::test {

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, std::string_view bytes);

// Runs `sql` on the file with a plain connection; fails the test on an error.
void ExecSql(const std::filesystem::path& file, const std::string& sql);
// First column of the first row of `sql`, as text; "" when no row.
std::string QueryText(const std::filesystem::path& file, const std::string& sql);

// The rows of the prefs table as stored in the main file alone, ignoring any WAL: what a
// power cut right now would leave if the log were lost.
std::map<std::string, int64_t> MainFileRows(const std::filesystem::path& file);

// Names in `dir` starting with `prefix`.
std::vector<std::string> FilesStartingWith(const std::filesystem::path& dir,
                                           std::string_view prefix);

}  // namespace sd::test
