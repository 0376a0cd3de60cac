#pragma once
// Maths conventions of the engine, over glm: left-handed, Y up, +Z forward, +X right.
// Euler angles are degrees applied Z, then X, then Y. Quaternions rotate vectors as usual
// (q * v), so a positive turn about Y takes +Z toward +X.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sd {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// A half-line: cameras make them from screen points, physics casts them.
struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};
inline const Quat kIdentity{1, 0, 0, 0};

Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) {
  return Euler(Vec3{x, y, z});
}
// Euler angles in [0, 360) such that Euler(ToEuler(q)) == q.
Vec3 ToEuler(Quat q);
Quat AngleAxis(float degrees, Vec3 axis);
// Rotation whose +Z is `forward` and whose +Y is as close to `up` as possible.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);
Quat Slerp(Quat a, Quat b, float t);  // t clamped to 0..1
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
float Angle(Quat a, Quat b);      // degrees
float Angle(Vec3 from, Vec3 to);  // degrees, 0..180
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
int Clamp(int v, int lo, int hi);
float Lerp(float a, float b, float t);  // t clamped
Vec3 Lerp(Vec3 a, Vec3 b, float t);     // t clamped
Color Lerp(Color a, Color b, float t);  // t clamped
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
float DeltaAngle(float current, float target);  // shortest difference, -180..180
float LerpAngle(float a, float b, float t);
float MoveTowardsAngle(float current, float target, float maxDelta);
float Repeat(float t, float length);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = 1e30f);
// Relative 1e-6 with an absolute floor of 8 x the smallest positive float.
bool Approximately(float a, float b);
float Magnitude(Vec3 v);
Vec3 Normalized(Vec3 v);  // zero for a tiny vector
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
Vec3 ClampMagnitude(Vec3 v, float maxLength);

}  // namespace math
}  // namespace sd
