/*
 * Counts down `untilNext_` while the body moves on the ground and plays the next clip when it runs
 * out.
 */
#include "game/player/footsteps.h"

#include "game/player/player_movement.h"
#include "platform/physics/physics.h"

namespace sd::game {

void Footsteps::Update() {
  const PlayerMovement* movement = Movement.get();
  const Rigidbody* body = movement ? movement->m_Rigidbody.get() : nullptr;
  if (!movement || !body || !Source || Steps.empty()) return;
  Vec3 v = body->velocity();
  v.y = 0;
  const float speed = glm::length(v);
  if (!movement->m_IsGrounded || speed < MinSpeed) {
    untilNext_ = 0;  // the first step comes as soon as she moves again
    return;
  }
  untilNext_ -= sd::Time::deltaTime();
  if (untilNext_ > 0) return;
  untilNext_ = speed >= RunSpeed ? RunStride : WalkStride;
  // The remainder wraps round the list: with three clips, `played` 4 picks index 1.
  Source->clip = Steps[size_t(played) % Steps.size()];
  Source->Play();
  ++played;
}

}  // namespace sd::game
