#pragma once
// The teacher's hair and clothes: CustomizationManager builds the panel's item rows, opens the
// panel on a category and closes it; each CustomizableItem (on an item object under its
// category's container on the teacher) previews, buys and equips itself; a CustomizationTrigger
// on a control opens the panel. Ownership and the worn item are stored keys, so the look
// survives relaunches. Everything runs from button presses (UI event phase) and the scene's
// event lists; the manager's Init is called once by the scene before the panel opens.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {
class Text;
class Button;
class ScrollRect;
class ParticleSystem;
class SkinnedMeshRenderer;
}  // namespace sd

namespace sd::game {

class CameraManager;
class UIManager;
class SaveManager;
class CustomizationTrigger;
class CustomizationManager;

// The value names are part of stored keys; the value indexes CustomizationManager::Bodyparts.
enum class CustomizableThings : int32_t { Hair = 0, Shirt = 1, Pant = 2, Shoes = 3 };
// "Hair", "Shirt", "Pant", "Shoes"; "" for a value outside the list.
const char* ThingsName(CustomizableThings things);

// One category of the panel, configured in the scene.
struct Customizable {
  static constexpr bool kReflectRecord = true;
  std::string CustomizableName;
  Ref<SceneObject> FocusPoint;
  Ref<SceneObject> ItemsContainers;
  Ref<ScrollRect> ScrollContianers;
  EventList<> OnSelectEvent;
  Ref<Button> itemButtons;
};

// The argument of the panel's two-value opening call when an event list makes it.
struct CustomizationRequest {
  static constexpr bool kReflectRecord = true;
  CustomizableThings Things = CustomizableThings::Hair;
  bool Purchased = false;
};

class CustomizableItem final : public Component {
 public:
  bool Default = false;
  bool DefaultPurchased = false;
  int32_t Cost = 100;
  reflect::AssetPath ItemImage;
  CustomizableThings ItemType = CustomizableThings::Hair;
  Ref<SkinnedMeshRenderer> MainBody;
  float Weight = 0;
  Ref<Button> itemButtons;
  Ref<CustomizationManager> Cmanager;
  Ref<UIManager> UiManager;
  Ref<SaveManager> saveManager;

  bool isEquip() const { return isEquip_; }
  bool isPurchased() const { return isPurchased_; }

  void Init();
  void CheckPurchased();
  void CheckEquip();
  void Show();
  void ConfirmPurchase();
  void Purchased();
  void Equip(bool refresh);

  // "Purchased " + category + object name.
  std::string PurchasedKey() const;
  // "Equip " + category.
  std::string EquipKey() const;
  // Position among the container's children; 0 when not found there.
  int32_t ChildIndex() const;
  // The price actually charged: a negative configured price would pay the player, so it is 0.
  int32_t Price() const;

  void OnEnable();

 private:
  friend class CustomizationManager;
  // The other items of this item's category, this one included, in child order.
  std::vector<CustomizableItem*> Siblings() const;
  void SetActionButton(bool tappable, Color colour, const std::string& label);
  bool isEquip_ = false;
  bool isPurchased_ = false;
  bool negativeCostReported_ = false;
};

class CustomizationManager final : public Component {
 public:
  static Ref<CustomizationManager> Instance;

  bool Purchasing = false;
  Ref<Text> HeadingText;
  Ref<SceneObject> CustomizePanel;
  Ref<ParticleSystem> Buff;
  reflect::TemplateRef SpacePrefab;
  reflect::TemplateRef ButtonPrefab;
  Ref<Button> ShopActionButton;
  std::vector<Ref<CustomizationTrigger>> DefaultTriggers;
  std::vector<Customizable> Bodyparts;
  Ref<CameraManager> cameramanager;

  void Init();
  void Cuztomization(CustomizableThings things, bool purchasing);
  void Cuztomization(const CustomizationRequest& request) {
    Cuztomization(request.Things, request.Purchased);
  }
  void StopCustomization();

  // The category record, or null (logged) when the scene's list has no entry for it.
  Customizable* Part(CustomizableThings things);
  // The items of a category in child order.
  std::vector<CustomizableItem*> Items(const Customizable& part) const;

  void Awake();

 private:
  friend class CustomizableItem;
  void BuildRows();
  bool rowsBuilt_ = false;
};

class CustomizationTrigger final : public Component {
 public:
  CustomizableThings Things = CustomizableThings::Hair;
  bool Purchased = false;

  void SetTrigger();
};

}  // namespace sd::game
