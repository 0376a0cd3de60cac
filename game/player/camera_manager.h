#pragma once
// CameraManager: switches the gameplay camera between the orbit rig and focus mode. In focus
// mode the rig and the wall protector stop, the on-screen controls fade out and stop taking
// touches, and the camera glides to a point one metre in front of `Target` and turns to look
// at it; leaving focus puts the camera back in the rig and starts the rig again. Dialogues, tap
// tasks, delayed scene events and the customisation screen call it; the game manager's
// start-up calls Init first of all managers. The glide runs in the physics step.

#include "game/player/camera_wall_protector.h"
#include "game/player/orbit_camera.h"
#include "platform/core/core.h"

namespace sd {
class Camera;
}

namespace sd::game {

class UIManager;
class GameManager;

class CameraManager final : public Component {
 public:
  static Ref<CameraManager> Instance;

  Ref<SceneObject> Target;
  Vec3 FollowOffset{0, 0, 0};
  Vec3 LookAtOffset{0, 0, 0};
  float MoveSpeed = 7;
  float RotationSpeed = 15;
  Ref<OrbitCamera> MainCamera;
  Ref<CameraWallProtector> WallProtector;
  Ref<Camera> GamePlayCamera;
  bool focus = false;
  Ref<UIManager> UI;
  Ref<GameManager> gameManager;
  Vec3 GamePlayerCameraLocalPosition{0, 0, 0};
  float DefaultCameraMoveSpeed = 7;
  float DefaultCameraRotationSpeed = 15;

  void Init();
  void Focus(bool isFocus);
  // Restores the glide rates the scene configured, sets Target, then Focus(focus).
  void FocusThis(bool focus, const Ref<SceneObject>& target);
  // With focus on, glides at the given rates; with focus off, restores the configured ones.
  void FocusThis(bool focus, const Ref<SceneObject>& target, float movespeed, float rotationspeed);
  void SetTarget(const Ref<SceneObject>& t);
  // Places the orbit rig at t's local position and rotation, taken as world values.
  void SetCameraRotationAndPosition(const Ref<SceneObject>& t);

  void Awake();
  void FixedUpdate();

 private:
  // Each missing piece is reported once, not every physics step.
  enum Missing : unsigned {
    kNoTarget = 1,
    kNoCamera = 2,
    kNoPlayer = 4,
    kNoRig = 8,
    kNoProtector = 16,
    kNoControls = 32
  };
  void ReportOnce(Missing what, const char* message);
  unsigned reported_ = 0;
};

}  // namespace sd::game
