/*
 * Checks the physics queries: raycasts, sphere casts and overlap tests, with their layer masks,
 * trigger options and distances. Most tests use the Corridor, a fixed row of shapes along +Z whose
 * distances are known, and two tables run single casts through it. The rest cover the lists of all
 * hits, colliders that were just moved or switched off, and probes that start in or near round
 * shapes. No frame is stepped anywhere here, so queries must see objects as soon as they are
 * created or changed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/physics_world.h"

namespace sd::test {
namespace {

using QTI = QueryTriggerInteraction;
// The default mask leaves out the ignore-raycast layer, so the glass is found just where a case
// passes kAll.
constexpr int kDefault = Physics::kDefaultRaycastLayers;
constexpr int kAll = Physics::kAllLayers;

// Along +Z from the origin: a box around the origin itself, glass on the ignore-raycast layer
// at 4.9, a trigger volume at 6.5 and a wall at 9.5; a shelf on layer 8 off to the side and a
// ball with a body behind.
struct Corridor : PhysicsScene {
  Corridor() {
    // Holds the start point of most casts, which a single cast must pass out of without reporting
    // it.
    Box("Inside", {0, 0, 0}, {1, 1, 1});
    // Centre 5 less half of the 0.2 thickness puts the front face at 4.9; the other distances in
    // the tables come about the same way.
    Box("Glass", {0, 0, 5}, {10, 10, 0.2f}, kIgnoreRaycastLayer);
    Box("Zone", {0, 0, 7}, {10, 10, 1}, 0, true);
    Box("Wall", {0, 0, 10}, {10, 10, 1});
    Box("Shelf", {3, 0, 3}, {1, 1, 0.2f}, 8);
    // Has a body under gravity, but stays at z = -3 because no frame runs.
    Ball("Crate", {0, 0, -3}, 0.5f);
  }
};

struct CastCase {
  const char* name;
  friend void PrintTo(const CastCase& c, std::ostream* os) { *os << c.name; }
  Vec3 origin;
  Vec3 direction;
  float maxDistance;
  int mask;
  QTI triggers;
  const char* expected;  // nullptr: no hit
  // Not looked at when no hit is expected.
  float distance;
};

class RaycastTable : public ::testing::TestWithParam<CastCase> {};

TEST_P(RaycastTable, ClosestHit) {
  const CastCase& c = GetParam();
  Corridor scene;
  RaycastHit hit;
  bool found = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers);
  // Leaves before the direction is normalised below, which matters for the ZeroDirection row:
  // normalising a zero vector would give NaN.
  if (!c.expected) {
    EXPECT_FALSE(found);
    return;
  }
  // Fatal, because the collider is dereferenced next.
  ASSERT_TRUE(found);
  EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
  EXPECT_NEAR(hit.distance, c.distance, 2e-3);
  // Distances are in metres along the unit direction, whatever length was passed in: a direction
  // of (0, 0, 5) still gives 9.5 for the wall.
  Vec3 dir = glm::normalize(c.direction);
  EXPECT_NEAR(glm::distance(hit.point, c.origin + dir * c.distance), 0, 2e-3);
  // All the expected hits are head-on, so the surface normal must point straight back along the
  // ray.
  EXPECT_NEAR(glm::dot(hit.normal, dir), -1, 1e-3);
}

const float kInf = Physics::kInfinity;
// Rows differ in as little as possible from each other. For example, the 6 m ray skips the glass
// at 4.9 by mask and ends before the wall at 9.5, so it finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Physics, RaycastTable,
    ::testing::Values(
        CastCase{"TriggersCountByDefault",
                 {0, 0, 0},
                 {0, 0, 1},
                 kInf,
                 kDefault,
                 QTI::UseGlobal,
                 "Zone",
                 6.5f},
        CastCase{
            "TriggersIgnored", {0, 0, 0}, {0, 0, 1}, kInf, kDefault, QTI::Ignore, "Wall", 9.5f},
        CastCase{"IgnoreRaycastLayerWhenAsked",
                 {0, 0, 0},
                 {0, 0, 1},
                 kInf,
                 kAll,
                 QTI::Ignore,
                 "Glass",
                 4.9f},
        CastCase{
            "MaskSelectsOneLayer", {3, 0, 0}, {0, 0, 1}, kInf, 1 << 8, QTI::Collide, "Shelf", 2.9f},
        CastCase{
            "ShortRayMissesEverything", {0, 0, 0}, {0, 0, 1}, 6, kDefault, QTI::Ignore, nullptr, 0},
        CastCase{
            "AwayFromEverything", {0, 0, -20}, {0, 0, -1}, kInf, kAll, QTI::Collide, nullptr, 0},
        CastCase{"BodyCollider", {0, 0, 0}, {0, 0, -1}, kInf, kAll, QTI::Collide, "Crate", 2.5f},
        CastCase{"DirectionNeedNotBeUnit",
                 {0, 0, 0},
                 {0, 0, 5},
                 kInf,
                 kDefault,
                 QTI::Ignore,
                 "Wall",
                 9.5f},
        CastCase{"ZeroDirection", {0, 0, 0}, {0, 0, 0}, kInf, kAll, QTI::Collide, nullptr, 0}),
    [](const auto& row) { return std::string(row.param.name); });

class SphereCastTable : public ::testing::TestWithParam<CastCase> {};

// The distance is how far the sphere's centre travels until first touch, so it is the ray's
// distance less the radius.
TEST_P(SphereCastTable, FirstTouch) {
  const CastCase& c = GetParam();
  Corridor scene;
  RaycastHit hit;
  // `maxDistance` doubles as the radius in this table.
  bool found =
      Physics::SphereCast(c.origin, c.maxDistance, c.direction, hit, kInf, c.mask, c.triggers);
  if (!c.expected) {
    EXPECT_FALSE(found);
    return;
  }
  ASSERT_TRUE(found);
  EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
  EXPECT_NEAR(hit.distance, c.distance, 2e-3);
}

// Worked out from the ray distances: wall 9.5 - 0.5 = 9.0, glass 4.9 - 0.5 = 4.4, zone 6.5 - 0.5 =
// 6.0, shelf 2.9 - 0.3 = 2.6. A radius of 0 finds nothing; it does not turn into a raycast.
INSTANTIATE_TEST_SUITE_P(
    Physics, SphereCastTable,
    ::testing::Values(
        CastCase{"StartOverlapIsSkipped",
                 {0, 0, 0},
                 {0, 0, 1},
                 0.5f,
                 kDefault,
                 QTI::Ignore,
                 "Wall",
                 9.0f},
        CastCase{"AllLayers", {0, 0, 0}, {0, 0, 1}, 0.5f, kAll, QTI::Ignore, "Glass", 4.4f},
        CastCase{"Trigger", {0, 0, 0}, {0, 0, 1}, 0.5f, kDefault, QTI::UseGlobal, "Zone", 6.0f},
        CastCase{
            "MaskSelectsOneLayer", {3, 0, 0}, {0, 0, 1}, 0.3f, 1 << 8, QTI::Ignore, "Shelf", 2.6f},
        CastCase{"ZeroRadius", {0, 0, 0}, {0, 0, 1}, 0.0f, kAll, QTI::Collide, nullptr, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Keeps the order of the hits, which the callers check.
std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
  std::vector<std::string> out;
  for (auto& h : hits) out.push_back(h.collider->gameObject().name());
  return out;
}

TEST(PhysicsQueries, AllHitsComeNearestFirstAndSkipWhatTheRayStartsIn) {
  Corridor scene;
  auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, kInf, kAll, QTI::Collide);
  // ElementsAre compares order as well as content. The box around the origin is missing from the
  // list, and the shelf at x = 3 is out of the ray's line.
  EXPECT_THAT(Names(hits), ::testing::ElementsAre("Glass", "Zone", "Wall"));
  EXPECT_THAT(Names(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, kInf, kDefault, QTI::Ignore)),
              ::testing::ElementsAre("Wall"));
}

// Differs from the single SphereCast, which skips a shape it starts in; the list puts such a shape
// first.
TEST(PhysicsQueries, SphereCastAllReportsStartOverlapAtDistanceZero) {
  Corridor scene;
  auto hits = Physics::SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, kInf, kAll, QTI::Collide);
  ASSERT_THAT(Names(hits), ::testing::ElementsAre("Inside", "Glass", "Zone", "Wall"));
  EXPECT_EQ(hits[0].distance, 0);
  // A shape touched at the start has no surface the sphere ran into, so the normal is the cast
  // direction reversed.
  EXPECT_EQ(hits[0].normal, Vec3(0, 0, -1));
  EXPECT_NEAR(hits[3].distance, 9.0f, 2e-3);
}

TEST(PhysicsQueries, OverlapSphereHonoursTriggersAndMasks) {
  Corridor scene;
  using ::testing::ElementsAre;
  // The zone begins at 6.5: a sphere at 6.2 reaches 6.7 with radius 0.5 but just 6.4 with radius
  // 0.2.
  EXPECT_THAT(Physics::OverlapSphere({0, 0, 6.2f}, 0.5f, kAll, QTI::Collide).size(), 1u);
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 6.2f}, 0.5f, kAll, QTI::Ignore).empty());
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 6.2f}, 0.2f, kAll, QTI::Collide).empty());
  // Reaches 5.0, past the glass front at 4.9 and short of the zone.
  auto near = Physics::OverlapSphere({0, 0, 4.5f}, 0.5f, kAll, QTI::Collide);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(near[0]->gameObject().name(), "Glass");
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 4.5f}, 0.5f, kDefault, QTI::Collide).empty());
}

TEST(PhysicsQueries, MovedAndSwitchedOffCollidersAreSeenAtOnce) {
  Corridor scene;
  SceneObject* wall = scene.engine.Find("Wall");
  // The ray follows with no frame in between, so the query has to pick up the new transform by
  // itself. The new front face is at 20 - 0.5 = 19.5.
  wall->transform().SetPosition({0, 0, 20});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInf, kDefault, QTI::Ignore));
  EXPECT_NEAR(hit.distance, 19.5f, 2e-3);
  wall->SetActive(false);
  // With the wall gone nothing is left to hit: the mask drops the glass and the zone is ignored as
  // a trigger.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInf, kDefault, QTI::Ignore));
}

// A probe that starts inside a round shape passes through it; one that starts clear of it, even
// by a little, hits it, and an overlap test finds the shape only where it truly reaches. Capsules
// lie along each axis, alone on a body (a compound of one) and static.
TEST(PhysicsQueries, ProbesStartingInRoundShapesSkipThem) {
  PhysicsScene scene;
  // Places one capsule along the given axis (0 is X, 1 is Y), either on a kinematic body or as a
  // bare static collider, since the two may be built as different shapes.
  auto capsule = [&](const char* name, Vec3 at, int axis, bool body) {
    SceneObject& o = scene.engine.CreateObject(name);
    o.transform().SetPosition(at);
    auto& c = o.AddComponent<CapsuleCollider>();
    c.SetRadius(0.5f);
    c.SetHeight(3);  // end caps 1.5 from the centre
    c.SetDirection(axis);
    if (body) o.AddComponent<Rigidbody>().SetIsKinematic(true);
  };
  capsule("Upright", {0, 0, 0}, 1, true);
  capsule("Lying", {10, 0, 0}, 0, false);
  scene.Ball("Ball", {20, 0, 0}, 0.5f, true);
  struct Probe {
    const char* what;
    Vec3 origin;
    Vec3 direction;
    float radius;  // 0: a ray
    const char* expected;
  };
  // Pairs on both sides of a surface. The upright capsule's side is at x = 0.5: a sphere of radius
  // 0.2 at 0.6 reaches 0.4 and overlaps, so it is skipped, while at 0.8 it stops at 0.6, is 0.1
  // clear, and must hit.
  const Probe probes[] = {
      {"ray from the axis", {0, 1.2f, 0}, {0, -1, 0}, 0, nullptr},
      {"ray from inside an end cap", {0, -1.3f, 0}, {0, -1, 0}, 0, nullptr},
      {"ray from below the end cap", {0, -2.2f, 0}, {0, 1, 0}, 0, "Upright"},
      {"ray from beside the side", {1.2f, 0, 0}, {-1, 0, 0}, 0, "Upright"},
      {"sphere inside the lying one", {11.2f, 0.3f, 0}, {0, -1, 0}, 0.05f, nullptr},
      {"ray beside the lying one's cap", {12.2f, 0, 0}, {-1, 0, 0}, 0, "Lying"},
      {"ray across the lying one", {10.5f, 0, 1.2f}, {0, 0, -1}, 0, "Lying"},
      {"ray from inside the ball", {20.3f, 0, 0}, {1, 0, 0}, 0, nullptr},
      {"ray from outside the ball", {21.2f, 0, 0}, {-1, 0, 0}, 0, "Ball"},
      {"sphere overlapping the side", {0.6f, 0, 0}, {-1, 0, 0}, 0.2f, nullptr},
      {"sphere clear of the side", {1.4f, 0, 0}, {-1, 0, 0}, 0.2f, "Upright"},
      {"sphere overlapping the ball", {20.65f, 0, 0}, {-1, 0, 0}, 0.2f, nullptr},
      {"ray from just beside the side", {0.7f, 0, 0}, {-1, 0, 0}, 0, "Upright"},
      {"ray from just outside the ball", {20.6f, 0, 0}, {-1, 0, 0}, 0, "Ball"},
      {"sphere just clear of the side", {0.8f, 0, 0}, {-1, 0, 0}, 0.2f, "Upright"},
      {"sphere just clear of the ball", {20.8f, 0, 0}, {-1, 0, 0}, 0.2f, "Ball"},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.what);
    RaycastHit hit;
    // The reach of 3 is less than the 8 m gaps between the shapes, so a probe that skips its own
    // shape cannot strike a neighbour.
    const bool found = p.radius > 0
                           ? Physics::SphereCast(p.origin, p.radius, p.direction, hit, 3, kAll)
                           : Physics::Raycast(p.origin, p.direction, hit, 3, kAll);
    if (!p.expected) {
      // The message is evaluated when the check fails, which means there was a hit and the
      // collider is set.
      EXPECT_FALSE(found) << hit.collider->gameObject().name();
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.collider->gameObject().name(), p.expected);
  }
  EXPECT_TRUE(Physics::OverlapSphere({20.8f, 0, 0}, 0.2f, kAll).empty());   // 0.1 apart
  EXPECT_EQ(Physics::OverlapSphere({20.6f, 0, 0}, 0.2f, kAll).size(), 1u);  // 0.1 deep
  // The same two distances against the capsule's side: 0.1 apart finds nothing, 0.1 deep finds it.
  EXPECT_TRUE(Physics::OverlapSphere({0.8f, 0, 0}, 0.2f, kAll).empty());
  EXPECT_EQ(Physics::OverlapSphere({0.6f, 0, 0}, 0.2f, kAll).size(), 1u);
}

}  // namespace
}  // namespace sd::test
