/*
 * Drives the customisation panel on a teacher with hair and shirt containers, and checks the
 * outcome in Prefs, in the labels and on the model. A purchase runs through a fixed chain: open
 * the category, press the item's button, press the action button, then press the alert's button.
 * Purchased and Equip keys carry the result over to the next start, which the fixture imitates by
 * loading the scene again. The two categories follow different rules: a bought hair style is worn
 * at once and given up on switching, while a bought shirt stays owned and needs a separate Equip.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "tests/game/customisation/customisation_world.h"

namespace sd::game::test {
namespace {

// These names are the ones the scene gives as SpacePrefab and ButtonPrefab, so a rename has to be
// made in both places. Marker must remain the first child of ItemButton, because the rows test
// reaches it with child(0).
const std::vector<std::pair<std::string, std::string>> kTemplates = {
    {"Space", "name: Space\ncomponents: [{type: RectTransform}]\n"},
    {"ItemButton", R"(name: ItemButton
components: [{type: RectTransform}, {type: Image}, {type: Button}]
children:
  - {name: Marker, components: [{type: RectTransform}, {type: Image}]}
)"},
};

// Hair: the default Bob, Bun for 50 and the free Curly. Shirts: the default Plain, Striped for
// 120 (it thickens the body to 40) and a Sweater priced below zero.
const char* kScene = R"(  - name: Teacher
    components:
      - {type: SkinnedMeshRenderer, blendShapes: [Weight], blendShapeWeights: [0]}
    children:
      - {name: Focus}
      - name: Hair
        children:
          - {name: Bob, components: [{type: CustomizableItem, Default: true}]}
          - {name: Bun, components: [{type: CustomizableItem, Cost: 50}]}
          - {name: Curly, components: [{type: CustomizableItem, DefaultPurchased: true}]}
      - name: Shirt
        children:
          - {name: Plain, components: [{type: CustomizableItem, ItemType: Shirt, Default: true,
                                      MainBody: {ref: Teacher}}]}
          - name: Striped
            components:
              - {type: CustomizableItem, ItemType: Shirt, Cost: 120, Weight: 40,
                 MainBody: {ref: Teacher}, ItemImage: pictures/shirt.png}
          - {name: Sweater, components: [{type: CustomizableItem, ItemType: Shirt, Cost: -5}]}
  - name: Custom
    components:
      - type: CustomizationManager
        HeadingText: {ref: Panel/Heading}
        CustomizePanel: {ref: Panel}
        Buff: {ref: Custom}
        SpacePrefab: Space
        ButtonPrefab: ItemButton
        ShopActionButton: {ref: Panel/Action}
        DefaultTriggers: [{ref: Panel/ShirtTab}]
        Bodyparts:
          - {CustomizableName: Hair Styles, FocusPoint: {ref: Teacher/Focus},
             ItemsContainers: {ref: Teacher/Hair}, ScrollContianers: {ref: Panel/HairRow}}
          - {CustomizableName: Shirts, FocusPoint: {ref: Teacher/Focus},
             ItemsContainers: {ref: Teacher/Shirt}, ScrollContianers: {ref: Panel/ShirtRow}}
      - {type: ParticleSystem, playOnAwake: false}
  - name: Panel
    active: false
    components: [{type: RectTransform}, {type: Canvas}]
    children:
      - {name: Heading, components: [{type: RectTransform}, {type: Text}]}
      - name: Action
        components: [{type: RectTransform}, {type: Image}, {type: Button}]
        children: [{name: Label, components: [{type: RectTransform}, {type: Text}]}]
      - name: HairRow
        components: [{type: RectTransform}, {type: ScrollRect, content: {ref: Panel/HairRow/Content}}]
        children: [{name: Content, components: [{type: RectTransform}]}]
      - name: ShirtRow
        components: [{type: RectTransform}, {type: ScrollRect, content: {ref: Panel/ShirtRow/Content}}]
        children: [{name: Content, components: [{type: RectTransform}]}]
      - name: ShirtTab
        components:
          - {type: RectTransform}
          - {type: CustomizationTrigger, Things: Shirt}
          - type: Button
            onClick: [{target: Panel/ShirtTab, call: CustomizationTrigger.SetTrigger}]
)";

// SetUp and a later Relaunch load the same scene, so whatever differs after a relaunch comes from
// the Prefs a test has written in between.
class CustomizationTest : public CustomisationTest {
 protected:
  void SetUp() override { Relaunch(); }
  void Relaunch() { Load(kScene, kTemplates); }

  CustomizationManager& manager() { return world().Get<CustomizationManager>("Custom"); }
  // The path starts below Teacher, as in "Shirt/Striped".
  CustomizableItem& item(std::string_view path) {
    return world().Get<CustomizableItem>("Teacher/" + std::string(path));
  }
  // Opens the item's category in the full listing and taps the item's button.
  void Preview(std::string_view path) {
    CustomizableItem& it = item(path);
    // The scene sets ItemType on shirts only; hair items go by the field's default value.
    manager().Cuztomization(it.ItemType, false);
    // A fatal assertion leaves only this helper, so the calling test still carries on with its
    // next step.
    ASSERT_TRUE(it.itemButtons);
    it.itemButtons->Press();
  }
  // Buy, then the alert's confirmation.
  void Buy(std::string_view path) {
    // With too little cash the same three steps run, but the alert then carries the refusal and
    // its button buys nothing.
    Preview(path);
    Press("Panel/Action");
    Press("UI/Alert/Action");
  }
  std::string ActionLabel() { return Text("Panel/Action/Label"); }
};

TEST_F(CustomizationTest, StartUpOwnershipFollowsDefaultsStoredKeysAndChildOrder) {
  using Keys = std::map<std::string, int32_t>;
  // Owned and worn items after start-up; every other item is neither.
  const struct {
    const char* name;
    // An Equip value is the item's index among its container's children: Equip Hair 2 means Curly,
    // after Bob at 0 and Bun at 1.
    Keys stored;
    std::vector<std::string> owned, worn;
  } cases[] = {
      {"fresh", {}, {"Hair/Bob", "Hair/Curly", "Shirt/Plain"}, {"Hair/Bob", "Shirt/Plain"}},
      {"bought shirt worn",
       {{"Purchased ShirtStriped", 1}, {"Equip Shirt", 1}},
       {"Hair/Bob", "Hair/Curly", "Shirt/Plain", "Shirt/Striped"},
       {"Hair/Bob", "Shirt/Striped"}},
      // A free hair style before the worn one loses its ownership only until start-up reaches it.
      {"bought hair worn",
       {{"Purchased HairBun", 1}, {"Equip Hair", 1}},
       {"Hair/Bob", "Hair/Bun", "Hair/Curly", "Shirt/Plain"},
       {"Hair/Bun", "Shirt/Plain"}},
      // Wearing the free style after the bought one takes the bought one away.
      {"free hair worn after a bought one",
       {{"Purchased HairBun", 1}, {"Equip Hair", 2}},
       {"Hair/Bob", "Hair/Curly", "Shirt/Plain"},
       {"Hair/Curly", "Shirt/Plain"}},
      {"withdrawn key",
       {{"Purchased ShirtStriped", 0}},
       {"Hair/Bob", "Hair/Curly", "Shirt/Plain"},
       {"Hair/Bob", "Shirt/Plain"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases run in one test and share the store, so a key left by one would change ownership
    // in the next. Purchased HairCurly is cleared as well, although no case sets it.
    for (const char* key : {"Purchased HairBun", "Purchased HairCurly", "Purchased ShirtStriped",
                            "Equip Hair", "Equip Shirt"})
      Prefs::DeleteKey(key);
    for (const auto& [key, value] : c.stored) Prefs::SetInt(key, value);
    // SetUp has already started the scene without these keys; a new start is needed for them to be
    // read.
    Relaunch();
    // Sweater appears in no case's lists, so each case also checks that it stays unowned and off.
    for (const char* path :
         {"Hair/Bob", "Hair/Bun", "Hair/Curly", "Shirt/Plain", "Shirt/Striped", "Shirt/Sweater"}) {
      SCOPED_TRACE(path);
      // The lists hold std::string, so count compares the text of the path and not its pointer.
      const bool owned = std::count(c.owned.begin(), c.owned.end(), path) > 0;
      const bool worn = std::count(c.worn.begin(), c.worn.end(), path) > 0;
      EXPECT_EQ(item(path).isPurchased(), owned);
      EXPECT_EQ(item(path).isEquip(), worn);
      EXPECT_EQ(Active("Teacher/" + std::string(path)), worn);
    }
  }
}

TEST_F(CustomizationTest, BuyingChargesOnceAndOnlyWithEnoughCash) {
  Prefs::SetInt("Cash", 100);
  // Striped costs 120, so 100 falls short; the failed attempt must leave both the key and the cash
  // as they were.
  Buy("Shirt/Striped");
  EXPECT_EQ(Text("UI/Alert/Message"), "Not Enough Cash");
  EXPECT_FALSE(Prefs::HasKey("Purchased ShirtStriped"));
  EXPECT_EQ(Prefs::GetInt("Cash"), 100);
  EXPECT_EQ(ActionLabel(), "Buy");

  Prefs::SetInt("Cash", 300);
  Preview("Shirt/Striped");
  EXPECT_EQ(Text("UI/Price"), "$120");
  Press("Panel/Action");
  Press("Panel/Action");  // a second tap on Buy
  EXPECT_EQ(Text("UI/Alert/Message"), "Are You Sure..??");
  Press("UI/Alert/Action");
  EXPECT_FALSE(Active("UI/Alert"));
  // The alert's button once more, and a later alert that shows it without an action.
  Press("UI/Alert/Action");
  // The empty last argument gives this alert no action. If the alert still held the earlier
  // purchase, the press that follows would charge again.
  UIManager::Instance->Msg("Later", Color{1, 1, 1, 1}, false, {});
  Press("UI/Alert/Action");
  // 300 - 120 = 180. One more charge from the repeated presses would leave 60.
  EXPECT_EQ(Prefs::GetInt("Cash"), 180);
  EXPECT_EQ(Text("UI/Cash"), "$180");
  EXPECT_EQ(Prefs::GetInt("Purchased ShirtStriped"), 1);
  EXPECT_EQ(ActionLabel(), "Equip");
  EXPECT_EQ(Text("UI/Price"), "owned");
  // Bought is not worn: closing the panel takes the preview off.
  EXPECT_FALSE(Prefs::HasKey("Equip Shirt") && Prefs::GetInt("Equip Shirt") == 1);

  // The same button now equips, since its label changed from Buy to Equip with the purchase.
  Press("Panel/Action");
  EXPECT_EQ(Prefs::GetInt("Equip Shirt"), 1);
  EXPECT_TRUE(item("Shirt/Striped").isEquip());
  EXPECT_FALSE(Active("Teacher/Shirt/Plain"));
  // 40 is the Weight of Striped, applied to the renderer of its MainBody.
  EXPECT_EQ(world().Get<SkinnedMeshRenderer>("Teacher").GetBlendShapeWeight(0), 40);
  EXPECT_EQ(ActionLabel(), "Equiped");
  // The worn item leaves nothing to do, so the button is locked as well as relabelled.
  EXPECT_FALSE(world().Get<Button>("Panel/Action").interactable);
  EXPECT_EQ(Prefs::GetInt("Cash"), 180);
}

TEST_F(CustomizationTest, ANegativePriceIsFreeAndLogged) {
  Prefs::SetInt("Cash", 10);
  Preview("Shirt/Sweater");
  EXPECT_EQ(Text("UI/Price"), "$0");
  Press("Panel/Action");
  Press("UI/Alert/Action");
  // Subtracting -5 would raise the cash to 15. The price counts as 0, so 10 stays, yet the
  // purchase is still recorded.
  EXPECT_EQ(Prefs::GetInt("Cash"), 10);
  EXPECT_EQ(Prefs::GetInt("Purchased ShirtSweater"), 1);
  EXPECT_TRUE(world().log().ContainsSubstring("Cost -5 is negative"));
}

TEST_F(CustomizationTest, TheWornShirtSurvivesARelaunch) {
  Prefs::SetInt("Cash", 150);
  Buy("Shirt/Striped");
  Press("Panel/Action");  // Equip
  // Closing puts the worn item back on. Striped has been equipped by now, so the close must not
  // return to Plain.
  manager().StopCustomization();
  Relaunch();
  EXPECT_TRUE(item("Shirt/Striped").isPurchased());
  EXPECT_TRUE(item("Shirt/Striped").isEquip());
  EXPECT_TRUE(Active("Teacher/Shirt/Striped"));
  EXPECT_FALSE(Active("Teacher/Shirt/Plain"));
  // 150 - 120 = 30, and the relaunch charges nothing more.
  EXPECT_EQ(Prefs::GetInt("Cash"), 30);
  EXPECT_EQ(Text("UI/Cash"), "$30");
}

TEST_F(CustomizationTest, ABoughtHairStyleIsWornAtOnceAndLostWhenSwitchingAway) {
  // Exactly the price of Bun, so this also covers the limit: cash equal to the cost is enough and
  // ends at 0.
  Prefs::SetInt("Cash", 50);
  Buy("Hair/Bun");
  EXPECT_EQ(Prefs::GetInt("Cash"), 0);
  // Buy never presses Equip, so the hair style was put on by the purchase itself, unlike a shirt.
  EXPECT_TRUE(item("Hair/Bun").isEquip());
  EXPECT_EQ(Prefs::GetInt("Equip Hair"), 1);
  // Curly was free from the start, but wearing Bun takes it away. Bob is the default and stays
  // owned.
  EXPECT_EQ(Prefs::GetInt("Purchased HairCurly"), 0);
  EXPECT_TRUE(item("Hair/Bob").isPurchased());

  Preview("Hair/Bob");
  Press("Panel/Action");  // Equip the default again
  EXPECT_FALSE(item("Hair/Bun").isPurchased());
  EXPECT_EQ(Prefs::GetInt("Purchased HairBun"), 0);
  // Once given up, Bun is offered at its price again instead of as an owned style.
  Preview("Hair/Bun");
  EXPECT_EQ(ActionLabel(), "Buy");
}

TEST_F(CustomizationTest, RowsListingsAndClosing) {
  SceneObject& row = world().Get("Panel/ShirtRow/Content");
  ASSERT_EQ(row.childCount(), 5u);  // spacer, three items, spacer
  // The row is already filled after loading. A second Init must rebuild it; appending would double
  // its five children.
  manager().Init();
  EXPECT_EQ(row.childCount(), 5u);
  EXPECT_EQ(item("Shirt/Striped").itemButtons->gameObject().GetComponent<Image>().sprite,
            reflect::AssetPath("pictures/shirt.png"));

  // Owned-only: no button for what is not owned; the worn item right after the spacer.
  Prefs::SetInt("Purchased ShirtStriped", 1);
  Prefs::SetInt("Equip Shirt", 1);
  manager().Init();
  Press("Panel/ShirtTab");  // the trigger opens the full listing
  EXPECT_TRUE(Active("Panel"));
  EXPECT_EQ(Text("Panel/Heading"), "Shirts");
  EXPECT_TRUE(world().Get<CameraManager>("Managers").focus);
  // Index 0 is the spacer. By scene order Striped would sit at 2, behind Plain; being worn moves
  // it to the front.
  EXPECT_EQ(item("Shirt/Striped").itemButtons->transform().GetSiblingIndex(), 1u);
  // The marker shows on an item that is not owned yet.
  EXPECT_TRUE(item("Shirt/Sweater").itemButtons->gameObject().child(0).activeSelf());  // marker
  EXPECT_FALSE(Active("Panel/HairRow"));

  manager().Cuztomization(CustomizableThings::Shirt, true);
  // The tab is listed in the manager's DefaultTriggers, and its flag follows the listing that was
  // opened last.
  EXPECT_TRUE(world().Get<CustomizationTrigger>("Panel/ShirtTab").Purchased);
  // The button object still exists in the owned-only listing; it is merely switched off.
  EXPECT_FALSE(item("Shirt/Sweater").itemButtons->gameObject().activeSelf());
  EXPECT_TRUE(item("Shirt/Plain").itemButtons->gameObject().activeSelf());

  // A preview is undone by closing, which also releases the camera.
  item("Shirt/Plain").itemButtons->Press();
  EXPECT_TRUE(Active("Teacher/Shirt/Plain"));
  // Plain sets no Weight, so previewing it takes the body from Striped's 40 back to 0.
  EXPECT_EQ(world().Get<SkinnedMeshRenderer>("Teacher").GetBlendShapeWeight(0), 0);
  manager().StopCustomization();
  EXPECT_TRUE(Active("Teacher/Shirt/Striped"));
  EXPECT_FALSE(Active("Teacher/Shirt/Plain"));
  EXPECT_FALSE(Active("Panel"));
  EXPECT_FALSE(world().Get<CameraManager>("Managers").focus);
}

TEST_F(CustomizationTest, ACategoryMissingFromTheListIsLoggedAndIgnored) {
  // The category's number is its index in Bodyparts. The scene has entries 0 and 1, so Pant, which
  // is 2, lies just past the end, and 9 is far outside.
  manager().Cuztomization(CustomizableThings::Pant, false);
  manager().Cuztomization(CustomizableThings(9), true);
  EXPECT_FALSE(Active("Panel"));
  EXPECT_TRUE(world().log().ContainsSubstring("Bodyparts has no entry 2"));
  EXPECT_TRUE(world().log().ContainsSubstring("Bodyparts has no entry 9"));
}

}  // namespace
}  // namespace sd::game::test
