// The chase camera of vehicles.

#include "platform/physics/physics.h"

namespace sd {

void BicycleFollowCamera::LateUpdate() {
  if (!target) return;
  const float dt = Time::deltaTime();
  Transform& self = transform();
  const Vec3 goal = target->position();
  // Damping times dt is the share of the yaw gap closed this frame: 3 at 0.02 s closes 6%.
  const float yaw =
      math::LerpAngle(self.eulerAngles().y, target->eulerAngles().y, rotationDamping * dt);
  const float y = math::Lerp(self.position().y, goal.y + height, heightDamping * dt);
  Vec3 p = goal - math::Euler(0, yaw, 0) * math::kForward * distance;
  p.y = y;
  self.SetPosition(p);
  const Vec3 look = goal + math::kUp * lookAtHeight - p;
  // A look vector of almost no length has no direction, so the old rotation stays.
  if (math::Magnitude(look) > 1e-6f) self.SetRotation(math::LookRotation(look));
}

}  // namespace sd
