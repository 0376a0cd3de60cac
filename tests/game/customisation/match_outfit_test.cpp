#include <gtest/gtest.h>

#include "game/customisation/match_outfit.h"
#include "platform/render/render.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {
namespace {

// The wearer's items are told apart by their primitive meshes: she wears the Box hair (not the
// Sphere one) and no shoes, her body shape weighted 12; the figure starts in other clothes.
const char* kDressing = R"(objects:
  - name: Teacher
    components: [{type: SkinnedMeshRenderer, blendShapes: [Weight], blendShapeWeights: [12]}]
    children:
      - name: Hair
        children:
          - {name: Bob, active: false, components: [{type: SkinnedMeshRenderer, mesh: Sphere}]}
          - {name: Bun, components: [{type: SkinnedMeshRenderer, mesh: Box}]}
      - name: Shirt
        children:
          - {name: Shirt, components: [{type: SkinnedMeshRenderer, mesh: Cylinder}]}
      - name: Shoes
        children:
          - {name: Boots, active: false, components: [{type: SkinnedMeshRenderer, mesh: Box}]}
  - name: Figure
    active: false
    components:
      - {type: SkinnedMeshRenderer, blendShapes: [Weight], blendShapeWeights: [0]}
      - {type: MatchOutfit, Wearer: {ref: Teacher}, Parts: [Hair, Shirt, Shoes]}
    children:
      - {name: Hair, components: [{type: SkinnedMeshRenderer, mesh: Capsule}]}
      - {name: Shirt, components: [{type: SkinnedMeshRenderer, mesh: Capsule}]}
      - {name: Shoes, components: [{type: SkinnedMeshRenderer, mesh: Capsule}]}
)";

std::string Mesh(sd::test::TestWorld& w, const char* path) {
  return w.Get<SkinnedMeshRenderer>(path).meshField().name;
}

// Each slot takes the worn item as the figure comes on, a part she wears nothing on is off, and
// a change of clothes shows the next time the figure comes on.
TEST(MatchOutfit, TheFigureWearsWhatTheWearerWearsWhenItComesOn) {
  sd::test::TestWorld w(RegisterAllTypes);
  ASSERT_TRUE(w.LoadScene(kDressing));
  w.Step();
  w.Get("Figure").SetActive(true);
  EXPECT_EQ(Mesh(w, "Figure/Hair"), "Box");
  EXPECT_EQ(Mesh(w, "Figure/Shirt"), "Cylinder");
  EXPECT_FALSE(w.Get("Figure/Shoes").activeSelf());
  EXPECT_FLOAT_EQ(w.Get<SkinnedMeshRenderer>("Figure").GetBlendShapeWeight(0), 12);

  w.Get("Figure").SetActive(false);
  w.Get("Teacher/Hair/Bun").SetActive(false);
  w.Get("Teacher/Hair/Bob").SetActive(true);
  w.Get("Teacher/Shoes/Boots").SetActive(true);
  w.Get("Figure").SetActive(true);
  EXPECT_EQ(Mesh(w, "Figure/Hair"), "Sphere");
  EXPECT_TRUE(w.Get("Figure/Shoes").activeSelf());
  EXPECT_EQ(Mesh(w, "Figure/Shoes"), "Box");
  EXPECT_TRUE(w.log().Errors().empty());
}

// A part the wearer has no container for, or the figure no slot for, is a content mistake: said,
// and the other parts are still dressed.
TEST(MatchOutfit, AMissingContainerOrSlotIsAnErrorAndTheRestIsDressed) {
  sd::test::TestWorld w(RegisterAllTypes);
  std::string scene = kDressing;
  const std::string shoes = "      - name: Shoes\n";
  scene.replace(scene.find(shoes), shoes.size(), "      - name: Footwear\n");
  const std::string parts = "Parts: [Hair, Shirt, Shoes]";
  scene.replace(scene.find(parts), parts.size(), "Parts: [Shoes, Hat, Hair]");
  ASSERT_TRUE(w.LoadScene(scene));
  w.Get("Figure").SetActive(true);
  EXPECT_EQ(Mesh(w, "Figure/Hair"), "Box");
  EXPECT_TRUE(w.Get("Figure/Shoes").activeSelf());
  EXPECT_TRUE(
      w.log().Contains("Figure: MatchOutfit's wearer 'Teacher' has no item container 'Shoes'"));
  EXPECT_TRUE(
      w.log().Contains("Figure: MatchOutfit finds no slot 'Hat' with a SkinnedMeshRenderer"));
}

}  // namespace
}  // namespace sd::game::test
