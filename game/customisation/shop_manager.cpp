/*
 * Runs the weapon shop: browsing swaps the model and price on display, buying stores an ownership
 * key and takes cash, and selecting stores the choice and loads the gameplay scene.
 * ChangeWeaponType sets the category being browsed, and ShowWeapon records the weapon on display
 * together with its category and price. Yes and Select then act on that record, not on the browsed
 * category. Ownership and selection live in Prefs, while cash goes through SaveManager.
 */
#include "game/customisation/shop_manager.h"

#include "game/flow/save_manager.h"
#include "game/flow/ui_manager.h"
#include "platform/animation/animation.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {
constexpr double kInsufficientCashSeconds = 5;
}  // namespace

Ref<ShopManager> ShopManager::instance;

// The first shop to wake becomes the instance; another one destroys its whole game object,
// including the other components on it.
void ShopManager::Awake() {
  if (!instance) {
    instance = this;
    return;
  }
  if (instance.get() != this) Engine::Current().Destroy(&gameObject());
}

void ShopManager::Start() {
  // Nothing else in the shop scene starts the managers the purchase goes through.
  if (UIManager::Instance) UIManager::Instance->Init();
  if (SaveManager::Instance) SaveManager::Instance->Init();

  Prefs::SetInt("CurrentSword", 0);
  // Notes weapon 0 of category 0 as the model on display, so the first ShowWeapon has something to
  // hide.
  if (SingleWeapon* first = Weapon(0, 0, "Start")) prev_object = first->_weapon;
  // This is the key WeaponKey builds for weapon 0 of a category named "Sword", so that weapon
  // counts as owned without a purchase.
  Prefs::SetInt("Sword0", 1);
  SetLock();
}

// An unknown category gives the bare index instead of reading outside the list: category -1 with
// weapon 3 makes the key "3".
std::string ShopManager::WeaponKey(int32_t category, int32_t weapon) const {
  const std::string& name =
      category >= 0 && size_t(category) < _weapons.size() ? _weapons[size_t(category)].name : "";
  return name + std::to_string(weapon);
}

// The result points into _weapons, so it holds only while that list is not resized. The caller's
// name is used only in the error message.
SingleWeapon* ShopManager::Weapon(int32_t category, int32_t weapon, const char* caller) {
  if (category >= 0 && size_t(category) < _weapons.size()) {
    auto& list = _weapons[size_t(category)]._single_weapon;
    if (weapon >= 0 && size_t(weapon) < list.size()) return &list[size_t(weapon)];
  }
  Log::Error("{}: {}: there is no weapon {} in category {}", gameObject().path(), caller, weapon,
             category);
  return nullptr;
}

void ShopManager::Show(const Ref<SceneObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void ShopManager::Show(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject().SetActive(shown);
}

void ShopManager::ShowPriceText(bool shown) {
  if (WeaponPriceText) WeaponPriceText->gameObject().SetActive(shown);
}

void ShopManager::SetLock() {
  for (size_t i = 0; i < _weapons.size(); ++i) {
    for (size_t j = 0; j < _weapons[i]._single_weapon.size(); ++j) {
      const int32_t owned = Prefs::GetInt(WeaponKey(int32_t(i), int32_t(j)));
      // Weapon 0 has no lock mark; entry j - 1 belongs to weapon j.
      if (i != 0 || owned != 0 || j == 0) continue;
      // j is at least 1 here, so the unsigned j - 1 cannot wrap round. The list may be shorter
      // than the category, in which case the later weapons have no mark.
      if (j - 1 < SwordsLock.size() && SwordsLock[j - 1])
        SwordsLock[j - 1]->gameObject().SetActive(true);
    }
  }
}

void ShopManager::CategorySelect(int32_t category) {
  if (category < 0 || size_t(category) >= ScrollViews.size()) {
    Log::Error("{}: CategorySelect: there is no category {}", gameObject().path(), category);
    return;
  }
  if (ScrollViewAnimator) ScrollViewAnimator->Play("Open");
  if (Scroll) {
    if (auto* scroll = Scroll->FindComponent<ScrollRect>()) {
      for (const Ref<RectTransform>& view : ScrollViews)
        if (view) view->gameObject().SetActive(view == ScrollViews[size_t(category)]);
      // The scroll area must move the view that was just switched on, not the one it held before.
      scroll->content = ScrollViews[size_t(category)];
    }
  }
  if (SelectedWeapon && size_t(category) < WeaponImages.size())
    SelectedWeapon->sprite = WeaponImages[size_t(category)];
  WeaponSelect();
}

void ShopManager::WeaponSelect() {
  // The animation is chosen from the state before the flip: when isPressed is false,
  // "BigButtonAnim" plays and the flag then becomes true.
  if (ShopAnimator) ShopAnimator->Play(isPressed ? "RevBigButtonAnim" : "BigButtonAnim");
  isPressed = !isPressed;
  Show(BuyButton, false);
  ShowPriceText(false);
  Show(SelectButton, false);
  if (ScrollViewAnimator) ScrollViewAnimator->Play("Default");
}

void ShopManager::ChangeWeaponType(int32_t category) {
  if (category < 0 || size_t(category) >= _weapons.size()) {
    Log::Error("{}: ChangeWeaponType: there is no category {}", gameObject().path(), category);
    return;
  }
  // Hiding every row first leaves only the chosen one on. The range check comes earlier, so a bad
  // category keeps the current row.
  for (const Weapons& w : _weapons) Show(w.Buttons_Parent, false);
  CurrentWeaponsType = category;
  Show(_weapons[size_t(category)].Buttons_Parent, true);
}

void ShopManager::ShowWeapon(int32_t weapon) {
  SingleWeapon* shown = Weapon(CurrentWeaponsType, weapon, "ShowWeapon");
  if (!shown) return;
  // Hide before show: if the same weapon is picked twice, both references are the same object, and
  // the reverse order would leave it hidden.
  Show(prev_object, false);
  Show(shown->_weapon, true);
  prev_object = shown->_weapon;

  // Currentweapon is what Select stores, and WeaponTobuy is what Yes buys. Showing weapon 3
  // without owning it sets them to 0 and 3.
  if (Prefs::GetInt(WeaponKey(CurrentWeaponsType, weapon)) == 1) {
    Currentweapon = weapon;
  } else {
    Currentweapon = 0;
    Log::Info("Weapon is {}", 0);
  }
  WeaponTobuy = weapon;
  WeaponSelected = CurrentWeaponsType;
  WeaponPrice = shown->price;
  if (WeaponPriceText) WeaponPriceText->text = MoneyText(WeaponPrice);
  ShowPriceText(true);
  // Runs last because it replaces the price just written with "OWNED" when the weapon's key is
  // set.
  ButtonCheck(weapon);
}

void ShopManager::ButtonCheck(int32_t weapon) {
  if (Prefs::GetInt(WeaponKey(CurrentWeaponsType, weapon)) != 0) {
    Show(SelectButton, true);
    Show(BuyButton, false);
    if (WeaponPriceText) WeaponPriceText->text = "OWNED";
  } else {
    Show(SelectButton, false);
    Show(BuyButton, true);
    ShowPriceText(true);
  }
}

void ShopManager::Buy() {
  Show(BuyPanel, true);
}

void ShopManager::No() {
  Show(BuyPanel, false);
}

void ShopManager::Yes() {
  SaveManager* save = SaveManager::Instance.get();
  if (!save) {
    Log::Error("{}: no save manager in the shop scene", gameObject().path());
    return;
  }
  // Confirms that the recorded weapon exists before any key is written or cash is taken.
  if (!Weapon(WeaponSelected, WeaponTobuy, "Yes")) return;
  // A price below 0 would pay the player for the weapon.
  const int32_t price = WeaponPrice < 0 ? 0 : WeaponPrice;
  if (!save->HaveCash(price)) {
    Show(BuyPanel, false);
    Show(insufficientCash, true);
    StartRoutine(HideInsufficientCash());
    return;
  }
  // The key and the lock follow the category the weapon was shown from, which the player may
  // have left since.
  Prefs::SetInt(WeaponKey(WeaponSelected, WeaponTobuy), 1);
  if (WeaponSelected == 0 && WeaponTobuy != 0 && size_t(WeaponTobuy - 1) < SwordsLock.size() &&
      SwordsLock[size_t(WeaponTobuy - 1)])
    SwordsLock[size_t(WeaponTobuy - 1)]->gameObject().SetActive(false);
  // Charges the same price that HaveCash tested, with negative values already raised to 0.
  save->deductCash(price);
  Show(BuyPanel, false);
  Show(BuyButton, false);
  ShowPriceText(false);
}

Routine ShopManager::HideInsufficientCash() {
  co_await Wait{kInsufficientCashSeconds};
  Show(insufficientCash, false);
}

void ShopManager::Select() {
  Log::Info("CurrentWeaponType={}", CurrentWeaponsType);
  // Stores the category the weapon was shown from, so category and index stay a pair even if
  // another category has been opened since.
  Prefs::SetInt("CurrentWeaponType", WeaponSelected);
  Prefs::SetInt("Weapon", Currentweapon);
  Show(BuyButton, false);
  ShowPriceText(false);
  Show(SelectButton, false);
  if (ScrollViewAnimator) ScrollViewAnimator->Play("Default");
  Ready();
}

void ShopManager::Ready() {
  Show(Loading, true);
  StartRoutine(LoadScene("GamePlay"));
}

void ShopManager::Back() {
  Show(Loading, true);
  StartRoutine(LoadScene("LevelSelection"));
}

// The name is taken by value because the coroutine uses it after its first wait; a reference to
// the temporary string made by Ready or Back would dangle by then.
Routine ShopManager::LoadScene(std::string scene) {
  Time::SetTimeScale(1);
  co_await Wait{1};
  operation = Engine::Current().LoadSceneAsync(scene);
  while (operation && !operation->isDone()) co_await NextFrame{};
  // A failed load takes the loading screen away again so that the shop can be used.
  if (operation && operation->failed()) {
    Show(Loading, false);
    Log::Error("Loading '{}' failed; the shop stays open", scene);
  }
}

}  // namespace sd::game
