/*
 * Checks that the store holds the one true balance and that the manager's calls keep it, the
 * getters and both cash labels in step. Tests often write the store directly and then go through
 * the manager, which exposes a cached value or a label left behind. The rest covers the limits of
 * the 32-bit range, the alert for too little cash and which manager instance is registered.
 */
#include <cstdint>
#include <limits>

#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

using SaveManagerTest = FlowTest;

TEST_F(SaveManagerTest, FreshInstallShowsZeroInEveryLabelAfterStartUp) {
  LoadDay();
  world().Step();
  EXPECT_EQ(Label("Canvas/Cash"), "$0");
  EXPECT_EQ(Label("Canvas/Complete/Balance"), "$0");
  for (const char* key : {"Activity", "UnlockActivity", "Cash", "adspur", "AmazonAds"})
    EXPECT_EQ(Prefs::GetInt(key), 0) << key;
}

// Assigning to Cash adds; deductCash subtracts; both stay inside the 32-bit range.
TEST_F(SaveManagerTest, CashArithmeticAddsAndSaturates) {
  struct Case {
    int32_t stored;
    int32_t amount;
    bool deduct;
    int32_t balance;
    const char* label;
  };
  // The last row lands exactly on the limit without passing it: -1 - 2147483647 = -2147483648. The
  // rows around it would go past and are held at the end of the range.
  const Case cases[] = {
      {250, 100, false, 350, "$350"},
      {250, -300, false, -50, "$-50"},
      {kMax - 10, 100, false, kMax, "$2147483647"},
      {kMin + 5, -100, false, kMin, "$-2147483648"},
      {100, 40, true, 60, "$60"},
      {kMin + 1, 5, true, kMin, "$-2147483648"},
      {0, kMin, true, kMax, "$2147483647"},  // taking away the minimum must not overflow
      {-1, kMax, true, kMin, "$-2147483648"},
  };
  StartDay();
  for (const Case& c : cases) {
    // Written behind the manager's back, so the labels are still those of the previous row until
    // the call under test refreshes them.
    Prefs::SetInt("Cash", c.stored);
    if (c.deduct)
      save().deductCash(c.amount);
    else
      save().Cash(c.amount);
    EXPECT_EQ(Prefs::GetInt("Cash"), c.balance)
        << c.stored << (c.deduct ? " - " : " + ") << c.amount;
    EXPECT_EQ(save().Cash(), c.balance);
    EXPECT_EQ(Label("Canvas/Cash"), c.label);
    EXPECT_EQ(Label("Canvas/Complete/Balance"), c.label);
  }
}

TEST_F(SaveManagerTest, HaveCashAlertsInRedOnlyWhenShort) {
  StartDay(0, 250);
  ASSERT_FALSE(Active("Canvas/Alert"));
  // Having exactly the price is enough; one more, 251 against 250, is refused, and asking takes
  // nothing from the balance.
  EXPECT_TRUE(save().HaveCash(250));
  EXPECT_FALSE(Active("Canvas/Alert"));

  EXPECT_FALSE(save().HaveCash(251));
  EXPECT_TRUE(Active("Canvas/Alert"));
  const Text& message = world().Get<Text>("Canvas/Alert/Message");
  EXPECT_EQ(message.text, "Not Enough Cash");
  EXPECT_EQ(message.color, (Color{1, 0, 0, 1}));
  EXPECT_FALSE(Active("Canvas/Alert/Action"));
  EXPECT_EQ(Prefs::GetInt("Cash"), 250);
}

TEST_F(SaveManagerTest, ReadsAndWritesTheStoreOnEveryAccess) {
  StartDay(0, 10);
  Prefs::SetInt("Cash", 70);  // another component writes the key directly
  EXPECT_EQ(save().Cash(), 70);
  // Adds to the stored 70, giving 75; a balance remembered from the start of the day would give
  // 15.
  save().AddCash(5);
  EXPECT_EQ(Prefs::GetInt("Cash"), 75);
  save().Activity(4);
  EXPECT_EQ(Prefs::GetInt("Activity"), 4);
}

TEST_F(SaveManagerTest, FirstLiveInstanceStaysRegistered) {
  StartDay();
  SaveManager* first = SaveManager::Instance.get();
  ASSERT_EQ(first, &save());
  SceneObject& extra = world().engine().CreateObject("Extra");
  // Added while the first manager is alive, so it must not take over the registration.
  extra.AddComponent<SaveManager>();
  EXPECT_EQ(SaveManager::Instance.get(), first);

  // A new gameplay scene registers its own manager once the old one is gone.
  ASSERT_TRUE(world().engine().LoadSceneNow("GamePlay"));
  EXPECT_NE(SaveManager::Instance.get(), nullptr);
  EXPECT_EQ(SaveManager::Instance.get(), &save());
}

}  // namespace
}  // namespace sd::game::test
