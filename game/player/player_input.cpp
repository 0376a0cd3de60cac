/*
 * Polls the input devices and drives PlayerMovement::Move once per physics step; Start resolves
 * camera and motor, Update keeps a jump press until the next step.
 */
#include "game/player/player_input.h"

#include "game/player/camera_manager.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace sd::game {

void PlayerInput::Start() {
  if (CameraManager::Instance && CameraManager::Instance->GamePlayCamera)
    m_Cam = CameraManager::Instance->GamePlayCamera;
  else
    m_Cam = Camera::main();
  m_Character = FindComponent<PlayerMovement>();
  if (!m_Character)
    Log::Error("PlayerInput: '{}' has no PlayerMovement to drive", gameObject().path());
}

void PlayerInput::Update() {
  if (!m_Jump) m_Jump = Input::GetButtonDown("Jump");
}

void PlayerInput::FixedUpdate() {
  if (!m_Character) return;
  if (!CanControl) {
    // A zero move still runs the motor, so ground contact, gravity and the animator stay current.
    m_Character->Move({0, 0, 0}, false, false);
    return;
  }
  const float h = Input::GetAxis("Horizontal");
  const float v = Input::GetAxis("Vertical");
  const bool crouch = Input::GetKey(KeyCode::C);
  if (m_Cam) {
    const Transform& cam = m_Cam->transform();
    const Vec3 forward = cam.forward();
    // Height is dropped, then the length restored, so a steep camera does not slow her.
    m_CamForward = math::Normalized(Vec3{forward.x, 0, forward.z});
    m_Move = v * m_CamForward + h * cam.right();
  } else {
    m_Move = v * math::kForward + h * math::kRight;
  }
  // Move caps the length at 1, so a walk stays at 0.5.
  m_Move *= Input::GetButton("Run") ? 1.0f : 0.5f;
  m_Character->Move(m_Move, crouch, m_Jump);
  m_Jump = false;
}

}  // namespace sd::game
