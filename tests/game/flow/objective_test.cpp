#include <gtest/gtest.h>

#include <memory>

#include "game/flow/objective.h"
#include "platform/ui/ui.h"
#include "tests/game/game_types.h"
#include "tests/support/test_world.h"

namespace sd::game::test {
namespace {

constexpr const char* kScene = R"(objects:
  - name: HUD
    components:
      - type: ObjectiveDisplay
        Panel: {ref: HUD/Objective}
        Label: {ref: HUD/Objective/Text}
        Marker: {ref: Marker}
        Height: 2
    children:
      - name: Objective
        active: false
        children: [{name: Text, components: [{type: Text}]}]
  - {name: Marker, active: false}
  - {name: Door, position: [3, 0, 5]}
  - name: Chapter
    children:
      - name: GoToDoor
        components: [{type: Objective, text: "Go to the bathroom", target: {ref: Door}}]
      - name: Brush
        components: [{type: Objective, text: "Tap to brush your teeth"}]
)";

struct ObjectiveTest : ::testing::Test {
  ObjectiveTest() : w(RegisterAllTypes) { EXPECT_TRUE(w.LoadScene(kScene)); }
  Objective& objective(const char* name) {
    return w.Get<Objective>(std::string("Chapter/") + name);
  }
  sd::test::TestWorld w;
};

// The newest objective shown is the one on the HUD; its marker stands over its target, and a
// step without a place shows its line with no marker.
TEST_F(ObjectiveTest, TheNewestShownIsOnTheHudWithItsMarker) {
  w.Step();
  EXPECT_FALSE(w.Get("HUD/Objective").activeSelf());
  objective("GoToDoor").Show();
  w.Step();
  EXPECT_TRUE(w.Get("HUD/Objective").activeSelf());
  EXPECT_EQ(w.Get<Text>("HUD/Objective/Text").text, "Go to the bathroom");
  ASSERT_TRUE(w.Get("Marker").activeSelf());
  const Vec3 m = w.Get("Marker").transform().position();
  EXPECT_NEAR(m.x, 3, 1e-4);
  EXPECT_NEAR(m.z, 5, 1e-4);
  EXPECT_NEAR(m.y, 2, 0.2);
  EXPECT_TRUE(w.log().Contains("Objective: Go to the bathroom"));

  objective("Brush").Show();
  w.Step();
  EXPECT_EQ(w.Get<Text>("HUD/Objective/Text").text, "Tap to brush your teeth");
  EXPECT_FALSE(w.Get("Marker").activeSelf());
}

// Hiding an objective that is not the current one leaves the current one; hiding it, or
// switching its chapter off, clears the HUD.
TEST_F(ObjectiveTest, HideAndSwitchingOffClearOnlyTheCurrentOne) {
  objective("GoToDoor").Show();
  objective("Brush").Hide();
  w.Step();
  EXPECT_EQ(Objective::Current.get(), &objective("GoToDoor"));
  w.Get("Chapter").SetActive(false);
  w.Step();
  EXPECT_EQ(Objective::Current.get(), nullptr);
  EXPECT_FALSE(w.Get("HUD/Objective").activeSelf());
  EXPECT_FALSE(w.Get("Marker").activeSelf());
}

}  // namespace
}  // namespace sd::game::test
