/*
 * Runs the weapon shop on four swords and two bows by calling its methods directly, as the scene's
 * buttons have no onClick. ShowWeapon picks the weapon, Buy opens the confirmation, and Yes checks
 * the cash, charges and stores ownership. Ownership is kept in Prefs under the category name plus
 * the weapon's index, such as Sword3 or Bow1. Select then writes the chosen category and weapon to
 * Prefs.
 */
#include "tests/game/customisation/customisation_world.h"

namespace sd::game::test {
namespace {

// Two categories: four swords (sword j > 0 has lock mark j - 1) and two bows.
const char* kShop = R"(  - name: Shop
    components:
      - type: ShopManager
        WeaponImages: [pictures/sword.png, pictures/bow.png]
        SelectedWeapon: {ref: Screen/Selected}
        ShopAnimator: {ref: Screen}
        ScrollViewAnimator: {ref: Screen/List}
        ScrollViews: [{ref: Screen/List/Swords}, {ref: Screen/List/Bows}]
        Scroll: {ref: Screen/List}
        SwordsLock: [{ref: Screen/Lock1}, {ref: Screen/Lock2}, {ref: Screen/Lock3}]
        Loading: {ref: Screen/Loading}
        WeaponPriceText: {ref: Screen/Price}
        BuyPanel: {ref: Screen/BuyPanel}
        insufficientCash: {ref: Screen/Short}
        SelectButton: {ref: Screen/Select}
        BuyButton: {ref: Screen/Buy}
        _weapons:
          - name: Sword
            Buttons_Parent: {ref: Screen/SwordButtons}
            _single_weapon:
              - {_weapon: {ref: Models/S0}, price: 0}
              - {_weapon: {ref: Models/S1}, price: 100}
              - {_weapon: {ref: Models/S2}, price: 200}
              - {_weapon: {ref: Models/S3}, price: 300}
          - name: Bow
            Buttons_Parent: {ref: Screen/BowButtons}
            _single_weapon:
              - {_weapon: {ref: Models/B0}, price: 50}
              - {_weapon: {ref: Models/B1}, price: 500}
  - name: Models
    children:
      - {name: S0}
      - {name: S1, active: false}
      - {name: S2, active: false}
      - {name: S3, active: false}
      - {name: B0, active: false}
      - {name: B1, active: false}
  - name: Screen
    components: [{type: RectTransform}, {type: Canvas}, {type: Animator}]
    children:
      - {name: Selected, components: [{type: RectTransform}, {type: Image}]}
      - name: List
        components: [{type: RectTransform}, {type: Animator}, {type: ScrollRect, content: {ref: Screen/List/Swords}}]
        children:
          - {name: Swords, components: [{type: RectTransform}]}
          - {name: Bows, components: [{type: RectTransform}]}
      - {name: Lock1, active: false, components: [{type: RectTransform}, {type: Image}]}
      - {name: Lock2, active: false, components: [{type: RectTransform}, {type: Image}]}
      - {name: Lock3, active: false, components: [{type: RectTransform}, {type: Image}]}
      - {name: Loading, active: false}
      - {name: Price, components: [{type: RectTransform}, {type: Text}]}
      - {name: BuyPanel, active: false}
      - {name: Short, active: false}
      - {name: Select, components: [{type: RectTransform}, {type: Button}]}
      - {name: Buy, components: [{type: RectTransform}, {type: Button}]}
      - {name: SwordButtons}
      - {name: BowButtons, active: false}
)";

// Tests set Cash after SetUp has loaded the shop, so the amount must be read when a purchase is
// confirmed, not kept from start-up.
class ShopTest : public CustomisationTest {
 protected:
  void SetUp() override { Load(kShop); }
  ShopManager& shop() { return world().Get<ShopManager>("Shop"); }
};

TEST_F(ShopTest, AFirstRunOwnsTheFirstSwordAndLocksTheRest) {
  // The first sword is owned without any purchase, so a new player has something to select.
  EXPECT_EQ(Prefs::GetInt("Sword0"), 1);
  EXPECT_TRUE(Prefs::HasKey("CurrentSword"));
  for (const char* lock : {"Screen/Lock1", "Screen/Lock2", "Screen/Lock3"})
    EXPECT_TRUE(Active(lock)) << lock;
  // S0 is the only model active in the scene. The shop must already hold it, so that the next
  // weapon shown can replace it.
  EXPECT_EQ(shop().prev_object.get(), &world().Get("Models/S0"));
}

TEST_F(ShopTest, BuyingWeaponThreeUnlocksItsMarkAndThenItCanBeSelected) {
  Prefs::SetInt("Cash", 350);
  shop().ShowWeapon(3);
  EXPECT_TRUE(Active("Models/S3"));
  EXPECT_FALSE(Active("Models/S0"));
  EXPECT_EQ(Text("Screen/Price"), "$300");
  EXPECT_TRUE(Active("Screen/Buy"));
  EXPECT_FALSE(Active("Screen/Select"));
  shop().Buy();
  EXPECT_TRUE(Active("Screen/BuyPanel"));
  shop().Yes();
  EXPECT_EQ(Prefs::GetInt("Sword3"), 1);
  // 350 - 300 = 50.
  EXPECT_EQ(Prefs::GetInt("Cash"), 50);
  // Lock marks start at sword 1, so sword 3 clears the third mark, at index 2 of SwordsLock. The
  // other marks stay.
  EXPECT_FALSE(Active("Screen/Lock3"));
  EXPECT_TRUE(Active("Screen/Lock1"));
  EXPECT_FALSE(Active("Screen/BuyPanel"));
  EXPECT_FALSE(Active("Screen/Select"));  // shown when the weapon is shown again

  shop().ShowWeapon(3);
  EXPECT_EQ(Text("Screen/Price"), "OWNED");
  EXPECT_TRUE(Active("Screen/Select"));
  shop().Select();
  // Category 0 is Sword, the first entry of _weapons.
  EXPECT_EQ(Prefs::GetInt("CurrentWeaponType"), 0);
  EXPECT_EQ(Prefs::GetInt("Weapon"), 3);
  EXPECT_TRUE(Active("Screen/Loading"));
  EXPECT_TRUE(world().log().Contains("CurrentWeaponType=0"));
}

TEST_F(ShopTest, ShortCashStoresNothingAndShowsTheNoticeForFiveSeconds) {
  // One below the price of sword 1, which is 100.
  Prefs::SetInt("Cash", 99);
  shop().ShowWeapon(1);
  shop().Buy();
  shop().Yes();
  EXPECT_EQ(Prefs::GetInt("Sword1"), 0);
  EXPECT_EQ(Prefs::GetInt("Cash"), 99);
  // A refusal closes the confirmation too, leaving the notice and the alert to explain it.
  EXPECT_FALSE(Active("Screen/BuyPanel"));
  EXPECT_TRUE(Active("Screen/Short"));
  EXPECT_EQ(Text("UI/Alert/Message"), "Not Enough Cash");
  // 4.9 seconds fall just short of the five, and the next 0.2 pass them at 5.1, so the notice is
  // caught on both sides of its end.
  StepSeconds(4.9);
  EXPECT_TRUE(Active("Screen/Short"));
  StepSeconds(0.2);
  EXPECT_FALSE(Active("Screen/Short"));
}

TEST_F(ShopTest, ConfirmingAfterChangingCategoryBuysTheShownWeapon) {
  Prefs::SetInt("Cash", 1000);
  shop().ChangeWeaponType(1);
  EXPECT_TRUE(Active("Screen/BowButtons"));
  EXPECT_FALSE(Active("Screen/SwordButtons"));
  shop().ShowWeapon(1);
  shop().ChangeWeaponType(0);  // the player looks at another category before confirming
  // No Buy comes before this, so Yes works from the weapon last shown. Were index 1 paired with
  // the current category, Sword1 would be bought and 900 left; Bow1 costs 500 and leaves 500.
  shop().Yes();
  EXPECT_EQ(Prefs::GetInt("Bow1"), 1);
  EXPECT_EQ(Prefs::GetInt("Sword1"), 0);
  EXPECT_EQ(Prefs::GetInt("Cash"), 500);
  // Lock marks belong to swords, so buying a bow with the same index must not clear one.
  EXPECT_TRUE(Active("Screen/Lock1"));
}

// Sword 2 can be shown without being owned, but Select falls back to weapon 0 instead of storing
// 2.
TEST_F(ShopTest, AnUnownedWeaponSelectsWeaponZero) {
  shop().ShowWeapon(2);
  shop().Select();
  EXPECT_EQ(Prefs::GetInt("Weapon"), 0);
  EXPECT_TRUE(world().log().Contains("Weapon is 0"));
}

TEST_F(ShopTest, IndicesOutsideTheListsAreLoggedAndChangeNothing) {
  // Swords run from 0 to 3 and categories from 0 to 1, so 4 and 2 are the first values past the
  // end, while -1 covers the lower side.
  shop().ShowWeapon(4);
  shop().ShowWeapon(-1);
  shop().CategorySelect(2);
  shop().ChangeWeaponType(5);
  EXPECT_EQ(shop().CurrentWeaponsType, 0);
  EXPECT_TRUE(Active("Models/S0"));
  // One error for each of the four calls; a call that failed silently or logged twice would change
  // the count.
  EXPECT_EQ(world().log().Errors().size(), 4u) << Errors();
}

TEST_F(ShopTest, TheBigButtonTogglesAndOpeningACategorySwitchesTheList) {
  shop().WeaponSelect();
  EXPECT_TRUE(shop().isPressed);
  shop().CategorySelect(1);
  // Opening a category also resets the big button, so its next press opens the list again.
  EXPECT_FALSE(shop().isPressed);
  EXPECT_EQ(world().Get<ScrollRect>("Screen/List").content.get(),
            &world().Get<RectTransform>("Screen/List/Bows"));
  EXPECT_EQ(world().Get<Image>("Screen/Selected").sprite, reflect::AssetPath("pictures/bow.png"));
  EXPECT_FALSE(Active("Screen/Buy"));
}

TEST_F(ShopTest, ASecondShopDestroysItself) {
  // The extra shop is appended as one more root object, so it needs the same indentation as the
  // entries of kShop. It comes after the first shop, which therefore claims the instance.
  Load(std::string(kShop) + R"(  - name: Second Shop
    components: [{type: ShopManager}]
)");
  // A further frame gives the destruction time to take effect before the object is looked up.
  world().Step();
  EXPECT_EQ(world().Find("Second Shop"), nullptr);
  EXPECT_EQ(ShopManager::instance.get(), &shop());
}

}  // namespace
}  // namespace sd::game::test
