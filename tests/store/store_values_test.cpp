// Values and writes: what goes in comes back, across reopen, and only changes reach the file.

#include "platform/core/log.h"
#include "platform/store/internal/store_options.h"
#include "platform/store/store.h"
#include "tests/store/counting_vfs.h"
#include "tests/store/test_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

namespace sd {
namespace {

using test::TempDir;

struct KeyValue {
  std::string key;
  int32_t value;
};

const std::vector<KeyValue>& Cases() {
  static const std::vector<KeyValue> cases = {
      {"Cash", 250},
      {"cash", -7},  // case matters
      {"Activity", 0},
      {"min", std::numeric_limits<int32_t>::min()},
      {"max", std::numeric_limits<int32_t>::max()},
      {"Purchased HairRed", 1},
      {" Equip Hair ", 3},
      {"Équipé 装備 🎒", 42},
      {"", 5},
      {std::string("nul\0inside", 10), 6},
      {std::string("nul", 3), 9},  // a prefix of the one above, told apart
  };
  return cases;
}

void ExpectHolds(const Store& store, const std::vector<KeyValue>& cases) {
  for (const KeyValue& c : cases) {
    EXPECT_TRUE(store.HasKey(c.key)) << c.key;
    EXPECT_EQ(store.GetInt(c.key), c.value) << c.key;
  }
  EXPECT_FALSE(store.HasKey("never written"));
  EXPECT_EQ(store.GetInt("never written"), 0);
  EXPECT_FALSE(store.HasKey("CASH"));
}

TEST(StoreValues, RoundTripInSessionAndAcrossReopen) {
  TempDir dir;
  CaptureSink log;
  {
    auto store = Store::Open(dir.Path());
    EXPECT_TRUE(store->Entries().empty());
    for (const KeyValue& c : Cases()) store->SetInt(c.key, c.value ^ 1);
    for (const KeyValue& c : Cases()) store->SetInt(c.key, c.value);  // last write wins
    ExpectHolds(*store, Cases());
  }
  auto reopened = Store::Open(dir.Path());
  ExpectHolds(*reopened, Cases());

  std::vector<std::pair<std::string, int32_t>> expected;
  for (const KeyValue& c : Cases()) expected.emplace_back(c.key, c.value);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(reopened->Entries(), expected);
  EXPECT_TRUE(log.Errors().empty());
}

TEST(StoreValues, FileFollowsTheContract) {
  TempDir dir;
  {
    auto store = Store::Open(dir.Path());
    store->SetInt("Cash", 250);
  }
  const auto file = dir / "prefs.sqlite3";
  EXPECT_EQ(test::QueryText(file, "SELECT sql FROM sqlite_schema WHERE name = 'prefs'"),
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID");
  EXPECT_EQ(test::QueryText(file, "SELECT count(*) FROM sqlite_schema"), "1");
  EXPECT_EQ(test::QueryText(file, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(test::QueryText(file, "SELECT typeof(value) || ':' || value FROM prefs"),
            "integer:250");
}

// A connection of its own sees what the store committed, and PRAGMA data_version changes
// exactly when another connection committed something.
class Observer {
 public:
  explicit Observer(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
  }
  ~Observer() { sqlite3_close(db_); }
  int64_t Query(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int64_t out = -1;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      out = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return out;
  }
  int64_t DataVersion() { return Query("PRAGMA data_version"); }
  int64_t Cash() { return Query("SELECT value FROM prefs WHERE key = 'Cash'"); }

 private:
  sqlite3* db_ = nullptr;
};

TEST(StoreWrites, EachChangeIsCommittedBeforeReturnAndSameValueIsSkipped) {
  TempDir dir;
  test::CountingVfs vfs;
  // No background sync during the test: its log rewind would count as a commit.
  internal::StoreOptions options;
  options.syncDelay = std::chrono::hours(1);
  auto store = Store::Open(dir.Path(), options);
  Observer observer(dir / "prefs.sqlite3");

  int64_t version = observer.DataVersion();
  // Whether the store committed, and whether this thread touched any file, since last asked
  // (the observer's own queries count too, so counts are reset before each write).
  auto committed = [&] {
    const int64_t now = observer.DataVersion();
    const bool changed = now != version;
    version = now;
    return changed;
  };
  auto touchedFiles = [&] {
    const bool touched = vfs.OperationsOnInstallingThread() > 0;
    vfs.ResetCounts();
    return touched;
  };

  vfs.ResetCounts();
  store->SetInt("Cash", 0);  // absent key: 0 is a real write and creates it
  EXPECT_TRUE(touchedFiles());
  EXPECT_TRUE(committed());
  EXPECT_EQ(observer.Cash(), 0);
  EXPECT_TRUE(store->HasKey("Cash"));

  vfs.ResetCounts();
  store->SetInt("Cash", 0);
  EXPECT_FALSE(touchedFiles());

  store->SetInt("Cash", 250);
  EXPECT_TRUE(touchedFiles());
  EXPECT_TRUE(committed());
  EXPECT_EQ(observer.Cash(), 250);

  vfs.ResetCounts();
  for (int i = 0; i < 100; ++i) store->SetInt("Cash", 250);
  EXPECT_FALSE(touchedFiles());
  EXPECT_FALSE(committed());
}

}  // namespace
}  // namespace sd

namespace sd {
namespace {

// A removed key is absent again (not a stored 0), in memory and in the file, and a removal
// made while writes fail is carried out once they work again.
TEST(StoreDelete, RemovedKeysStayRemovedAcrossReopen) {
  TempDir dir;
  CaptureSink log;
  {
    auto store = Store::Open(dir.Path());
    store->SetInt("Equip Hair", 0);
    store->SetInt("Cash", 250);
    store->SetInt("adspur", 1);
    store->DeleteKey("Equip Hair");
    store->DeleteKey("Cash");
    store->DeleteKey("never written");
    EXPECT_FALSE(store->HasKey("Equip Hair"));
    EXPECT_EQ(store->GetInt("Cash"), 0);
    store->SetInt("Cash", 5);  // written again after its removal
  }
  auto reopened = Store::Open(dir.Path());
  EXPECT_FALSE(reopened->HasKey("Equip Hair"));
  EXPECT_EQ(reopened->GetInt("Cash"), 5);
  EXPECT_EQ(reopened->GetInt("adspur"), 1);
  EXPECT_TRUE(log.Errors().empty());
}

TEST(StoreDelete, RemovalDuringAWriteFailureReachesTheFileLater) {
  TempDir dir;
  sqlite3* connection = nullptr;
  internal::StoreOptions options;
  options.onConnect = [&](sqlite3* db) { connection = db; };
  {
    auto store = Store::Open(dir.Path(), options);
    store->SetInt("Activity", 4);
    ASSERT_EQ(sqlite3_exec(connection, "PRAGMA max_page_count = 2", nullptr, nullptr, nullptr),
              SQLITE_OK);
    CaptureSink log;
    store->SetInt(std::string(5000, 'k'), 1);  // starts a failure streak
    store->DeleteKey("Activity");
    EXPECT_FALSE(store->HasKey("Activity"));
    ASSERT_EQ(
        sqlite3_exec(connection, "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr),
        SQLITE_OK);
  }  // the final sync writes what is pending
  auto reopened = Store::Open(dir.Path());
  EXPECT_FALSE(reopened->HasKey("Activity"));
  EXPECT_EQ(reopened->GetInt(std::string(5000, 'k')), 1);
}

}  // namespace
}  // namespace sd
