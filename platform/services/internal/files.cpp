/*
 * Reads and writes whole files held in memory. Reading gives nullopt when the file cannot be
 * opened. Writing fills a temporary file first, and an error in opening, writing or renaming
 * leaves the earlier target in place.
 */
#include "platform/services/internal/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sd::internal {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  // A folder opens like an empty file; it is not one.
  std::error_code ec;
  // With ec, a missing path gives false here instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view contents,
                         std::string* error) {
  auto fail = [&](std::string what) {
    if (error) *error = std::move(what);
    return false;
  };
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail(path.parent_path().string() + ": " + ec.message());

  // "a.yaml" becomes "a.yaml.tmp" in the same folder, because rename cannot cross file systems.
  auto temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(temp.string() + ": " + std::strerror(errno));
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close and unlink may change errno.
      int saved = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return fail(temp.string() + ": " + std::strerror(saved));
    }
    // A write may be partial: 60 of 100 bytes leaves 40 for the next round.
    data += n;
    left -= static_cast<size_t>(n);
  }
  ::fsync(fd);
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    return fail(path.string() + ": " + std::strerror(saved));
  }
  return true;
}

}  // namespace sd::internal
