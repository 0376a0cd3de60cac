/*
 * Runs the wardrobe and shop: which items are owned, which one of each type is worn, and what the
 * shared action button does for the item on show. Ownership and the worn item are kept in Prefs
 * and read back by Init, which must run before items are shown. Pressing a row button calls Show,
 * which previews the item and wires the action button to buying or equipping. Equip stores the
 * choice and can reopen the panel through Cuztomization, while StopCustomization goes back to the
 * stored choices.
 */
#include "game/customisation/customization_manager.h"

#include "game/flow/game_manager.h"
#include "game/flow/save_manager.h"
#include "game/flow/ui_manager.h"
#include "game/player/camera_manager.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

constexpr const char* kConfirmText = "Are You Sure..??";
constexpr Vec2 kRowStart{50000, 0};

// The equipped item's button goes right after the leading spacer, and the row shows its start.
void MoveToFront(Customizable& part, Button& button) {
  button.transform().SetSiblingIndex(1);
  if (part.ScrollContianers && part.ScrollContianers->content)
    part.ScrollContianers->content->SetAnchoredPosition(kRowStart);
}

// The marker is the button's first child, shown on items not yet owned; a button without children
// is left alone.
void SetMarker(Button& button, bool shown) {
  if (button.gameObject().childCount() > 0) button.gameObject().child(0).SetActive(shown);
}

}  // namespace

// These words are part of the Prefs keys, so changing one cuts off what players have already
// stored.
const char* ThingsName(CustomizableThings things) {
  switch (things) {
    case CustomizableThings::Hair:
      return "Hair";
    case CustomizableThings::Shirt:
      return "Shirt";
    case CustomizableThings::Pant:
      return "Pant";
    case CustomizableThings::Shoes:
      return "Shoes";
  }
  return "";
}

// ---- CustomizableItem ----

void CustomizableItem::Init() {
  Cmanager = CustomizationManager::Instance;
  UiManager = UIManager::Instance;
  saveManager = SaveManager::Instance;
}

// A Hair item on an object named Bun gives "Purchased HairBun". Renaming the object loses the
// stored purchase, and two items of the same type and name share one.
std::string CustomizableItem::PurchasedKey() const {
  return std::string("Purchased ") + ThingsName(ItemType) + gameObject().name();
}

// One key per type, holding the worn item's ChildIndex, so storing a new choice replaces the old
// one.
std::string CustomizableItem::EquipKey() const {
  return std::string("Equip ") + ThingsName(ItemType);
}

// Counts all children of the parent, with or without an item component. Reordering them makes a
// stored index point to another item.
int32_t CustomizableItem::ChildIndex() const {
  SceneObject* parent = gameObject().parent();
  if (!parent) return 0;
  for (size_t i = 0; i < parent->childCount(); ++i)
    if (&parent->child(i) == &gameObject()) return int32_t(i);
  return 0;
}

// A negative cost would add money when Purchased pays out -Price(), so it counts as 0. The flag
// limits the error to one per item, and the cast lets this const method set it.
int32_t CustomizableItem::Price() const {
  if (Cost >= 0) return Cost;
  if (!negativeCostReported_) {
    const_cast<CustomizableItem*>(this)->negativeCostReported_ = true;
    Log::Error("{}: Cost {} is negative; the item is priced at 0", gameObject().path(), Cost);
  }
  return 0;
}

// The result includes this item. Without a manager or a matching category, it falls back to the
// children of the item's own parent.
std::vector<CustomizableItem*> CustomizableItem::Siblings() const {
  if (Cmanager) {
    if (Customizable* part = Cmanager->Part(ItemType)) return Cmanager->Items(*part);
  }
  std::vector<CustomizableItem*> items;
  if (SceneObject* parent = gameObject().parent()) {
    for (size_t i = 0; i < parent->childCount(); ++i)
      if (auto* item = parent->child(i).FindComponent<CustomizableItem>()) items.push_back(item);
  }
  return items;
}

void CustomizableItem::CheckPurchased() {
  // Purchased charges nothing for these items. While an item has no button, it stores the
  // ownership and stops there.
  if (Default || DefaultPurchased) {
    Purchased();
    return;
  }
  isPurchased_ = Prefs::GetInt(PurchasedKey()) == 1;
}

// With 2 stored, child 2 equips itself and the others clear their flag. With nothing stored, the
// default item equips itself and thereby writes the key. Equip gets false so that the panel is not
// opened.
void CustomizableItem::CheckEquip() {
  const std::string key = EquipKey();
  if (Default && !Prefs::HasKey(key)) {
    Equip(false);
  } else if (Prefs::HasKey(key)) {
    if (Prefs::GetInt(key) == ChildIndex())
      Equip(false);
    else
      isEquip_ = false;
  }
}

void CustomizableItem::OnEnable() {
  // Activating an item is enough to fit the body to it, so previews in Show and choices in Equip
  // both pass through here.
  if (MainBody) MainBody->SetBlendShapeWeight(0, Weight);
}

void CustomizableItem::SetActionButton(bool tappable, Color colour, const std::string& label) {
  if (!Cmanager || !Cmanager->ShopActionButton) return;
  Button& action = *Cmanager->ShopActionButton;
  action.interactable = tappable;
  if (auto* image = action.gameObject().FindComponentInChildren<Image>(true)) image->color = colour;
  if (auto* text = action.gameObject().FindComponentInChildren<Text>(true)) text->text = label;
}

void CustomizableItem::Show() {
  if (!Cmanager) {
    Log::Error("{}: the item was shown before Init", gameObject().path());
    return;
  }
  // The loop covers this item too, so it is switched off and on again below. Its row button then
  // stays disabled while it is on show.
  for (CustomizableItem* item : Siblings()) {
    item->gameObject().SetActive(false);
    if (item->itemButtons) item->itemButtons->interactable = true;
  }
  if (itemButtons) itemButtons->interactable = false;
  gameObject().SetActive(true);

  if (!Cmanager->ShopActionButton) {
    Log::Error("{}: the customisation panel has no ShopActionButton",
               Cmanager->gameObject().path());
    return;
  }
  Button& action = *Cmanager->ShopActionButton;
  action.gameObject().SetActive(true);
  // The action button is shared, so the listener of the item shown before must go, or one press
  // would act on both.
  action.onClick.RemoveAllListeners();
  Text* price = UiManager ? UiManager->Pricetxt.get() : nullptr;
  const Color white{1, 1, 1, 1};
  if (isPurchased_ && isEquip_) {
    SetActionButton(false, white, "Equiped");
    if (price) price->text = "owned";
    return;
  }
  if (isPurchased_) {
    SetActionButton(true, white, "Equip");
    action.onClick.AddListener([self = Ref<CustomizableItem>(this)] {
      if (self) self->Equip(true);
    });
    if (price) price->text = "owned";
  } else {
    SetActionButton(true, Color{1, 0, 0, 1}, "Buy");
    action.onClick.AddListener([self = Ref<CustomizableItem>(this)] {
      if (self) self->ConfirmPurchase();
    });
    if (price) price->text = MoneyText(Price());
  }
  if (Cmanager->Buff) Cmanager->Buff->Play();
}

void CustomizableItem::ConfirmPurchase() {
  if (!UiManager) {
    Log::Error("{}: no UI manager to confirm the purchase", gameObject().path());
    return;
  }
  // The alert's button keeps run-time listeners until the next alert with an action replaces
  // them, so the confirmation takes itself off when it runs and ignores a press that belongs to
  // a later alert showing a different message.
  Ref<UIManager> ui = UiManager;
  UiManager->Msg(kConfirmText, Color{1, 1, 1, 1}, false, [self = Ref<CustomizableItem>(this), ui] {
    if (!self || !ui) return;
    if (ui->AlertMsgText && ui->AlertMsgText->text != kConfirmText) return;
    if (ui->AlertPanelActionButton) ui->AlertPanelActionButton->onClick.RemoveAllListeners();
    if (ui->AlertPanel) ui->AlertPanel->SetActive(false);
    self->Purchased();
  });
}

void CustomizableItem::Purchased() {
  // A second confirmation of an item already owned must not charge again.
  const bool free = Default || DefaultPurchased || isPurchased_;
  if (!free) {
    if (!saveManager) {
      Log::Error("{}: no save manager to pay for the item", gameObject().path());
      return;
    }
    // Too little cash leaves the item unowned and nothing stored. Otherwise a price of 500 is
    // booked as Cash(-500).
    if (!saveManager->HaveCash(Price())) return;
    saveManager->Cash(-Price());
  }
  Prefs::SetInt(PurchasedKey(), 1);
  isPurchased_ = true;
  // What follows updates the shop's display, which needs the item's row button.
  if (!itemButtons) return;

  if (Cmanager) {
    if (Customizable* part = Cmanager->Part(ItemType)) MoveToFront(*part, *itemButtons);
  }
  SetMarker(*itemButtons, false);
  SetActionButton(true, Color{1, 1, 1, 1}, "Equip");
  if (Cmanager && Cmanager->ShopActionButton) {
    Button& action = *Cmanager->ShopActionButton;
    // The button still carries the listener that opened the confirmation, so it is replaced by one
    // that equips.
    action.onClick.RemoveAllListeners();
    action.onClick.AddListener([self = Ref<CustomizableItem>(this)] {
      if (self) self->Equip(true);
    });
  }
  if (UiManager && UiManager->Pricetxt) UiManager->Pricetxt->text = "owned";
  if (!Default && GameManager::Instance)
    GameManager::Instance->GoogleAnalytic(gameObject().name() + " Item Purchased");
  // New hair is put on at once, and that Equip also ends the ownership of the style worn before.
  if (ItemType == CustomizableThings::Hair) Equip(true);
}

void CustomizableItem::Equip(bool refresh) {
  Prefs::SetInt(EquipKey(), ChildIndex());
  const std::vector<CustomizableItem*> items = Siblings();
  // Clearing the whole group first leaves exactly one item worn and active.
  for (CustomizableItem* item : items) {
    item->isEquip_ = false;
    item->gameObject().SetActive(false);
  }
  gameObject().SetActive(true);
  isEquip_ = true;
  // A hair style stays owned only while it is worn; the default one never needs buying again.
  if (ItemType == CustomizableThings::Hair) {
    // With a default style at child 0 and bought ones at 1 and 2, putting on 2 clears the purchase
    // of 1 and leaves 0 owned.
    for (CustomizableItem* item : items) {
      if (item == this || item->Default) continue;
      Prefs::SetInt(item->PurchasedKey(), 0);
      item->isPurchased_ = false;
    }
  }
  // Reopening in the current mode rebuilds the buttons around the new choice.
  if (refresh && Cmanager) Cmanager->Cuztomization(ItemType, Cmanager->Purchasing);
}

// ---- CustomizationManager ----

Ref<CustomizationManager> CustomizationManager::Instance;

void CustomizationManager::Awake() {
  if (!Instance) Instance = this;
}

// The enum value is used as the index, so Bodyparts must be in the order of CustomizableThings.
// Callers must handle null.
Customizable* CustomizationManager::Part(CustomizableThings things) {
  const auto i = size_t(int32_t(things));
  if (int32_t(things) >= 0 && i < Bodyparts.size()) return &Bodyparts[i];
  Log::Error("{}: Bodyparts has no entry {} (it holds {})", gameObject().path(), int32_t(things),
             Bodyparts.size());
  return nullptr;
}

// Children without an item component are skipped, so a position in this list can differ from
// ChildIndex.
std::vector<CustomizableItem*> CustomizationManager::Items(const Customizable& part) const {
  std::vector<CustomizableItem*> items;
  if (!part.ItemsContainers) return items;
  SceneObject& container = *part.ItemsContainers;
  for (size_t i = 0; i < container.childCount(); ++i)
    if (auto* item = container.child(i).FindComponent<CustomizableItem>()) items.push_back(item);
  return items;
}

void CustomizationManager::Init() {
  cameramanager = CameraManager::Instance;
  for (Customizable& part : Bodyparts) {
    for (CustomizableItem* item : Items(part)) {
      // The order matters: Init supplies the references that the two checks use.
      item->Init();
      item->CheckPurchased();
      item->CheckEquip();
    }
  }
  // A second Init reloads the stored state but keeps the rows it built the first time.
  if (!rowsBuilt_) BuildRows();
}

// Three items give a row of spacer, three buttons, spacer, which is why index 1 is the first place
// for a button. The flag is set at the start, so a category skipped here for lack of a row is not
// tried again by a later Init.
void CustomizationManager::BuildRows() {
  rowsBuilt_ = true;
  Engine& engine = Engine::Current();
  for (Customizable& part : Bodyparts) {
    if (!part.ScrollContianers || !part.ScrollContianers->content) {
      Log::Error("{}: category '{}' has no scrolling row", gameObject().path(),
                 part.CustomizableName);
      continue;
    }
    SceneObject* row = &part.ScrollContianers->content->gameObject();
    const std::vector<CustomizableItem*> items = Items(part);
    for (size_t i = 0; i < items.size(); ++i) {
      CustomizableItem& item = *items[i];
      if (i == 0 && !SpacePrefab.empty()) engine.Instantiate(SpacePrefab.name, row);
      SceneObject* made =
          ButtonPrefab.empty() ? nullptr : engine.Instantiate(ButtonPrefab.name, row);
      Button* button = made ? made->FindComponent<Button>() : nullptr;
      if (!button) {
        Log::Error("{}: ButtonPrefab '{}' made no button", gameObject().path(), ButtonPrefab.name);
        continue;
      }
      if (!item.ItemImage.empty()) {
        if (auto* image = made->FindComponent<Image>()) image->sprite = item.ItemImage;
      }
      item.itemButtons = button;
      // Overwritten on each pass, so the category ends up with the last button made.
      part.itemButtons = button;
      button->onClick.AddListener([it = Ref<CustomizableItem>(&item)] {
        if (it) it->Show();
      });
      if (i + 1 == items.size() && !SpacePrefab.empty()) engine.Instantiate(SpacePrefab.name, row);
    }
  }
}

// With purchasing true, the rows offer just the owned items; with false they show the unowned ones
// too, marked. The mode is kept in Purchasing so that a refresh from Equip reopens the same view.
void CustomizationManager::Cuztomization(CustomizableThings things, bool purchasing) {
  Customizable* open = Part(things);
  if (!open) return;
  Purchasing = purchasing;
  if (CustomizePanel) CustomizePanel->SetActive(true);
  if (ShopActionButton) ShopActionButton->gameObject().SetActive(false);
  for (const Ref<CustomizationTrigger>& trigger : DefaultTriggers)
    if (trigger) trigger->Purchased = purchasing;

  // Goes through the other categories as well as the opened one. Showing each equipped item puts
  // it back in place of anything previewed there, and the rows are all hidden before the chosen
  // one is switched on below.
  for (Customizable& part : Bodyparts) {
    if (part.ScrollContianers) part.ScrollContianers->gameObject().SetActive(false);
    for (CustomizableItem* item : Items(part)) {
      if (!item->itemButtons) continue;
      Button& button = *item->itemButtons;
      if (purchasing) {
        if (item->isPurchased()) {
          button.gameObject().SetActive(true);
          if (item->isEquip()) {
            item->Show();
            MoveToFront(part, button);
          }
        } else {
          button.gameObject().SetActive(false);
        }
      } else {
        SetMarker(button, !item->isPurchased());
        if (item->isEquip()) {
          item->Show();
          MoveToFront(part, button);
        }
        button.gameObject().SetActive(true);
      }
    }
  }

  if (cameramanager) cameramanager->FocusThis(true, open->FocusPoint, 5, 3);
  if (open->ScrollContianers) {
    open->ScrollContianers->gameObject().SetActive(true);
    if (open->ScrollContianers->content)
      open->ScrollContianers->content->SetAnchoredPosition(kRowStart);
  }
  if (HeadingText) HeadingText->text = open->CustomizableName;
  open->OnSelectEvent.Invoke();
}

// Drops previews that were not equipped. If child 3 is on show while 1 is stored, child 1 finds
// its index in CheckEquip, and its Equip hides the rest and activates itself.
void CustomizationManager::StopCustomization() {
  for (Customizable& part : Bodyparts)
    for (CustomizableItem* item : Items(part)) item->CheckEquip();
  if (CustomizePanel) CustomizePanel->SetActive(false);
  if (cameramanager) cameramanager->FocusThis(false, Ref<SceneObject>());
}

// ---- CustomizationTrigger ----

void CustomizationTrigger::SetTrigger() {
  if (!CustomizationManager::Instance) {
    Log::Error("{}: no customisation manager to open", gameObject().path());
    return;
  }
  // Purchased is passed on as the view mode, and the manager overwrites it on the triggers listed
  // in DefaultTriggers.
  CustomizationManager::Instance->Cuztomization(Things, Purchased);
}

}  // namespace sd::game
