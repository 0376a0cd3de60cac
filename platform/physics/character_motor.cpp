// The character motor for non-player characters.

#include <cmath>

#include "platform/physics/physics.h"

namespace sd {

namespace {
// A function-local static is built on first use, so a factory can be installed even during static
// initialisation.
MotorAnimatorFactory& Factory() {
  static MotorAnimatorFactory factory;
  return factory;
}
constexpr float kHalf = 0.5f;
}  // namespace

void SetMotorAnimatorFactory(MotorAnimatorFactory factory) {
  Factory() = std::move(factory);
}

// Runs once, from Start or the first Move. Running it again while crouched would record the halved
// capsule as the standing one.
void CharacterMotor::Init() {
  started_ = true;
  body_ = FindComponent<Rigidbody>();
  capsule_ = FindComponent<CapsuleCollider>();
  if (capsule_) {
    capsuleHeight_ = capsule_->height();
    capsuleCenter_ = capsule_->center();
  }
  // Move turns the transform itself, so contacts must not spin the body; constraints already set
  // are kept.
  if (body_) body_->SetConstraints(body_->constraints() | RigidbodyConstraints::FreezeRotation);
  // Move overwrites m_GroundCheckDistance during a jump and needs this value to restore it.
  origGroundCheck_ = m_GroundCheckDistance;
  if (Factory()) animator_ = Factory()(gameObject());
}

void CharacterMotor::Start() {
  if (!started_) Init();
}

// The ray starts 0.1 above the object's position, so ground level with the feet is still hit. The
// added 0.1 makes its reach below the feet exactly m_GroundCheckDistance.
void CharacterMotor::CheckGround() {
  RaycastHit hit;
  Vec3 origin = transform().position() + math::kUp * 0.1f;
  if (Physics::Raycast(origin, -math::kUp, hit, 0.1f + m_GroundCheckDistance,
                       Physics::kDefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
    groundNormal_ = hit.normal;
    grounded_ = true;
  } else {
    groundNormal_ = math::kUp;
    grounded_ = false;
  }
  if (animator_) animator_->SetApplyRootMotion(grounded_);
}

// Sweeps a sphere of half the capsule's radius up from the feet, using the standing height saved
// by Init rather than the current, perhaps halved, one.
bool CharacterMotor::HeadroomBlocked() const {
  if (!capsule_) return false;
  float r = capsule_->radius() * kHalf;
  Vec3 origin = transform().position() + math::kUp * r;
  RaycastHit hit;
  return Physics::SphereCast(origin, r, math::kUp, hit, capsuleHeight_ - r, Physics::kAllLayers,
                             QueryTriggerInteraction::Ignore);
}

void CharacterMotor::Move(Vec3 move, bool crouch, bool jump) {
  if (!started_) Init();
  if (!std::isfinite(move.x) || !std::isfinite(move.y) || !std::isfinite(move.z)) {
    Log::Error("CharacterMotor: '{}' was given an invalid move", gameObject().path());
    move = {0, 0, 0};
  }
  const float dt = Time::deltaTime();
  if (glm::length(move) > 1) move = glm::normalize(move);
  Vec3 local = transform().InverseTransformDirection(move);
  CheckGround();
  local = math::ProjectOnPlane(local, groundNormal_);
  forward_ = local.z;
  // Angle to the wanted direction in radians: straight right gives about 1.57, and no input gives
  // 0, so the character doesn't turn.
  turn_ = std::atan2(local.x, local.z);
  float turnSpeed = math::Lerp(m_StationaryTurnSpeed, m_MovingTurnSpeed, forward_);
  transform().Rotate(Vec3{0, turn_ * turnSpeed * dt, 0});

  if (grounded_) {
    bool inJumpState =
        !animator_ || animator_->IsInState("Grounded") || animator_->IsInState("GroundedRun");
    if (jump && !crouch && inJumpState && body_) {
      Vec3 v = body_->velocity();
      body_->SetVelocity({v.x, m_JumpPower, v.z});
      // Clearing this also skips the ground speed step below, which would otherwise replace the
      // horizontal velocity in the jump frame.
      grounded_ = false;
      if (animator_) animator_->SetApplyRootMotion(false);
      m_GroundCheckDistance = 0.1f;
    }
  } else if (body_) {
    Vec3 g = Physics::gravity();
    // Adds only what exceeds normal gravity: a multiplier of 2 adds one more g.
    body_->AddForce(g * m_GravityMultiplier - g);
    // A very short ray while rising keeps the character from being grounded again just after
    // take-off; falling restores the full distance.
    m_GroundCheckDistance = body_->velocity().y < 0 ? origGroundCheck_ : 0.01f;
  }

  // Crouch shape, then headroom.
  if (capsule_) {
    if (grounded_ && crouch) {
      // Without this test each crouched call would halve the capsule again: 2, 1, 0.5.
      if (!crouching_) {
        capsule_->SetHeight(capsule_->height() * kHalf);
        capsule_->SetCenter(capsule_->center() * kHalf);
        crouching_ = true;
      }
    } else if (HeadroomBlocked()) {
      crouching_ = true;
    } else {
      // Standing up: the headroom was just found clear, so one cast per step is enough.
      capsule_->SetHeight(capsuleHeight_);
      capsule_->SetCenter(capsuleCenter_);
      crouching_ = false;
    }
  }

  if (animator_) {
    animator_->SetFloat("Forward", forward_, 0.1f, dt);
    animator_->SetFloat("Turn", turn_, 0.1f, dt);
    animator_->SetBool("Crouch", crouching_);
    animator_->SetBool("OnGround", grounded_);
    if (!grounded_ && body_) animator_->SetFloat("Jump", body_->velocity().y, 0, dt);
    float cycle = animator_->normalizedTime() + m_RunCycleLegOffset;
    // Keeps the fraction of the cycle: 3.6 becomes 0.6, the second half, so the leg value is
    // negative.
    cycle -= std::floor(cycle);
    float leg = (cycle < kHalf ? 1.0f : -1.0f) * forward_;
    if (grounded_) animator_->SetFloat("JumpLeg", leg, 0, dt);
  }

  // Ground speed: the animation's root motion when there is one, else the walking speed.
  if (grounded_ && body_ && dt > 0) {
    Vec3 delta{0, 0, 0};
    float animDt = 0;
    Vec3 horizontal;
    if (animator_ && animator_->TakeRootMotion(delta, animDt) && animDt > 0)
      horizontal = delta * m_MoveSpeedMultiplier / animDt;
    else
      horizontal =
          transform().forward() * (std::max(forward_, 0.0f) * m_WalkSpeed * m_MoveSpeedMultiplier);
    Vec3 v = body_->velocity();
    // The vertical speed is kept, so gravity and contacts still act on it.
    body_->SetVelocity({horizontal.x, v.y, horizontal.z});
  }
}

}  // namespace sd
