#pragma once
// The debug log. Fixed texts of the game go through it verbatim; sinks decide where they land:
// the console sink prints the runner's line format, the capture sink keeps lines for tests.
// Thread-safe: background services may log; per-frame engine paths never do.

#include <fmt/format.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sd {

enum class LogLevel { Info, Warning, Error };

class LogSink {
 public:
  virtual ~LogSink() = default;
  // `time` is the unscaled time since launch of the frame that logs.
  virtual void Write(LogLevel level, double time, std::string_view message) = 0;
};

class Log {
 public:
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }

  template <class... A>
  static void Info(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Warning(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  static void Error(fmt::format_string<A...> f, A&&... a) {
    Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
  }

  static void Write(LogLevel level, std::string_view message);

  static void AddSink(LogSink* sink);
  static void RemoveSink(LogSink* sink);
  // The clock that stamps entries; the engine installs its unscaled clock.
  using Clock = double (*)();
  static void SetClock(Clock clock);
  // Number of errors written since start (the runner exits 1 when its own steps failed).
  static size_t ErrorCount();
};

// Prints "[   3.017] message", "[   3.017] error: message", "[   3.017] warning: message".
class ConsoleSink final : public LogSink {
 public:
  explicit ConsoleSink(std::FILE* out) : out_(out) {}
  void Write(LogLevel level, double time, std::string_view message) override;
  static std::string Format(LogLevel level, double time, std::string_view message);

 private:
  std::FILE* out_;
};

// Keeps every entry; tests assert on it. Registers itself for its lifetime.
class CaptureSink final : public LogSink {
 public:
  struct Entry {
    LogLevel level;
    double time;
    std::string text;
  };
  CaptureSink() { Log::AddSink(this); }
  ~CaptureSink() override { Log::RemoveSink(this); }
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  void Write(LogLevel level, double time, std::string_view message) override;
  std::vector<Entry> Entries() const;
  std::vector<std::string> Texts() const;
  std::vector<std::string> Errors() const;
  bool Contains(std::string_view text) const;               // an entry equal to text
  bool ContainsSubstring(std::string_view fragment) const;  // an entry containing fragment
  size_t Count(std::string_view text) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace sd
