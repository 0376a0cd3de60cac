/*
 * Turns one requested move per physics step into turning, jump and fall forces, capsule size and
 * animator parameters. Move runs the chain in a fixed order: ground contact first, because the
 * slope projection and the choice between grounded and airborne handling read it, and the animator
 * last, because it reports what the earlier steps decided. Walking speed is not set there:
 * OnAnimatorMove derives it from the distance the animation covered.
 */
#include "game/player/player_movement.h"

#include <cmath>

#include "platform/animation/animation.h"
#include "platform/physics/physics.h"

namespace sd::game {

namespace {

// The ground ray starts this far above the feet.
constexpr float kRayLift = 0.1f;
// A ray misses a hit exactly at its end, and a body at rest stands exactly at the end of a ray
// kRayLift long: the ray reaches a little further so that standing counts as grounded.
constexpr float kGroundMargin = 0.05f;

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void PlayerMovement::Start() {
  if (!ready_) FirstRun();
}

// Runs once, from Start or from a Move that comes earlier. It must see the capsule at standing
// size, since the height and centre saved here are what standing up restores.
void PlayerMovement::FirstRun() {
  ready_ = true;
  m_Animator = FindComponent<Animator>();
  m_Rigidbody = FindComponent<Rigidbody>();
  m_Capsule = FindComponent<CapsuleCollider>();
  const std::string path = gameObject().path();
  if (!m_Animator) Log::Error("PlayerMovement: '{}' has no Animator; it cannot walk", path);
  if (!m_Rigidbody) Log::Error("PlayerMovement: '{}' has no Rigidbody; it cannot move", path);
  if (!m_Capsule) Log::Error("PlayerMovement: '{}' has no CapsuleCollider; it cannot crouch", path);
  if (m_Capsule) {
    m_CapsuleHeight = m_Capsule->height();
    m_CapsuleCenter = m_Capsule->center();
  }
  if (m_Rigidbody)
    m_Rigidbody->SetConstraints(m_Rigidbody->constraints() | RigidbodyConstraints::FreezeRotation);
  focusMode = false;
  m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

void PlayerMovement::Move(Vec3 move, bool crouch, bool jump) {
  if (!ready_) FirstRun();
  if (!Finite(move)) move = {0, 0, 0};
  if (math::Magnitude(move) > 1) move = math::Normalized(move);
  // Extra is added after the length cap, so it can push the move beyond 1. In her own space z is
  // ahead and x is to the side.
  move = transform().InverseTransformDirection(move + Extra);
  CheckGroundStatus();
  const Vec3 p = math::ProjectOnPlane(move, m_GroundNormal);
  m_ForwardAmount = p.z;
  // A sideways move (1, 0, 0) gives atan2(1, 0), a quarter turn. Straight back, (0, 0, -1), gives
  // a half turn, but in focus mode atan(0) = 0, so she backs up without turning round.
  m_TurnAmount = (p.z < -0.1f && focusMode) ? std::atan(p.x) : std::atan2(p.x, p.z);

  const float turnSpeed = math::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, m_ForwardAmount);
  transform().Rotate(Vec3{0, m_TurnAmount * turnSpeed * Time::deltaTime(), 0});

  if (m_IsGrounded)
    HandleGroundedMovement(crouch, jump);
  else
    HandleAirborneMovement();
  ScaleCapsuleForCrouching(crouch);
  PreventStandingInLowHeadroom();
  UpdateAnimator(p);
}

void PlayerMovement::CheckGroundStatus() {
  RaycastHit hit;
  // With the default distance of 0.1 the ray is 0.15 long and ends 0.05 below the feet.
  const Vec3 origin = transform().position() + math::kUp * kRayLift;
  // Trigger volumes are not ground: a jump over one would land in mid-air.
  if (Physics::Raycast(origin, -math::kUp, hit, m_GroundCheckDistance + kGroundMargin,
                       Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
    m_GroundNormal = hit.normal;
    m_IsGrounded = true;
  } else {
    m_GroundNormal = math::kUp;
    m_IsGrounded = false;
  }
  if (m_Animator) m_Animator->applyRootMotion = m_IsGrounded;
}

void PlayerMovement::HandleGroundedMovement(bool crouch, bool jump) {
  if (!jump || crouch || !m_Animator || !m_Rigidbody) return;
  // Only from her feet: standing, walking or running. A chore, an action, a crouch or a
  // gesture keeps her where she is.
  const AnimatorStateInfo state = m_Animator->GetCurrentAnimatorStateInfo(0);
  if (!state.IsName("Grounded") && !state.IsName("GroundedWalk") && !state.IsName("GroundedRun"))
    return;
  const Vec3 v = m_Rigidbody->velocity();
  m_Rigidbody->SetVelocity({v.x, m_JumpPower, v.z});
  // Cleared at once, so the crouch and animator steps of this same Move already treat her as
  // airborne.
  m_IsGrounded = false;
  m_Animator->applyRootMotion = false;
  m_GroundCheckDistance = 0.1f;
}

void PlayerMovement::HandleAirborneMovement() {
  if (!m_Rigidbody) return;
  // An acceleration, so the extra gravity is the same whatever the body weighs.
  const Vec3 g = Physics::gravity();
  m_Rigidbody->AddForce(g * m_GravityMultiplier - g, ForceMode::Acceleration);
  // While she rises the ray is 0.01 + 0.05 = 0.06 long and ends 0.04 above her feet, so the ground
  // she just left cannot catch her. Falling restores the full reach for the landing.
  m_GroundCheckDistance = m_Rigidbody->velocity().y < 0 ? m_OrigGroundCheckDistance : 0.01f;
}

bool PlayerMovement::HeadroomBlocked() const {
  if (!m_Capsule || !m_Rigidbody) return false;
  const float r = m_Capsule->radius() * k_Half;
  const Vec3 origin = m_Rigidbody->position() + math::kUp * r;
  RaycastHit hit;
  // The cast uses the saved standing height, not the present one, so a crouching capsule still
  // asks whether she could stand.
  return Physics::SphereCast(origin, r, math::kUp, hit, m_CapsuleHeight - r, Physics::kAllLayers,
                             QueryTriggerInteraction::Ignore);
}

void PlayerMovement::ScaleCapsuleForCrouching(bool crouch) {
  if (!m_Capsule) return;
  if (m_IsGrounded && crouch) {
    // Halving happens once per crouch; repeated each step, a height of 1.6 would go to 0.8, then
    // 0.4.
    if (m_Crouching) return;
    m_Capsule->SetHeight(m_Capsule->height() * k_Half);
    m_Capsule->SetCenter(m_Capsule->center() * k_Half);
    m_Crouching = true;
    return;
  }
  if (HeadroomBlocked()) {
    m_Crouching = true;
    return;
  }
  m_Capsule->SetHeight(m_CapsuleHeight);
  m_Capsule->SetCenter(m_CapsuleCenter);
  m_Crouching = false;
}

void PlayerMovement::PreventStandingInLowHeadroom() {
  if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void PlayerMovement::UpdateAnimator(Vec3 move) {
  if (!m_Animator) return;
  const float dt = Time::deltaTime();
  Animator& a = *m_Animator;
  a.SetFloat("Forward", m_ForwardAmount, 0.1f, dt);
  a.SetFloat("Turn", m_TurnAmount, 0.1f, dt);
  a.SetBool("Crouch", m_Crouching);
  a.SetBool("OnGround", m_IsGrounded);
  if (!m_IsGrounded && m_Rigidbody) a.SetFloat("Jump", m_Rigidbody->velocity().y);

  float cycle = a.GetCurrentAnimatorStateInfo(0).normalizedTime + m_RunCycleLegOffset;
  // Keeps the fraction of the loop: 3.9 + 0.2 = 4.1 becomes 0.1, the first half, so the leg value
  // is positive.
  cycle -= std::floor(cycle);
  const float leg = (cycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
  // Written only on the ground, so the leg she took off from holds through the jump.
  if (m_IsGrounded) a.SetFloat("JumpLeg", leg);

  if (useAnimatorspeed)
    a.speed =
        (m_IsGrounded && math::Magnitude(move) > 0 && !overideSpeed) ? m_AnimSpeedMultiplier : 1.0f;
}

void PlayerMovement::OnAnimatorMove() {
  const float dt = Time::deltaTime();
  if (!m_IsGrounded || !(dt > 0) || !m_Animator || !m_Rigidbody) return;
  // Distance over time: 0.03 covered in 0.02 s gives 1.5 per second. The vertical speed stays the
  // body's own, so gravity is not overwritten, and a zero time step has already returned above.
  const Vec3 v = m_Animator->deltaPosition() * m_MoveSpeedMultiplier / dt;
  m_Rigidbody->SetVelocity({v.x, m_Rigidbody->velocity().y, v.z});
}

}  // namespace sd::game
