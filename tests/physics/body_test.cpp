/*
 * Checks how rigid bodies and colliders behave over time: gravity, moves made through the
 * transform, frozen axes, repeatable results, bad input and mesh colliders. Each test builds a
 * small PhysicsScene, steps it in 0.02 s frames and compares positions, velocities or the captured
 * log. Constraints and bad input are tables, with one scene per row. The mesh provider is static
 * state shared by all tests, so the test that sets it also clears it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "tests/physics/physics_world.h"

namespace sd::test {
namespace {

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(Bodies, FallUnderGravityOnlyWhenTheyUseIt) {
  PhysicsScene s;
  SceneObject& falling = s.Ball("Falling", {0, 10, 0}, 0.5f);
  SceneObject& floating = s.Ball("Floating", {5, 10, 0}, 0.5f);
  floating.FindComponent<Rigidbody>()->SetUseGravity(false);
  s.Step(51);  // frame 0 has no step: one second of steps
  // Free fall for 1 s covers 4.905 m. Adding up velocity over 50 steps can give about 5.00 m
  // instead, which the tolerance of 0.15 leaves room for.
  EXPECT_NEAR(falling.transform().position().y, 10 - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(falling.FindComponent<Rigidbody>()->velocity().y, -9.81f, 0.05f);
  // Exact, because with gravity off nothing acts on this body.
  EXPECT_EQ(floating.transform().position().y, 10);
  EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
}

TEST(Bodies, TransformMovedByCodeMovesTheBody) {
  PhysicsScene s;
  s.Box("Floor", {0, -0.5f, 0}, {50, 1, 50});
  SceneObject& ball = s.Ball("Ball", {0, 0.5f, 0}, 0.5f);
  s.Step(20);
  // Written to the transform alone, with no call on the body. Were the body's own pose to win, the
  // ball would return to x = 0 within these frames.
  ball.transform().SetPosition({10, 0.5f, 3});
  s.Step(5);
  EXPECT_NEAR(glm::distance(ball.transform().position(), Vec3(10, 0.5f, 3)), 0, 0.02f);
  // And a static collider moved by code is hit where it now is.
  SceneObject& post = s.Box("Post", {0, 0, 0}, {1, 1, 1});
  // The post is created at the origin and then moved into the ball's way, so a collider left at
  // its first position would let the ball pass.
  post.transform().SetPosition({10, 0.5f, 5});
  ball.FindComponent<Rigidbody>()->SetVelocity({0, 0, 4});
  s.Step(50);
  // At 4 m/s for about a second the ball would get from z = 3 to near 7. The post's face is at
  // 4.5, which stops a ball of radius 0.5 with its centre near 4.
  EXPECT_LT(ball.transform().position().z, 4.6f);
}

struct ConstraintCase {
  const char* name;
  // gtest finds this by argument-dependent lookup and prints the row's name instead of its raw
  // bytes.
  friend void PrintTo(const ConstraintCase& c, std::ostream* os) { *os << c.name; }
  RigidbodyConstraints constraints;
  // What the row expects: whether the block shifts along X, shifts along Y, and rotates.
  bool movesX, movesY, turns;
};

class Constraints : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(Constraints, FreezeTheirAxes) {
  const ConstraintCase& c = GetParam();
  PhysicsScene s;
  SceneObject& o = s.engine.CreateObject("Block");
  o.AddComponent<BoxCollider>();
  auto& rb = o.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  rb.SetConstraints(c.constraints);
  // Uses up frame 0, which has no physics step, so the ten frames after the pushes are ten steps.
  s.Step();
  rb.AddForce({5, 5, 0}, ForceMode::VelocityChange);
  rb.AddTorque({0, 3, 3}, ForceMode::VelocityChange);
  s.Step(10);
  Vec3 p = o.transform().position();
  // A frozen axis must stay at exactly 0, while a free one covers about 5 m/s x 0.2 s = 1 m.
  // Gravity is off, so Y moves by the push alone.
  EXPECT_EQ(p.x != 0, c.movesX);
  EXPECT_EQ(p.y != 0, c.movesY);
  EXPECT_EQ(math::Angle(o.transform().rotation(), math::kIdentity) > 0.01f, c.turns);
}

using RC = RigidbodyConstraints;
// YAndRotation combines two flags and leaves X as the one free direction of the push.
INSTANTIATE_TEST_SUITE_P(
    Physics, Constraints,
    ::testing::Values(ConstraintCase{"None", RC::None, true, true, true},
                      ConstraintCase{"PositionX", RC::FreezePositionX, false, true, true},
                      ConstraintCase{"Rotation", RC::FreezeRotation, true, true, false},
                      ConstraintCase{"YAndRotation", RC::FreezePositionY | RC::FreezeRotation, true,
                                     false, false},
                      ConstraintCase{"All", RC::FreezeAll, false, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// Boxes and balls dropped on a tilted plank, sliding and tumbling into each other.
std::vector<float> RunSlide() {
  PhysicsScene s;
  s.Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& ramp = s.Box("Ramp", {0, 2, 0}, {4, 0.2f, 8});
  ramp.transform().SetEulerAngles({20, 0, 0});
  std::vector<SceneObject*> bodies;
  // Position, yaw and mass differ for every pair, so the bodies meet at uneven angles and any
  // difference in contact order would show in the result.
  for (int i = 0; i < 6; ++i) {
    SceneObject& b = s.engine.CreateObject("Box");
    b.transform().SetPosition({-1.2f + 0.5f * float(i), 4.0f + 0.7f * float(i), 1.5f});
    b.transform().SetEulerAngles({0, 15.0f * float(i), 5});
    b.AddComponent<BoxCollider>().SetSize({0.5f, 0.4f, 0.6f});
    b.AddComponent<Rigidbody>().SetMass(1 + float(i));
    bodies.push_back(&b);
    bodies.push_back(&s.Ball("Ball", {1.0f - 0.3f * float(i), 5 + 0.5f * float(i), 2}, 0.2f));
  }
  s.Step(200);
  std::vector<float> out;
  for (SceneObject* b : bodies) {
    Vec3 p = b->transform().position();
    Quat q = b->transform().rotation();
    // Seven floats per body, boxes and balls in turn, so index 1 is the height of the first box.
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

// Both runs build their own world from nothing, so no state carries over from one to the other.
TEST(Bodies, SameSceneGivesTheSamePositionsToTheLastBit) {
  std::vector<float> a = RunSlide(), b = RunSlide();
  // Fatal, because the byte comparison reads the length of the first list from both.
  ASSERT_EQ(a.size(), b.size());
  // Compares bits, not values: 0 and -0 would count as different here, though == calls them equal.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // They did slide off the ramp rather than stay where they were dropped.
  EXPECT_LT(a[1], 1.0f);
}

struct BadCase {
  const char* name;
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
  // Adds the faulty component or value to the victim, which is otherwise a bare object at y = 2.
  std::function<void(PhysicsScene&, SceneObject&)> spoil;
  const char* error;  // a fragment of the logged error
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

// Each row puts one faulty object beside a healthy ball. The fault must be logged, and the ball
// and later queries must work as if it were not there.
TEST_P(BadInput, IsLoggedAndDoesNotPoisonTheWorld) {
  const BadCase& c = GetParam();
  PhysicsScene s;
  s.Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  SceneObject& bystander = s.Ball("Bystander", {5, 3, 0}, 0.5f);
  SceneObject& victim = s.engine.CreateObject("Victim");
  victim.transform().SetPosition({0, 2, 0});
  c.spoil(s, victim);
  s.Step(100);
  EXPECT_TRUE(s.log.ContainsSubstring(c.error)) << ::testing::PrintToString(s.log.Texts());
  // The ball drops 2.5 m, which takes about 0.7 s of the 2 s run, and then rests at its radius of
  // 0.5.
  EXPECT_NEAR(bystander.transform().position().y, 0.5f, 0.02f);
  // In the NaNPosition row the test itself wrote NaN to the transform, so that row is exempt.
  EXPECT_TRUE(Finite(victim.transform().position()) || std::string(c.name) == "NaNPosition");
  RaycastHit hit;
  // Aimed down at the bystander: one bad body must not spoil the results of queries elsewhere in
  // the world.
  EXPECT_TRUE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, hit));
  EXPECT_TRUE(Finite(hit.point));
}

INSTANTIATE_TEST_SUITE_P(
    Physics, BadInput,
    ::testing::Values(BadCase{"ZeroBoxSize",
                              [](PhysicsScene&, SceneObject& o) {
                                o.AddComponent<BoxCollider>().SetSize({0, 1, 1});
                                o.AddComponent<Rigidbody>();
                              },
                              "box size of 0"},
                      BadCase{"NegativeRadius",
                              [](PhysicsScene&, SceneObject& o) {
                                o.AddComponent<SphereCollider>().SetRadius(-1);
                                o.AddComponent<Rigidbody>();
                              },
                              "sphere radius of -1"},
                      BadCase{"NegativeCapsuleHeight",
                              [](PhysicsScene&, SceneObject& o) {
                                // No Rigidbody here, so a static collider's shape has to be
                                // checked too.
                                o.AddComponent<CapsuleCollider>().SetHeight(-2);
                              },
                              "capsule height of -2"},
                      BadCase{"MeshWithoutMesh",
                              [](PhysicsScene&, SceneObject& o) { o.AddComponent<MeshCollider>(); },
                              "has no mesh"},
                      BadCase{"NaNPosition",
                              [](PhysicsScene&, SceneObject& o) {
                                o.AddComponent<SphereCollider>();
                                o.AddComponent<Rigidbody>();
                                // Set after the components are added, so the bad value arrives as
                                // a move of an existing body.
                                o.transform().SetPosition({NAN, 0, 0});
                              },
                              "invalid position"},
                      BadCase{"NaNVelocity",
                              [](PhysicsScene&, SceneObject& o) {
                                o.AddComponent<SphereCollider>();
                                o.AddComponent<Rigidbody>().SetVelocity({0, NAN, 0});
                              },
                              "invalid velocity"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Colliders, MeshColliderTakesItsTrianglesFromTheProvider) {
  // Returning false means this object has no mesh; true means the vertices and indices were filled
  // in.
  MeshCollider::SetMeshProvider([](const SceneObject& o, CollisionMesh& m) {
    if (o.name() != "Ground") return false;
    m.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Two triangles of a 10 x 10 m quad at y = 0. Both are wound so that the cross product of
    // their edges points up, towards the falling ball.
    m.indices = {0, 2, 1, 0, 3, 2};
    return true;
  });
  PhysicsScene s;
  s.engine.CreateObject("Ground").AddComponent<MeshCollider>();
  SceneObject& ball = s.Ball("Ball", {0, 2, 0}, 0.5f);
  s.Step(100);
  // Cleared before the checks, since a failing ASSERT returns at once and would leave the provider
  // set for later tests.
  MeshCollider::SetMeshProvider(nullptr);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f);
  RaycastHit hit;
  // x = z = 3 lies on the diagonal the two triangles share, so the ray also checks that there is
  // no gap along the seam.
  ASSERT_TRUE(Physics::Raycast({3, 5, 3}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.distance, 5, 1e-3);
  EXPECT_FALSE(s.log.ContainsSubstring("has no mesh"));
}

}  // namespace
}  // namespace sd::test
