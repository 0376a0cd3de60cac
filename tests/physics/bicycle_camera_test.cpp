/*
 * Checks that a follow camera settles behind and above its target, and that it holds still once it
 * has no target or is disabled. Both tests move the bike and step frames.
 */
#include <gtest/gtest.h>

#include "tests/physics/physics_world.h"

namespace sd::test {
namespace {

struct Chase : PhysicsScene {
  SceneObject* bike;
  BicycleFollowCamera* cam;
  Chase() {
    bike = &engine.CreateObject("Bike");
    SceneObject& c = engine.CreateObject("Cam");
    cam = &c.AddComponent<BicycleFollowCamera>();
    cam->target = &bike->transform();
  }
  Vec3 camPos() const { return cam->transform().position(); }
};

TEST(BicycleFollowCamera, SettlesBehindTheTargetsHeadingLookingAtIt) {
  Chase c;
  c.bike->transform().SetPositionAndRotation({10, 0, 5}, math::Euler(0, 90, 0));
  // 300 frames are 6 s, time for the smoothed follow to settle.
  c.Step(300);
  // Heading +X: the camera sits `distance` back along -X and `height` up.
  EXPECT_NEAR(c.camPos().x, 10 - 3.5f, 0.05f);
  EXPECT_NEAR(c.camPos().z, 5, 0.05f);
  EXPECT_NEAR(c.camPos().y, 1.8f, 0.05f);
  // The aim point is 1 m above the bike; a dot product of 0.999 allows about 2.6 degrees of error.
  const Vec3 toLook = glm::normalize(Vec3{10, 1, 5} - c.camPos());
  EXPECT_GT(glm::dot(c.cam->transform().forward(), toLook), 0.999f);
}

TEST(BicycleFollowCamera, StaysPutWithoutATargetOrSwitchedOff) {
  for (bool clearTarget : {true, false}) {
    SCOPED_TRACE(clearTarget ? "target cleared" : "switched off");
    Chase c;
    c.Step(60);
    const Vec3 before = c.camPos();
    if (clearTarget)
      c.cam->target = nullptr;
    else
      c.cam->SetEnabled(false);
    // A camera still following would leave its place, so the exact comparison below would fail.
    c.bike->transform().SetPosition({30, 0, 30});
    c.Step(60);
    EXPECT_EQ(c.camPos(), before);
    EXPECT_TRUE(c.log.Errors().empty());
  }
}

}  // namespace
}  // namespace sd::test
