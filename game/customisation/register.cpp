/*
 * Publishes the customisation components, records and enum to the reflection registry under string
 * names, and enlists the startup steps that initialise the two managers of the look.
 * RegisterCustomisationTypes is the way in: it runs one helper for the character's items, one for
 * the wardrobe and one for the weapon shop, then adds MatchOutfit and the startup steps itself. In
 * these lists, field goes with members set up as data, state with values the code fills in or
 * changes while running, and operation with methods to be called by name. The strings are separate
 * from the C++ identifiers, so renaming a member does not rename its entry.
 */
#include "game/customisation/customisation.h"

#include "game/customisation/customization_manager.h"
#include "game/customisation/match_outfit.h"
#include "game/customisation/shop_manager.h"
#include "game/customisation/wardrobe_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/save_manager.h"
#include "game/flow/startup.h"
#include "game/flow/ui_manager.h"
#include "game/player/camera_manager.h"
#include "game/tasks/tap_manager.h"
#include "platform/animation/animation.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

void RegisterCustomization(reflect::Registry& registry) {
  // Nothing derives this list from the enum, so a new CustomizableThings value needs its own pair
  // here before the registry has a name for it. Each pair states its value, so the order of the
  // pairs does not set the numbers.
  registry.Enum<CustomizableThings>("CustomizableThings", {{"Hair", CustomizableThings::Hair},
                                                           {"Shirt", CustomizableThings::Shirt},
                                                           {"Pant", CustomizableThings::Pant},
                                                           {"Shoes", CustomizableThings::Shoes}});
  registry.Record<Customizable>("Customizable")
      .field("CustomizableName", &Customizable::CustomizableName)
      .field("FocusPoint", &Customizable::FocusPoint)
      .field("ItemsContainers", &Customizable::ItemsContainers)
      .field("ScrollContianers", &Customizable::ScrollContianers)
      .field("OnSelectEvent", &Customizable::OnSelectEvent)
      .state("itemButtons", &Customizable::itemButtons);
  registry.Record<CustomizationRequest>("CustomizationRequest")
      .field("Things", &CustomizationRequest::Things)
      .field("Purchased", &CustomizationRequest::Purchased);

  using I = CustomizableItem;
  // The equip and purchase flags are private, so they are published through lambdas that call the
  // getters. Those return copies, which means these two entries can report a flag but give no way
  // to change it.
  registry.Component<I>("CustomizableItem")
      .field("Default", &I::Default)
      .field("DefaultPurchased", &I::DefaultPurchased)
      .field("Cost", &I::Cost)
      .field("ItemImage", &I::ItemImage)
      .state("isEquip", [](const I& i) { return i.isEquip(); })
      .state("isPurchased", [](const I& i) { return i.isPurchased(); })
      .field("ItemType", &I::ItemType)
      .field("MainBody", &I::MainBody)
      .field("Weight", &I::Weight)
      .state("itemButtons", &I::itemButtons)
      .state("Cmanager", &I::Cmanager)
      .state("UiManager", &I::UiManager)
      .state("saveManager", &I::saveManager)
      .operation("Init", &I::Init)
      .operation("CheckPurchased", &I::CheckPurchased)
      .operation("CheckEquip", &I::CheckEquip)
      .operation("Show", &I::Show)
      .operation("ConfirmPurchase", &I::ConfirmPurchase)
      .operation("Purchased", &I::Purchased)
      .operation("Equip", &I::Equip);

  using M = CustomizationManager;
  // Cuztomization is overloaded, so its bare address would be ambiguous; the cast picks the
  // version that takes one CustomizationRequest. That version unpacks the record, so a request
  // holding Shoes and true ends up as Cuztomization(Shoes, true).
  registry.Component<M>("CustomizationManager")
      .state("Purchasing", &M::Purchasing)
      .field("HeadingText", &M::HeadingText)
      .field("CustomizePanel", &M::CustomizePanel)
      .field("Buff", &M::Buff)
      .field("SpacePrefab", &M::SpacePrefab)
      .field("ButtonPrefab", &M::ButtonPrefab)
      .field("ShopActionButton", &M::ShopActionButton)
      .field("DefaultTriggers", &M::DefaultTriggers)
      .field("Bodyparts", &M::Bodyparts)
      .state("cameramanager", &M::cameramanager)
      .operation("Init", &M::Init)
      .operation("Cuztomization",
                 static_cast<void (M::*)(const CustomizationRequest&)>(&M::Cuztomization))
      .operation("StopCustomization", &M::StopCustomization);

  // SetTrigger takes no argument, so an event that calls it has nothing to pass; the category and
  // the flag are set on the component itself.
  registry.Component<CustomizationTrigger>("CustomizationTrigger")
      .field("Things", &CustomizationTrigger::Things)
      .field("Purchased", &CustomizationTrigger::Purchased)
      .operation("SetTrigger", &CustomizationTrigger::SetTrigger);
}

void RegisterWardrobe(reflect::Registry& registry) {
  // The two lists are matched by index, and ChangeCloths refuses lists of different lengths, so
  // the data must give one texture for each material.
  registry.Component<Wardrobe>("Wardrobe")
      .field("CharacterMaterials", &Wardrobe::CharacterMaterials)
      .field("CharactersTextures", &Wardrobe::CharactersTextures)
      .operation("ChangeCloths", &Wardrobe::ChangeCloths);
  using W = WardrobeManager;
  // The registry name TapManager and the C++ member tapManager differ in their first letter. Data
  // or tools that look the entry up must use the registry's spelling.
  registry.Component<W>("WardrobeManager")
      .field("WardrobeMask", &W::WardrobeMask)
      .state("camera", &W::camera)
      .state("TapManager", &W::tapManager)
      .state("wardrobe", &W::wardrobe)
      .operation("Init", &W::Init)
      .operation("WardrobeSelect", &W::WardrobeSelect);
}

void RegisterShop(reflect::Registry& registry) {
  registry.Record<SingleWeapon>("SingleWeapon")
      .field("_weapon", &SingleWeapon::_weapon)
      .field("price", &SingleWeapon::price);
  // The name is more than a label: ShopManager::WeaponKey joins it to the weapon's index to form
  // the stored ownership key. With the name "Axe", the weapon at index 2 is stored as "Axe2".
  // Renaming a category or reordering its weapons therefore changes which saved purchases apply to
  // which weapon.
  registry.Record<Weapons>("Weapons")
      .field("name", &Weapons::name)
      .field("Buttons_Parent", &Weapons::Buttons_Parent)
      .field("_single_weapon", &Weapons::_single_weapon);
  using S = ShopManager;
  // The operation pointer is empty until a scene load has begun, so its lambda reports an empty
  // string in that case and the name of the scene being loaded otherwise.
  registry.Component<S>("ShopManager")
      .field("WeaponImages", &S::WeaponImages)
      .field("SelectedWeapon", &S::SelectedWeapon)
      .field("ShopAnimator", &S::ShopAnimator)
      .field("ScrollViewAnimator", &S::ScrollViewAnimator)
      .field("ScrollViews", &S::ScrollViews)
      .field("Scroll", &S::Scroll)
      .state("isPressed", &S::isPressed)
      .field("SwordsLock", &S::SwordsLock)
      .state("Currentweapon", &S::Currentweapon)
      .state("WeaponTobuy", &S::WeaponTobuy)
      .state("WeaponPrice", &S::WeaponPrice)
      .field("Loading", &S::Loading)
      .field("WeaponPriceText", &S::WeaponPriceText)
      .field("BuyPanel", &S::BuyPanel)
      .field("insufficientCash", &S::insufficientCash)
      .state("CurrentWeaponsType", &S::CurrentWeaponsType)
      .state("WeaponSelected", &S::WeaponSelected)
      .state("operation", [](const S& s) { return s.operation ? s.operation->sceneName() : ""; })
      .field("_weapons", &S::_weapons)
      .field("SelectButton", &S::SelectButton)
      .field("BuyButton", &S::BuyButton)
      .state("prev_object", &S::prev_object)
      .operation("CategorySelect", &S::CategorySelect)
      .operation("WeaponSelect", &S::WeaponSelect)
      .operation("ChangeWeaponType", &S::ChangeWeaponType)
      .operation("ShowWeapon", &S::ShowWeapon)
      .operation("ButtonCheck", &S::ButtonCheck)
      .operation("Buy", &S::Buy)
      .operation("Yes", &S::Yes)
      .operation("No", &S::No)
      .operation("Select", &S::Select)
      .operation("Ready", &S::Ready)
      .operation("Back", &S::Back)
      .operation("SetLock", &S::SetLock)
      .operation("ShowShield", &S::ShowShield)
      .operation("MoreCash", &S::MoreCash);
}

}  // namespace

void RegisterCustomisationTypes(reflect::Registry& registry) {
  RegisterCustomization(registry);
  RegisterWardrobe(registry);
  RegisterShop(registry);
  // No operation is listed because the component does its work when it is enabled; data only
  // supplies the wearer and the part names.
  registry.Component<MatchOutfit>("MatchOutfit")
      .field("Wearer", &MatchOutfit::Wearer)
      .field("Parts", &MatchOutfit::Parts);
  // The stored look is put on at every gameplay start, before any chapter can open the panel;
  // both managers are optional in a scene.
  EnlistStartup(StartupSlot::SaveManager + 50, "CustomizationManager", [] {
    // Instance is read when the step runs, not when it is enlisted, so a manager that wakes in
    // between is still found.
    if (CustomizationManager::Instance) CustomizationManager::Instance->Init();
  });
  // This step shares its slot with the one above and takes nothing from CustomizationManager.
  // WardrobeManager::Init does read the camera and tap managers' instances, so those must be set
  // by the time it runs.
  EnlistStartup(StartupSlot::SaveManager + 50, "WardrobeManager", [] {
    if (WardrobeManager::Instance) WardrobeManager::Instance->Init();
  });
}

}  // namespace sd::game
