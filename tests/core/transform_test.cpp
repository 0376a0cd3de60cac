/*
 * Checks how local position, rotation and scale combine through a parent, and what hierarchy edits
 * do to world pose, sibling order and active state. Each test builds its own world and reads
 * results straight after the change, without stepping a frame.
 */
#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace sd::test {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, WorldPoseThroughParents) {
  World w;
  SceneObject& p = w.engine.CreateObject("P");
  SceneObject& c = w.engine.CreateObject("C", &p);
  p.transform().SetLocalPosition({10, 0, 0});
  p.transform().SetLocalRotation(math::Euler(0, 90, 0));
  p.transform().SetLocalScale({2, 2, 2});
  // Scaled by 2 this is (0, 0, 2), turned it is (2, 0, 0), and the parent's offset makes it (12,
  // 0, 0).
  c.transform().SetLocalPosition({0, 0, 1});
  // +Z turned 90 degrees about Y points to +X (left-handed, Y up).
  ExpectNear(c.transform().position(), {12, 0, 0});
  ExpectNear(c.transform().forward(), {1, 0, 0});
  c.transform().SetPosition({10, 4, 0});
  // World offset (0, 4, 0) is unchanged by a turn about Y and halved by the scale.
  ExpectNear(c.transform().localPosition(), {0, 2, 0});
  ExpectNear(p.transform().InverseTransformPoint(p.transform().TransformPoint({1, 2, 3})),
             {1, 2, 3});
}

TEST(Transform, SetParentKeepsOrReplacesWorldPose) {
  for (bool stays : {true, false}) {
    World w;
    SceneObject& a = w.engine.CreateObject("A");
    SceneObject& b = w.engine.CreateObject("B");
    a.transform().SetPosition({5, 0, 0});
    b.transform().SetPosition({1, 1, 1});
    b.transform().SetParent(&a.transform(), stays);
    // Without keeping the world pose, (1, 1, 1) becomes local to the parent at x = 5, giving x =
    // 6.
    ExpectNear(b.transform().position(), stays ? Vec3{1, 1, 1} : Vec3{6, 1, 1});
    EXPECT_EQ(b.parent(), &a);
    // The child must leave the scene's root list.
    EXPECT_EQ(w.engine.activeScene().rootCount(), 1u);
  }
}

TEST(Transform, SiblingOrder) {
  World w;
  SceneObject& p = w.engine.CreateObject("P");
  for (const char* n : {"a", "b", "c"}) w.engine.CreateObject(n, &p);
  p.transform().GetChild(2).SetAsFirstSibling();
  std::string order;
  for (size_t i = 0; i < p.childCount(); ++i) order += p.child(i).name();
  EXPECT_EQ(order, "cab");
  EXPECT_EQ(p.transform().Find("b")->GetSiblingIndex(), 2u);
  EXPECT_EQ(p.transform().Find("missing/x"), nullptr);
}

TEST(Transform, ReparentingUnderInactiveParentDisables) {
  World w;
  SceneObject& off = w.engine.CreateObject("Off");
  off.SetActive(false);
  SceneObject& o = w.engine.CreateObject("O");
  o.AddComponent<Recorder>("r");
  Journal().clear();
  o.transform().SetParent(&off.transform());
  EXPECT_FALSE(o.activeInHierarchy());
  // Only the inherited state changes; the object's own flag stays set.
  EXPECT_TRUE(o.activeSelf());
  EXPECT_EQ(Journal(), std::vector<std::string>{"r.OnDisable"});
}

}  // namespace
}  // namespace sd::test
