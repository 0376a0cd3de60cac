#pragma once
// The teacher's motor, driven by PlayerInput on the same object: it turns a move into
// turning, animator parameters and a body velocity taken from the animation's own root motion,
// and handles jumping, falling, crouching and ground contact. The object also carries the
// physics body, the capsule and the animator.
// In the frame: Move once per physics step (from PlayerInput.FixedUpdate); the root motion
// arrives in OnAnimatorMove after the animators ran.

#include "platform/core/core.h"

namespace sd {
class Rigidbody;
class Animator;
class CapsuleCollider;
}  // namespace sd

namespace sd::game {

class PlayerMovement final : public Component {
 public:
  static constexpr float k_Half = 0.5f;

  float m_MovingTurnSpeed = 360;
  float m_StationaryTurnSpeed = 180;
  float m_JumpPower = 12;
  float m_GravityMultiplier = 2;
  float m_RunCycleLegOffset = 0.2f;
  float m_MoveSpeedMultiplier = 1;
  bool useAnimatorspeed = false;
  float m_AnimSpeedMultiplier = 1;
  float m_GroundCheckDistance = 0.1f;

  Ref<Rigidbody> m_Rigidbody;
  Ref<Animator> m_Animator;
  Ref<CapsuleCollider> m_Capsule;
  bool m_IsGrounded = false;
  float m_OrigGroundCheckDistance = 0.1f;
  float m_TurnAmount = 0;
  float m_ForwardAmount = 0;
  Vec3 m_GroundNormal{0, 1, 0};
  float m_CapsuleHeight = 0;
  Vec3 m_CapsuleCenter{0, 0, 0};
  bool m_Crouching = false;
  bool focusMode = false;
  Vec3 Extra{0, 0, 0};
  bool overideSpeed = false;

  bool FocusMode() const { return focusMode; }
  void FocusMode(bool on) { focusMode = on; }
  bool OverideSpeed() const { return overideSpeed; }
  void OverideSpeed(bool on) { overideSpeed = on; }

  // One motor step; `move` is in world space.
  void Move(Vec3 move, bool crouch, bool jump);

  void Start();
  void OnAnimatorMove();

 private:
  void FirstRun();
  void CheckGroundStatus();
  void HandleGroundedMovement(bool crouch, bool jump);
  void HandleAirborneMovement();
  void ScaleCapsuleForCrouching(bool crouch);
  void PreventStandingInLowHeadroom();
  bool HeadroomBlocked() const;
  void UpdateAnimator(Vec3 move);
  bool ready_ = false;
};

}  // namespace sd::game
