#include "tests/game/customisation/customisation_world.h"

namespace sd::game::test {
namespace {

// The eye looks down +Z at wide wardrobes 5 m ahead: one on layer 9 (the mask's), one whose
// lists differ in length, one on layer 0; the tests switch them in turn.
const char* kWardrobe = R"(  - name: Eye
    components: [{type: Camera}]
  - name: Reader
    components: [{type: TapManager}]
  - name: Wardrobes
    components:
      - {type: WardrobeManager, WardrobeMask: 512}
  - name: Ahead
    layer: 9
    position: [0, 0, 5]
    components:
      - {type: BoxCollider, size: [40, 40, 1]}
      - type: Wardrobe
        CharacterMaterials: [materials/shirt.yaml, materials/trousers.yaml]
        CharactersTextures: [textures/red.png, textures/blue.png]
  - name: Uneven
    layer: 9
    position: [0, 0, 5]
    active: false
    components:
      - {type: BoxCollider, size: [40, 40, 1]}
      - type: Wardrobe
        CharacterMaterials: [materials/shirt.yaml]
        CharactersTextures: [textures/red.png, textures/blue.png]
  - name: Plain
    layer: 0
    position: [0, 0, 5]
    active: false
    components:
      - {type: BoxCollider, size: [40, 40, 1]}
      - type: Wardrobe
        CharacterMaterials: [materials/shirt.yaml]
        CharactersTextures: [textures/blue.png]
)";

class WardrobeTest : public CustomisationTest {
 protected:
  void SetUp() override {
    Load(kWardrobe);
    world().Get<TapManager>("Reader").CurrentDevices = Device::Mobile;
    manager().Init();
    EXPECT_EQ(manager().camera.get(), &world().Get<Camera>("Rig/Pivot/Camera"));
    manager().camera = &world().Get<Camera>("Eye");  // the rig follows the player; this one stays
    // Materials are shared by every user of the asset, across tests too.
    for (auto& m : wardrobe("Ahead").CharacterMaterials) m->SetMainTexture({});
  }
  WardrobeManager& manager() { return world().Get<WardrobeManager>("Wardrobes"); }
  Wardrobe& wardrobe(std::string_view path) { return world().Get<Wardrobe>(path); }
  Texture Shirt() { return wardrobe("Ahead").CharacterMaterials[0]->mainTexture; }
  void TapCentre() {
    input().Tap({300, 300});  // clear of the base scene's labels
    world().Step(3);
  }
};

TEST_F(WardrobeTest, ATapChangesClothesOnlyInWardrobeModeAndOnTheMaskedLayers) {
  TapCentre();
  EXPECT_TRUE(Shirt().empty());

  manager().WardrobeSelect(true);
  TapCentre();
  EXPECT_EQ(Shirt(), Texture("textures/red.png"));
  EXPECT_EQ(wardrobe("Ahead").CharacterMaterials[1]->mainTexture, Texture("textures/blue.png"));

  // Only a wardrobe on the mask's layers is reached.
  world().Get("Ahead").SetActive(false);
  world().Get("Plain").SetActive(true);
  world().Step();
  TapCentre();
  EXPECT_EQ(Shirt(), Texture("textures/red.png"));

  manager().WardrobeSelect(false);
  world().Get("Plain").SetLayer(9);
  world().Step();
  TapCentre();
  EXPECT_EQ(Shirt(), Texture("textures/red.png"));
}

TEST_F(WardrobeTest, ListsOfDifferentLengthsChangeNothing) {
  wardrobe("Uneven").ChangeCloths();
  EXPECT_TRUE(world().log().Contains("Materials and Textures Size are Not Same"));
  EXPECT_TRUE(Shirt().empty());
  Wardrobe& empty = wardrobe("Plain");
  empty.CharacterMaterials.clear();
  empty.CharactersTextures.clear();
  empty.ChangeCloths();
  EXPECT_EQ(world().log().Count("Materials and Textures Size are Not Same"), 1u);
}

}  // namespace
}  // namespace sd::game::test
