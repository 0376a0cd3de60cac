#include "game/player/orbit_camera.h"

#include <limits>

#include "game/player/yaw_part.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// Touch first on phones and tablets; the mouse elsewhere.
bool RunsOnPhone() {
  return Input::platform() == RuntimePlatform::Phone;
}

bool OverUi(const Touch& t) {
  const EventSystem* events = EventSystem::current();
  return events && events->IsPointerOverGameObject(t.fingerId);
}

// Touches left of this share of the screen belong to the walking joystick.
bool OnTurningSide(const Touch& t) {
  return t.position.x > float(Screen::width()) / 2.5f;
}

}  // namespace

// ---- TargetFollower ----

void TargetFollower::SetTarget(const Ref<SceneObject>& newTransform) {
  m_Target = newTransform;
}

void TargetFollower::FindAndTargetPlayer() {
  if (SceneObject* player = Engine::Current().FindWithTag("Player")) SetTarget(player);
}

void TargetFollower::Start() {
  FirstRun();
}

void TargetFollower::FirstRun() {
  if (m_AutoTargetPlayer) FindAndTargetPlayer();
}

void TargetFollower::Step(UpdateType when) {
  if (m_AutoTargetPlayer && (!m_Target || !m_Target->activeInHierarchy())) FindAndTargetPlayer();
  if (m_UpdateType == when) FollowTarget(Time::deltaTime());
}

void TargetFollower::FixedUpdate() {
  Step(UpdateType::FixedUpdate);
}

void TargetFollower::LateUpdate() {
  Step(UpdateType::LateUpdate);
}

void TargetFollower::ManualUpdate() {
  Step(UpdateType::ManualUpdate);
}

// ---- PivotBasedRigCamera ----

void PivotBasedRigCamera::Created() {
  Camera* cam = gameObject().FindComponentInChildren<Camera>(true);
  if (!cam || &cam->gameObject() == &gameObject()) {
    Log::Error("{}: '{}' has no camera among its children; it follows without turning a camera",
               typeName(), gameObject().path());
    m_Cam = nullptr;
    m_Pivot = nullptr;
    return;
  }
  m_Cam = &cam->gameObject();
  m_Pivot = m_Cam->parent();
}

// ---- OrbitCamera ----

void OrbitCamera::Created() {
  PivotBasedRigCamera::Created();
  // The platform has no pointer lock: m_LockCursor is kept for the scene's sake only.
}

void OrbitCamera::OnEnable() {
  // The pivot's own angles: after focus mode the root comes back turned to the player, and
  // its heading must not be counted twice into the pivot.
  if (m_Pivot) {
    m_PivotEulers = m_Pivot->transform().localEulerAngles();
    m_PivotTargetRot = m_Pivot->transform().localRotation();
  }
  m_TransformTargetRot = transform().localRotation();
  Mobile = RunsOnPhone();
}

void OrbitCamera::OnDisable() {
  // Whatever turned the rig when it stopped must not turn it when it starts again.
  x = y = 0;
}

void OrbitCamera::Update() {
  HandleRotationMovement();
}

void OrbitCamera::HandleRotationMovement() {
  if (Time::timeScale() < std::numeric_limits<float>::min()) {
    // Paused: a finger lifted now must not leave the rig turning on resume.
    x = y = 0;
    return;
  }
  const float dt = Time::deltaTime();
  Transform& root = transform();

  if (focus)
    m_LookAngle = root.localEulerAngles().y;
  else
    m_LookAngle += x * m_TurnSpeed;
  m_TransformTargetRot = math::Euler(xRotationAnglePivot, m_LookAngle, 0);

  if (m_Cam) {
    Transform& cam = m_Cam->transform();
    cam.SetLocalRotation(math::Slerp(cam.localRotation(), math::Euler(xRotationAngleCam, 0, 0),
                                     dt * m_MoveSpeed + 10));
  }

  SceneObject* followed = m_Target.get();
  if (focus && focusTarget) {
    const Vec3 toward = focusTarget->transform().position() - root.position();
    if (math::Magnitude(toward) > 1e-6f)
      root.SetRotation(
          math::Slerp(root.rotation(), math::LookRotation(toward), PlayerLockSpeed * dt));
    if (root.childCount() > 0)
      root.GetChild(0).SetLocalRotation(math::Euler(xRotationAnglePivot, 0, 0));
    Quat yaw;
    if (PlayerLock && followed && YawPart(root.rotation(), yaw))
      followed->transform().SetRotation(yaw);
    return;
  }
  Quat yaw;
  if (PlayerLock && followed && YawPart(root.rotation(), yaw)) {
    Transform& t = followed->transform();
    t.SetRotation(math::Slerp(t.rotation(), yaw * PlayerOffset, PlayerLockSpeed * dt));
  }

  ReadInput();

  if (m_VerticalAutoReturn)
    m_TiltAngle = y > 0 ? math::Lerp(0, -m_TiltMin, y) : math::Lerp(0, m_TiltMax, -y);
  else
    m_TiltAngle = math::Clamp(m_TiltAngle - y * m_TurnSpeed, -m_TiltMin, m_TiltMax);

  m_PivotTargetRot = math::Euler(m_TiltAngle, m_PivotEulers.y, m_PivotEulers.z);

  if (m_TurnSmoothing > 0) {
    const float t = m_TurnSmoothing * dt;
    if (m_Pivot)
      m_Pivot->transform().SetLocalRotation(
          math::Slerp(m_Pivot->transform().localRotation(), m_PivotTargetRot, t));
    root.SetLocalRotation(math::Slerp(root.localRotation(), m_TransformTargetRot, t));
  } else {
    if (m_Pivot) m_Pivot->transform().SetLocalRotation(m_PivotTargetRot);
    root.SetLocalRotation(m_TransformTargetRot);
  }
}

void OrbitCamera::ReadInput() {
  if (!Mobile) {
    // The middle button as designed; the right one too, as a desktop mouse offers it more
    // readily. Never the left one: it taps the HUD.
    if (Input::GetMouseButton(2) || Input::GetMouseButton(1)) {
      x = Input::GetAxis("Mouse X");
      y = Input::GetAxis("Mouse Y");
    } else {
      x = y = 0;
    }
    return;
  }
  // A finger resting on the turning side keeps the last turn rate; one that is lifted,
  // cancelled or gone (also over a button, or while the game was paused) stops it.
  bool fingerDown = false;
  const int n = Input::touchCount();
  for (int i = 0; i < n; ++i) {
    const Touch t = Input::GetTouch(i);
    if (OverUi(t)) continue;
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) {
      x = y = 0;
    } else if (OnTurningSide(t)) {
      fingerDown = true;
      if (t.phase == TouchPhase::Moved) {
        x = t.deltaPosition.x * 0.1f;
        y = t.deltaPosition.y * 0.1f;
      }
    }
  }
  if (!fingerDown) x = y = 0;
}

void OrbitCamera::FollowTarget(float deltaTime) {
  if (!m_Target) return;
  Transform& root = transform();
  root.SetPosition(
      math::Lerp(root.position(), m_Target->transform().position(), deltaTime * m_MoveSpeed));
  if (m_Cam) {
    Transform& cam = m_Cam->transform();
    cam.SetLocalPosition(
        math::Lerp(cam.localPosition(), Vec3{Side, -Height, -Distance}, m_MoveSpeed * deltaTime));
  }
}

}  // namespace sd::game
