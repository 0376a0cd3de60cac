/*
 * Checks rotation order, interpolation helpers and float comparison, with tolerances where
 * rounding is expected.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/math.h"

namespace sd::math {
namespace {

TEST(Math, EulerOrderIsZThenXThenY) {
  // Z first then X then Y: q = qy * qx * qz.
  const Quat q = Euler(30, 45, 60);
  const Quat expected = AngleAxis(45, kUp) * AngleAxis(30, kRight) * AngleAxis(60, kForward);
  EXPECT_NEAR(Angle(q, expected), 0, 1e-3);
  // The angles that come back may differ from those put in and still mean the same rotation, so
  // the rotations are compared.
  const Vec3 e = ToEuler(Euler(10, 200, 350));
  EXPECT_NEAR(Angle(Euler(e), Euler(10, 200, 350)), 0, 1e-2);
}

TEST(Math, LookRotationAndHelpers) {
  const Quat q = LookRotation({1, 0, 0});
  const Vec3 f = q * kForward;
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(Lerp(0, 10, 2), 10, 0);  // clamped
  EXPECT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_EQ(MoveTowards(9, 10, 3), 10);
  EXPECT_NEAR(DeltaAngle(350, 10), 20, 1e-5);
  // SmoothDamp keeps its velocity in v between calls. 200 steps of 1/60 s make about 3.3 s, eleven
  // times the smoothing time.
  float v = 0;
  float x = 0;
  for (int i = 0; i < 200; ++i) x = SmoothDamp(x, 1, v, 0.3f, 1.0f / 60);
  EXPECT_NEAR(x, 1, 1e-3);
}

TEST(Math, Approximately) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.0001f));
  EXPECT_TRUE(Approximately(0.0f, 4 * std::numeric_limits<float>::denorm_min()));
  EXPECT_FALSE(Approximately(0.0f, 1e-30f));
}

}  // namespace
}  // namespace sd::math
