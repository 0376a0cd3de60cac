#pragma once
// The heading of a rotation: the rotation with its x and z components dropped, brought back to
// unit length. The orbit rig turns the player with it and the bicycle rights itself with it.

#include "platform/core/core.h"

namespace sd::game {

// False when the rotation has no heading to speak of (it is turned half over, as a bicycle
// lying upside down is): the caller then leaves the pose alone for this step.
inline bool YawPart(Quat q, Quat& out) {
  const float len = std::sqrt(q.w * q.w + q.y * q.y);
  if (!(len > 1e-4f)) return false;
  out = Quat(q.w / len, 0, q.y / len, 0);
  return true;
}

}  // namespace sd::game
