// The analytics SDK's event log. Lines are flushed as they are written so that a run killed
// midway still leaves every event it reported.

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/internal/text.h"
#include "platform/services/services.h"

namespace sd {

AnalyticsLog::AnalyticsLog(const std::filesystem::path& dataDir)
    : path_(dataDir / "analytics-events.jsonl") {}

AnalyticsLog::~AnalyticsLog() {
  if (file_) std::fclose(file_);
}

void AnalyticsLog::LogEvent(std::string_view name) {
  if (name.empty()) {
    Log::Warning("analytics: event without a name dropped");
    return;
  }
  if (!file_ && !failed_) {
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    file_ = std::fopen(path_.c_str(), "ae");
    if (!file_) {
      // Reported once; analytics must never get in the game's way.
      failed_ = true;
      Log::Error("analytics: cannot write {}: {}", path_.string(), std::strerror(errno));
    }
  }
  if (!file_) return;
  auto line = fmt::format("{{\"time\":{:.3f},\"name\":{}}}\n", time_, internal::JsonQuote(name));
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

}  // namespace sd
