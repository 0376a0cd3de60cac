#pragma once
// ShopManager: the weapon shop screen of the "Shop" scene. The player opens a category, looks
// at its weapons, buys them with the saved cash and selects one before going on to play. The
// screen's buttons call its operations; ownership ("<category><index>") and the selection
// ("CurrentWeaponType", "Weapon") are stored keys. There is no game manager in the shop scene,
// so Start sets up the scene's save and UI managers before the first frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {
class Image;
class Text;
class Animator;
class Button;
class RectTransform;
}  // namespace sd

namespace sd::game {

struct SingleWeapon {
  static constexpr bool kReflectRecord = true;
  Ref<SceneObject> _weapon;
  int32_t price = 0;
};

struct Weapons {
  static constexpr bool kReflectRecord = true;
  std::string name;
  Ref<SceneObject> Buttons_Parent;
  std::vector<SingleWeapon> _single_weapon;
};

class ShopManager final : public Component {
 public:
  static Ref<ShopManager> instance;

  std::vector<reflect::AssetPath> WeaponImages;
  Ref<Image> SelectedWeapon;
  Ref<Animator> ShopAnimator;
  Ref<Animator> ScrollViewAnimator;
  std::vector<Ref<RectTransform>> ScrollViews;
  Ref<SceneObject> Scroll;
  bool isPressed = false;
  std::vector<Ref<Image>> SwordsLock;
  int32_t Currentweapon = 0;
  int32_t WeaponTobuy = 0;
  int32_t WeaponPrice = 0;
  Ref<SceneObject> Loading;
  Ref<Text> WeaponPriceText;
  Ref<SceneObject> BuyPanel;
  Ref<SceneObject> insufficientCash;
  int32_t CurrentWeaponsType = 0;
  int32_t WeaponSelected = 0;
  std::shared_ptr<AsyncOperation> operation;
  std::vector<Weapons> _weapons;
  Ref<Button> SelectButton;
  Ref<Button> BuyButton;
  Ref<SceneObject> prev_object;

  void CategorySelect(int32_t category);
  void WeaponSelect();
  void ChangeWeaponType(int32_t category);
  void ShowWeapon(int32_t weapon);
  void ButtonCheck(int32_t weapon);
  void Buy();
  void Yes();
  void No();
  void Select();
  void Ready();
  void Back();
  void SetLock();
  void ShowShield(int32_t) {}
  void MoreCash() {}

  // The ownership key of weapon `weapon` in category `category`: its name and the index.
  std::string WeaponKey(int32_t category, int32_t weapon) const;

  void Awake();
  void Start();

 private:
  SingleWeapon* Weapon(int32_t category, int32_t weapon, const char* caller);
  void Show(const Ref<SceneObject>& object, bool shown);
  void Show(const Ref<Button>& button, bool shown);
  void ShowPriceText(bool shown);
  Routine HideInsufficientCash();
  Routine LoadScene(std::string scene);
};

}  // namespace sd::game
