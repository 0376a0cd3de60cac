/*
 * Hands the gameplay camera back and forth between the orbit rig and a glide toward `Target`.
 * Focus does the switch: it moves the rig to the player, stops or restarts the rig and the wall
 * protector, and hides or shows the controls. FixedUpdate then moves the camera, but only while
 * `focus` is set. Both FocusThis forms set the rates and the target before they call Focus.
 */
#include "game/player/camera_manager.h"

#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"
#include "platform/animation/animation.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sd::game {

Ref<CameraManager> CameraManager::Instance;

void CameraManager::Awake() {
  if (!Instance) Instance = this;
}

// Run this before any call that changes the rates: the values found here become the defaults that
// FocusThis restores. The camera's local position is stored for Focus(false) to put back.
void CameraManager::Init() {
  UI = UIManager::Instance;
  gameManager = GameManager::Instance;
  if (GamePlayCamera) GamePlayerCameraLocalPosition = GamePlayCamera->transform().localPosition();
  DefaultCameraMoveSpeed = MoveSpeed;
  DefaultCameraRotationSpeed = RotationSpeed;
}

// Each Missing value is one bit of `reported_`. After kNoCamera (2) and kNoRig (8) the mask is 10,
// and a second kNoRig finds its bit set and returns. Bits are not cleared, so a piece lost again
// later stays unreported.
void CameraManager::ReportOnce(Missing what, const char* message) {
  if (reported_ & what) return;
  reported_ |= what;
  Log::Error("CameraManager: '{}' {}", gameObject().path(), message);
}

void CameraManager::Focus(bool isFocus) {
  focus = isFocus;

  SceneObject* player = nullptr;
  if (gameManager && gameManager->Player) player = &gameManager->Player->gameObject();
  if (!MainCamera) {
    ReportOnce(kNoRig, "has no MainCamera (the orbit rig)");
  } else if (!player) {
    ReportOnce(kNoPlayer, "finds no player (GameManager.Player)");
  } else {
    // This happens on entering and on leaving focus. On leaving, it must come before the rig is
    // enabled, because OrbitCamera::OnEnable reads the root's rotation.
    const Transform& p = player->transform();
    MainCamera->transform().SetPositionAndRotation(p.position(), p.rotation());
  }

  if (isFocus) {
    if (MainCamera) MainCamera->SetEnabled(false);
    if (WallProtector)
      WallProtector->SetEnabled(false);
    else
      ReportOnce(kNoProtector, "has no WallProtector");
  } else {
    if (GamePlayCamera) {
      GamePlayCamera->transform().SetLocalPosition(GamePlayerCameraLocalPosition);
      GamePlayCamera->transform().SetRotation(math::kIdentity);
    }
    // The rig and the protector take the camera back; nothing else would start them again.
    if (MainCamera) MainCamera->SetEnabled(true);
    if (WallProtector) WallProtector->SetEnabled(true);
  }

  if (UI && UI->Controls) {
    // Both settings change together: a group that is merely transparent would still catch touches.
    UI->Controls->alpha = isFocus ? 0.0f : 1.0f;
    UI->Controls->blocksRaycasts = !isFocus;
  } else {
    ReportOnce(kNoControls, "finds no on-screen controls (UIManager.Controls)");
  }
}

void CameraManager::FocusThis(bool isFocus, const Ref<SceneObject>& target) {
  MoveSpeed = DefaultCameraMoveSpeed;
  RotationSpeed = DefaultCameraRotationSpeed;
  Target = target;
  Focus(isFocus);
}

void CameraManager::FocusThis(bool isFocus, const Ref<SceneObject>& target, float movespeed,
                              float rotationspeed) {
  // With `isFocus` false the two rates passed in are ignored.
  if (isFocus) {
    MoveSpeed = movespeed;
    RotationSpeed = rotationspeed;
  } else {
    MoveSpeed = DefaultCameraMoveSpeed;
    RotationSpeed = DefaultCameraRotationSpeed;
  }
  Target = target;
  Focus(isFocus);
}

void CameraManager::SetTarget(const Ref<SceneObject>& t) {
  Target = t;
}

void CameraManager::SetCameraRotationAndPosition(const Ref<SceneObject>& t) {
  if (!t) return;
  if (!MainCamera) {
    ReportOnce(kNoRig, "has no MainCamera (the orbit rig)");
    return;
  }
  MainCamera->transform().SetPositionAndRotation(t->transform().localPosition(),
                                                 t->transform().localRotation());
}

void CameraManager::FixedUpdate() {
  if (!focus) return;
  if (!Target) {
    ReportOnce(kNoTarget, "is in focus mode with no Target");
    return;
  }
  if (!GamePlayCamera) {
    ReportOnce(kNoCamera, "has no GamePlayCamera");
    return;
  }
  const float dt = Time::deltaTime();
  const Transform& target = Target->transform();
  Transform& cam = GamePlayCamera->transform();
  // FollowOffset is added along the world axes, so it does not turn with the target.
  const Vec3 goal = target.position() + target.forward() + FollowOffset;
  // Each step covers a share of the distance left: at MoveSpeed 7 and a step of 0.02 s that is
  // 0.14, so the glide slows as it arrives.
  cam.SetPosition(math::Lerp(cam.position(), goal, dt * MoveSpeed));
  const Vec3 look = target.position() + LookAtOffset - cam.position();
  // With the camera right at the look point there is no direction to turn to, so it keeps its
  // rotation.
  if (math::Magnitude(look) > 1e-6f)
    cam.SetRotation(math::Slerp(cam.rotation(), math::LookRotation(look), dt * RotationSpeed));
}

}  // namespace sd::game
