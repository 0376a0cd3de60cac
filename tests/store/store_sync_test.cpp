// Syncing to disk: within 2 s of a write, on pause and quit, and never on the game's thread
// while it writes.

#include "platform/store/internal/store_options.h"
#include "platform/store/store.h"
#include "tests/store/counting_vfs.h"
#include "tests/store/test_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace sd {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// Polls until the main file (WAL ignored) holds Cash = `cash`; returns the time it took.
std::chrono::milliseconds TimeUntilMainFileHolds(const std::filesystem::path& file, int cash,
                                                 std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  };
  while (elapsed() < limit) {
    const auto rows = test::MainFileRows(file);
    const auto it = rows.find("Cash");
    if (it != rows.end() && it->second == cash) return elapsed();
    std::this_thread::sleep_for(20ms);
  }
  return limit;
}

TEST(StoreSync, BackgroundSyncWithinTwoSecondsAndNoneOnTheWritingThread) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  test::CountingVfs vfs;
  auto store = Store::Open(dir.Path());
  vfs.ResetCounts();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);  // the second round writes into a log the first sync rewound
    for (int i = 0; i < 50; ++i) store->SetInt("Key " + std::to_string(i), round * 100 + i);
    store->SetInt("Cash", round);
    EXPECT_LT(TimeUntilMainFileHolds(file, round, 3s), 2000ms);
  }
  // Let a rewind after the last checkpoint finish, then write once more.
  std::this_thread::sleep_for(100ms);
  store->SetInt("Cash", 3);
  EXPECT_EQ(vfs.SyncsOnInstallingThread(), 0);
  EXPECT_GT(vfs.SyncsOnOtherThreads(), 0);
  store.reset();
}

TEST(StoreSync, PauseAndQuitSyncAtOnce) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  internal::StoreOptions options;
  options.syncDelay = std::chrono::hours(1);  // only pause and quit sync here
  auto store = Store::Open(dir.Path(), options);
  store->SetInt("Cash", 1);
  store->OnApplicationPause(false);  // resuming syncs nothing; the write is only in the log
  EXPECT_TRUE(test::MainFileRows(file).empty());
  store->OnApplicationPause(true);
  EXPECT_EQ(test::MainFileRows(file).at("Cash"), 1);

  store->SetInt("Cash", 2);
  store.reset();
  EXPECT_EQ(test::MainFileRows(file).at("Cash"), 2);
}

// Syncs are the slow part of a start and of a quit on a real disk: a new store is made in one
// commit to its log, and the quit's sync leaves nothing for the close to checkpoint again.
TEST(StoreSync, NewStoreAndQuitTakeFewSyncs) {
  TempDir dir;
  test::CountingVfs vfs;
  auto store = Store::Open(dir.Path());
  EXPECT_LE(vfs.SyncsOnInstallingThread(), 2);  // the header, then the log's first frame
  EXPECT_EQ(store->Entries().size(), 0u);

  store->SetInt("Cash", 5);
  vfs.ResetCounts();
  store->SyncForExit();
  EXPECT_LE(vfs.SyncsOnInstallingThread(), 2);  // the log, then the main file
  vfs.ResetCounts();
  store.reset();
  EXPECT_EQ(vfs.SyncsOnInstallingThread(), 0);
  EXPECT_EQ(test::MainFileRows(dir / "prefs.sqlite3").at("Cash"), 5);
}

}  // namespace
}  // namespace sd
