// The game's access point forwards to the installed store and is harmless without one.

#include "platform/core/log.h"
#include "platform/store/store.h"
#include "tests/store/test_dir.h"

#include <gtest/gtest.h>

namespace sd {
namespace {

TEST(Prefs, ForwardsToTheInstalledStore) {
  test::TempDir dir;
  auto store = Store::Open(dir.Path());
  Prefs::Install(store.get());
  Prefs::SetInt("Cash", 250);
  EXPECT_EQ(store->GetInt("Cash"), 250);
  EXPECT_EQ(Prefs::GetInt("Cash"), 250);
  EXPECT_TRUE(Prefs::HasKey("Cash"));
  EXPECT_FALSE(Prefs::HasKey("Activity"));
  Prefs::Install(nullptr);
}

TEST(Prefs, WithoutAStoreReadsZeroAndLogsTheFirstLostWrite) {
  CaptureSink log;
  Prefs::Install(nullptr);
  Prefs::SetInt("Cash", 1);
  Prefs::SetInt("Cash", 2);
  EXPECT_EQ(Prefs::GetInt("Cash"), 0);
  EXPECT_FALSE(Prefs::HasKey("Cash"));
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace sd
