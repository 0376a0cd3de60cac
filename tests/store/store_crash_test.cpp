// Killing the process at any moment loses no write that returned and never damages the file.
// A child writes random keys and reports each write on a pipe: what it is about to write,
// then that the call returned. The parent kills it with SIGKILL at a random moment and checks
// the reopened store against the reports.

#include "platform/core/log.h"
#include "platform/store/internal/store_options.h"
#include "platform/store/store.h"
#include "tests/store/test_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <thread>

namespace sd {
namespace {

namespace fs = std::filesystem;

int Rounds() {
  const char* rounds = std::getenv("SD_STORE_CRASH_ROUNDS");
  return rounds ? std::atoi(rounds) : 200;
}

enum : char { kAboutToWrite = 'W', kReturned = 'R' };

struct Record {
  char kind;
  int32_t value;
  uint32_t keySize;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void ChildWrites(const fs::path& dataDir, uint32_t seed, int fd) {
  internal::StoreOptions options;
  // Syncs come often, so kills also land inside checkpoints and log rewinds.
  options.syncDelay = std::chrono::milliseconds(seed % 3);
  auto store = Store::Open(dataDir, options);
  std::mt19937 rng(seed);
  const char* const names[] = {"Cash", "Activity", "Purchased Hair", "Équipé", "Sword", ""};
  for (;;) {
    const std::string key = std::string(names[rng() % 6]) + std::to_string(rng() % 40);
    const auto value = static_cast<int32_t>(rng());
    const Record about{kAboutToWrite, value, static_cast<uint32_t>(key.size())};
    if (!WriteAll(fd, &about, sizeof about) || !WriteAll(fd, key.data(), key.size())) _exit(1);
    store->SetInt(key, value);
    if (!WriteAll(fd, "R", 1)) _exit(1);
  }
}

struct Reported {
  std::map<std::string, int32_t> returned;  // every write whose call returned, last wins
  std::optional<std::pair<std::string, int32_t>> inFlight;  // announced, not returned
};

void ReadReports(int fd, Reported* reported) {
  std::string bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  size_t at = 0;
  while (at + sizeof(Record) <= bytes.size()) {
    Record record;
    std::memcpy(&record, bytes.data() + at, sizeof record);
    ASSERT_EQ(record.kind, kAboutToWrite);
    if (at + sizeof record + record.keySize > bytes.size()) break;  // cut mid-announcement
    std::string key = bytes.substr(at + sizeof record, record.keySize);
    at += sizeof record + record.keySize;
    if (at < bytes.size()) {
      ASSERT_EQ(bytes[at], kReturned);
      ++at;
      reported->returned[key] = record.value;
    } else {
      reported->inFlight.emplace(std::move(key), record.value);
    }
  }
}

TEST(StoreCrash, KilledWriterLosesNoReturnedWriteAndLeavesAnIntactFile) {
  const int rounds = Rounds();
  std::mt19937 rng(20240601);
  std::optional<test::TempDir> dir;
  std::map<std::string, int32_t> expected;  // the store as the previous round left it
  CaptureSink log;
  int withInFlight = 0;

  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A fresh data dir now and then, killed early, so kills also hit the store's creation.
    const bool fresh = round % 10 == 0;
    if (fresh) {
      dir.emplace();
      expected.clear();
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);  // the child should not wait for the reader
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      ChildWrites(dir->Path(), rng(), fds[1]);
    }
    close(fds[1]);
    // Mostly while writing; sometimes while the store is still opening.
    const int delayUs =
        fresh || rng() % 4 == 0 ? static_cast<int>(rng() % 3000) : static_cast<int>(rng() % 15000);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited on its own: " << status;

    Reported reported;
    ReadReports(fds[0], &reported);
    close(fds[0]);
    for (const auto& [key, value] : reported.returned) expected[key] = value;

    const fs::path file = dir->Path() / "prefs.sqlite3";
    if (fs::exists(file)) {
      EXPECT_EQ(test::QueryText(file, "PRAGMA integrity_check"), "ok");
    }
    auto store = Store::Open(dir->Path());
    std::map<std::string, int32_t> actual;
    for (const auto& [key, value] : store->Entries()) actual[key] = value;
    store.reset();

    // The announced write may or may not have landed; nothing else may differ.
    if (reported.inFlight && actual != expected) {
      auto withIt = expected;
      withIt[reported.inFlight->first] = reported.inFlight->second;
      if (actual == withIt) {
        expected = withIt;
        ++withInFlight;
      }
    }
    ASSERT_EQ(actual, expected);
    ASSERT_TRUE(log.Errors().empty()) << log.Errors()[0];
  }
  EXPECT_TRUE(test::FilesStartingWith(dir->Path(), "prefs.sqlite3.corrupt-").empty());
  RecordProperty("writes_landed_unreported", withInFlight);
}

}  // namespace
}  // namespace sd
