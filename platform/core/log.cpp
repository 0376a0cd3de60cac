/*
 * Passes each message to the registered sinks in the order they were added. One function-local
 * state holds the sinks, the clock and the error count; its mutex guards the first two, while the
 * count is atomic. Sinks are called with that mutex held, so a sink must not log or add or remove
 * sinks from inside its own Write. The capture sink guards its entries with a second mutex, so
 * tests can read them while other threads log.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <atomic>

namespace sd {
namespace {

struct LogState {
  std::mutex mutex;
  std::vector<LogSink*> sinks;
  Log::Clock clock = nullptr;
  std::atomic<size_t> errors{0};
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  // Counted before the lock and whether or not a sink is registered.
  if (level == LogLevel::Error) s.errors.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(s.mutex);
  const double time = s.clock ? s.clock() : 0.0;
  for (LogSink* sink : s.sinks) sink->Write(level, time, message);
}

void Log::AddSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  State().sinks.push_back(sink);
}

// Waits for a Write in progress, so once this returns the log no longer calls the sink and it can
// be destroyed.
void Log::RemoveSink(LogSink* sink) {
  std::lock_guard lock(State().mutex);
  auto& sinks = State().sinks;
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::SetClock(Clock clock) {
  std::lock_guard lock(State().mutex);
  State().clock = clock;
}

size_t Log::ErrorCount() {
  return State().errors.load(std::memory_order_relaxed);
}

std::string ConsoleSink::Format(LogLevel level, double time, std::string_view message) {
  const char* word = level == LogLevel::Error     ? "error: "
                     : level == LogLevel::Warning ? "warning: "
                                                  : "";
  return fmt::format("[{:8.3f}] {}{}", time, word, message);
}

void ConsoleSink::Write(LogLevel level, double time, std::string_view message) {
  // Text and newline go out in a single fwrite, and the flush makes the line visible at once.
  std::string line = Format(level, time, message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void CaptureSink::Write(LogLevel level, double time, std::string_view message) {
  std::lock_guard lock(mutex_);
  // Copies the text, because the view need only last for this call.
  entries_.push_back({level, time, std::string(message)});
}

std::vector<CaptureSink::Entry> CaptureSink::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<std::string> CaptureSink::Texts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Entry& e : entries_) out.push_back(e.text);
  return out;
}

std::vector<std::string> CaptureSink::Errors() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Entry& e : entries_)
    if (e.level == LogLevel::Error) out.push_back(e.text);
  return out;
}

bool CaptureSink::Contains(std::string_view text) const {
  // Takes no lock here: Count locks the same non-recursive mutex.
  return Count(text) > 0;
}

bool CaptureSink::ContainsSubstring(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.text.find(fragment) != std::string::npos; });
}

size_t CaptureSink::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.text == text; });
}

void CaptureSink::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace sd
