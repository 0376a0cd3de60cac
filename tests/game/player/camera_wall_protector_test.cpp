// The wall protector on real physics queries.

#include "tests/game/player/player_world.h"

namespace sd::game::test {
namespace {

// A rig at the origin looking along +Z: the camera sits 4 m behind the pivot, at z = -4,
// unless the protector pulls it in. The rig itself is held still (no target to follow).
std::string ProtectedRig(const std::string& extra) {
  return RigYaml("        m_AutoTargetPlayer: false\n") + extra;
}

// A wall across the probe, `behind` metres behind the pivot.
std::string Wall(float behind, const std::string& more = "") {
  return "  - name: Wall\n    position: [0, 1.6, " + std::to_string(-behind) +
         "]\n    components:\n      - {type: BoxCollider, size: [6, 6, 0.2]" + more + "}\n";
}

float Distance(PlayerWorld& w) {
  return -w.Get("CameraRig/Pivot/Main Camera").transform().localPosition().z;
}

TEST(CameraWallProtectorTest, PullsInFastInFrontOfAWallAndDriftsBackSlowly) {
  PlayerWorld w;
  ASSERT_TRUE(w.Load(ProtectedRig(Wall(2))));
  auto& p = w.Get<CameraWallProtector>("CameraRig");
  EXPECT_FLOAT_EQ(p.m_OriginalDist, 4);
  w.Step(15);  // 0.3 s
  EXPECT_TRUE(p.protecting());
  // The wall's near face is at 1.9 m, the probe's sphere touches it 0.1 m earlier.
  EXPECT_NEAR(Distance(w), 1.9f, 0.1f);

  w.Get("Wall").SetActive(false);
  w.Step(15);
  EXPECT_FALSE(p.protecting());
  EXPECT_LT(Distance(w), 3.6f) << "the way out is slower than the way in";
  w.Step(150);
  EXPECT_NEAR(Distance(w), 4, 0.01f);
}

TEST(CameraWallProtectorTest, IgnoresThePlayersBodyAndTriggerVolumes) {
  struct Case {
    const char* name;
    std::string obstacle;
  } cases[] = {
      {"trigger volume", Wall(2, ", isTrigger: true")},
      {"the player's body",
       "  - name: Player\n    tag: Player\n    position: [0, 1.6, -2]\n    components:\n"
       "      - {type: Rigidbody, isKinematic: true}\n"
       "      - {type: CapsuleCollider}\n"},
      {"a collider under the player's body",
       "  - name: Player\n    tag: Player\n    position: [0, 0, -2]\n    components:\n"
       "      - {type: Rigidbody, isKinematic: true}\n"
       "    children:\n"
       "      - {name: Bag, position: [0, 1.6, 0], components: [{type: BoxCollider}]}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    ASSERT_TRUE(w.Load(ProtectedRig(c.obstacle)));
    w.Step(20);
    EXPECT_FALSE(w.Get<CameraWallProtector>("CameraRig").protecting());
    EXPECT_FLOAT_EQ(Distance(w), 4);
  }
}

TEST(CameraWallProtectorTest, NeverCloserThanTheClosestDistance) {
  struct Case {
    const char* name;
    float wallBehind;
  } cases[] = {{"wall 0.3 m behind", 0.3f}, {"pivot inside the wall", 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerWorld w;
    ASSERT_TRUE(w.Load(ProtectedRig(Wall(c.wallBehind))));
    w.Step(20);
    EXPECT_FLOAT_EQ(Distance(w), 0.5f);
    const Vec3 at = w.Get("CameraRig/Pivot/Main Camera").transform().localPosition();
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
  }
}

}  // namespace
}  // namespace sd::game::test
