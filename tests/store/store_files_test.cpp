// Files that are not a store, folders that cannot be written, and writes that fail.

#include "platform/core/log.h"
#include "platform/store/internal/store_options.h"
#include "platform/store/store.h"
#include "tests/store/test_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <regex>

namespace sd {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const char* const kSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;";

// A store of ours with enough rows for several pages, closed cleanly (no -wal left).
void MakeStore(const fs::path& file) {
  std::string sql = std::string(kSchema) + "PRAGMA journal_mode=WAL; BEGIN;";
  for (int i = 0; i < 300; ++i) {
    sql += "INSERT INTO prefs VALUES('key number " + std::to_string(i) + "', " + std::to_string(i) +
           ");";
  }
  test::ExecSql(file, sql + "COMMIT;");
}

std::string RandomBytes(size_t size) {
  std::mt19937 rng(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

struct BadFile {
  const char* name;
  std::function<void(const fs::path& file)> make;
};

const std::vector<BadFile>& BadFiles() {
  static const std::vector<BadFile> files = {
      {"random bytes",
       [](const fs::path& file) {
         test::WriteBytes(file, RandomBytes(8192));
         test::WriteBytes(file.string() + "-wal", RandomBytes(1000));
       }},
      {"truncated store",
       [](const fs::path& file) {
         MakeStore(file);
         fs::resize_file(file, fs::file_size(file) / 2);
       }},
      {"store cut inside its first page",
       [](const fs::path& file) {
         MakeStore(file);
         fs::resize_file(file, 60);
       }},
      {"SQLite file without the prefs table",
       [](const fs::path& file) { test::ExecSql(file, "CREATE TABLE scores(name TEXT, n INT);"); }},
      {"prefs with a rowid",
       [](const fs::path& file) {
         test::ExecSql(file, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);");
       }},
      {"prefs with text values",
       [](const fs::path& file) {
         test::ExecSql(file,
                       "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT "
                       "ROWID; INSERT INTO prefs VALUES('Cash', '250');");
       }},
      {"prefs with a third column",
       [](const fs::path& file) {
         test::ExecSql(file,
                       "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL, t REAL) "
                       "WITHOUT ROWID;");
       }},
      {"failed integrity check",
       [](const fs::path& file) {
         MakeStore(file);
         // The header's free-page count says 5 while there is no free page: every row still
         // reads, only the integrity check notices.
         std::string bytes = test::ReadBytes(file);
         bytes[39] = 5;
         test::WriteBytes(file, bytes);
       }},
  };
  return files;
}

TEST(StoreBadFile, SetAsideLoggedAndStartedEmpty) {
  const std::regex asideName(R"(prefs\.sqlite3\.corrupt-\d{8}-\d{6})");
  for (const BadFile& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    TempDir dir;
    const fs::path file = dir / "prefs.sqlite3";
    bad.make(file);
    const std::string original = test::ReadBytes(file);
    const bool hadWal = fs::exists(file.string() + "-wal");

    CaptureSink log;
    {
      auto store = Store::Open(dir.Path());
      EXPECT_TRUE(store->Entries().empty());
      ASSERT_EQ(log.Errors().size(), 1u);
      EXPECT_NE(log.Errors()[0].find("not a readable store"), std::string::npos) << log.Errors()[0];
      store->SetInt("Cash", 10);
    }

    const auto aside = test::FilesStartingWith(dir.Path(), "prefs.sqlite3.corrupt-");
    ASSERT_FALSE(aside.empty());
    EXPECT_TRUE(std::regex_match(aside[0], asideName)) << aside[0];
    EXPECT_EQ(test::ReadBytes(dir / aside[0]), original);  // moved, not rewritten
    for (size_t i = 1; i < aside.size(); ++i) EXPECT_TRUE(aside[i].starts_with(aside[0] + "-"));
    if (hadWal) {
      EXPECT_TRUE(fs::exists(dir / (aside[0] + "-wal")));
    }

    // The fresh store works and the next launch opens it without complaint.
    log.Clear();
    auto reopened = Store::Open(dir.Path());
    EXPECT_EQ(reopened->GetInt("Cash"), 10);
    EXPECT_EQ(reopened->Entries().size(), 1u);
    EXPECT_TRUE(log.Errors().empty());
  }
}

TEST(StoreBadFile, SecondBadFileInTheSameSecondKeepsBoth) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  CaptureSink log;
  test::WriteBytes(file, "first");
  Store::Open(dir.Path()).reset();
  fs::remove(file);
  test::WriteBytes(file, "second");
  Store::Open(dir.Path()).reset();

  std::vector<std::string> contents;
  for (const auto& name : test::FilesStartingWith(dir.Path(), "prefs.sqlite3.corrupt-")) {
    contents.push_back(test::ReadBytes(dir / name));
  }
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST(StoreBadFile, StoreWrittenByAnotherProgramIsKept) {
  // Same contract, other spelling and journal mode: a store, not damage.
  TempDir dir;
  test::ExecSql(dir / "prefs.sqlite3",
                "create table prefs (key text primary key, value integer not null) without "
                "rowid; insert into prefs values ('Cash', 99), ('Big', 5000000000), "
                "('Text', 'x');");
  CaptureSink log;
  auto store = Store::Open(dir.Path());
  EXPECT_TRUE(log.Errors().empty());
  EXPECT_TRUE(test::FilesStartingWith(dir.Path(), "prefs.sqlite3.corrupt-").empty());
  EXPECT_EQ(store->GetInt("Cash"), 99);
  // Rows no 32-bit integer can hold are left out with a warning, not misread.
  EXPECT_FALSE(store->HasKey("Big"));
  EXPECT_FALSE(store->HasKey("Text"));
  EXPECT_TRUE(log.ContainsSubstring("\"Big\""));
  store->SetInt("Big", 1);
  store.reset();
  EXPECT_EQ(Store::Open(dir.Path())->GetInt("Big"), 1);
}

// A start killed while it created the store leaves a database without any table; that is a new
// store, not damage.
TEST(StoreBadFile, StoreWhoseCreationWasCutShortStartsQuietly) {
  const std::pair<const char*, const char*> cutShort[] = {
      {"switched to WAL", "PRAGMA journal_mode=WAL;"},
      {"table made and dropped", "CREATE TABLE prefs(key TEXT); DROP TABLE prefs;"},
  };
  for (const auto& [name, sql] : cutShort) {
    SCOPED_TRACE(name);
    TempDir dir;
    test::ExecSql(dir / "prefs.sqlite3", sql);
    CaptureSink log;
    {
      auto store = Store::Open(dir.Path());
      EXPECT_TRUE(store->Entries().empty());
      store->SetInt("Cash", 10);
    }
    EXPECT_TRUE(log.Errors().empty()) << log.Errors()[0];
    EXPECT_TRUE(test::FilesStartingWith(dir.Path(), "prefs.sqlite3.corrupt-").empty());
    EXPECT_EQ(Store::Open(dir.Path())->GetInt("Cash"), 10);
  }
}

TEST(StoreFailure, DataDirThatIsAFileKeepsValuesInMemoryAndRecovers) {
  TempDir dir;
  const fs::path dataDir = dir / "data";
  test::WriteBytes(dataDir, "not a folder");
  CaptureSink log;
  auto store = Store::Open(dataDir);
  EXPECT_EQ(log.Errors().size(), 1u);

  store->SetInt("Cash", 250);
  store->SetInt("Activity", 2);
  store->SetInt("Cash", 250);
  EXPECT_EQ(store->GetInt("Cash"), 250);
  EXPECT_TRUE(store->HasKey("Activity"));
  EXPECT_EQ(log.Errors().size(), 1u);  // one streak, one error
  EXPECT_EQ(test::ReadBytes(dataDir), "not a folder");

  // Once the folder can be made, the next write saves everything held in memory.
  fs::remove(dataDir);
  store->SetInt("Day", 1);
  EXPECT_TRUE(log.ContainsSubstring("work again"));
  store.reset();
  auto reopened = Store::Open(dataDir);
  EXPECT_EQ(reopened->GetInt("Cash"), 250);
  EXPECT_EQ(reopened->GetInt("Activity"), 2);
  EXPECT_EQ(reopened->GetInt("Day"), 1);
  EXPECT_EQ(log.Errors().size(), 1u);
}

TEST(StoreFailure, FailedWritesLoggedOncePerStreakAndRetried) {
  TempDir dir;
  sqlite3* connection = nullptr;
  internal::StoreOptions options;
  options.onConnect = [&](sqlite3* db) { connection = db; };
  auto store = Store::Open(dir.Path(), options);
  ASSERT_NE(connection, nullptr);
  store->SetInt("Cash", 1);

  // The file may not grow: new keys fail as on a full disk.
  auto limitPages = [&](const char* sql) {
    ASSERT_EQ(sqlite3_exec(connection, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  };
  limitPages("PRAGMA max_page_count = 2");
  CaptureSink log;
  const std::string bigKey(5000, 'k');
  store->SetInt(bigKey, 7);
  store->SetInt(bigKey + "2", 8);
  store->SetInt("Cash", 2);  // fits, but a streak retries everything together
  EXPECT_EQ(log.Errors().size(), 1u);
  EXPECT_EQ(store->GetInt(bigKey), 7);
  EXPECT_EQ(store->GetInt("Cash"), 2);

  limitPages("PRAGMA max_page_count = 1000000");
  store->SetInt("Cash", 2);  // the same value: still a retry while writes are pending
  EXPECT_TRUE(log.ContainsSubstring("work again"));

  // A new streak is logged again.
  limitPages("PRAGMA max_page_count = 2");
  store->SetInt(bigKey + "3", 9);
  EXPECT_EQ(log.Errors().size(), 2u);
  limitPages("PRAGMA max_page_count = 1000000");
  store.reset();  // the final sync writes what is pending

  auto reopened = Store::Open(dir.Path());
  EXPECT_EQ(reopened->GetInt(bigKey), 7);
  EXPECT_EQ(reopened->GetInt(bigKey + "2"), 8);
  EXPECT_EQ(reopened->GetInt(bigKey + "3"), 9);
  EXPECT_EQ(reopened->GetInt("Cash"), 2);
}

// Runs `body` in a child process as a user that cannot write what it does not own (root
// ignores permissions). Returns the child's exit status; the body exits 0 when all held.
int RunAsOtherUser(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(StoreFailure, ReadOnlyDataDirServesStoredValuesAndRetriesWhenWritable) {
  TempDir dir;
  const fs::path dataDir = dir / "data";
  {
    auto store = Store::Open(dataDir);
    store->SetInt("Cash", 250);
  }
  const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  for (const fs::path& p : {dataDir, dataDir / "prefs.sqlite3"}) {
    ASSERT_EQ(chown(p.c_str(), owner, group), 0);
  }
  fs::permissions(dataDir, fs::perms::owner_read | fs::perms::owner_exec);

  // Failures inside the child are reported by exit code, one per check.
  const int status = RunAsOtherUser([&] {
    if (access(dataDir.c_str(), W_OK) == 0) return 10;  // the setup did not take
    CaptureSink log;
    auto store = Store::Open(dataDir);
    if (log.Errors().size() != 1) return 11;
    if (store->GetInt("Cash") != 250) return 12;
    store->SetInt("Cash", 300);
    store->SetInt("Activity", 4);
    if (store->GetInt("Cash") != 300 || !store->HasKey("Activity")) return 13;
    if (log.Errors().size() != 1) return 14;
    if (!test::FilesStartingWith(dataDir, "prefs.sqlite3.corrupt-").empty()) return 15;

    fs::permissions(dataDir, fs::perms::owner_all);
    store->SetInt("Day", 1);
    if (!log.ContainsSubstring("work again")) return 16;
    return 0;
  });
  ASSERT_EQ(status, 0);

  auto reopened = Store::Open(dataDir);
  EXPECT_EQ(reopened->GetInt("Cash"), 300);
  EXPECT_EQ(reopened->GetInt("Activity"), 4);
  EXPECT_EQ(reopened->GetInt("Day"), 1);
}

}  // namespace
}  // namespace sd
