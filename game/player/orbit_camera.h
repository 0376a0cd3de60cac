#pragma once
// The orbiting follow camera of the gameplay scene, a hierarchy of three objects: the rig root
// follows the followed target and turns about the vertical axis, its child the pivot tilts, and
// the gameplay camera hangs under the pivot at a side, height and distance offset. The player
// turns it by dragging a finger over the right part of the screen (on the desktop: the middle
// or right mouse button held).
//
// TargetFollower finds and follows a target, PivotBasedRigCamera finds the camera and pivot
// under the rig, OrbitCamera turns and follows; only OrbitCamera goes on the rig root. The
// camera manager switches the rig off while it shows something and places it at the player.
// In the frame: the rotation in Update; following in the physics step, in LateUpdate or on
// ManualUpdate, as m_UpdateType says.

#include "platform/core/core.h"

namespace sd::game {

enum class UpdateType { FixedUpdate = 0, LateUpdate = 1, ManualUpdate = 2 };

class TargetFollower : public Component {
 public:
  Ref<SceneObject> m_Target;
  bool m_AutoTargetPlayer = true;
  UpdateType m_UpdateType = UpdateType::FixedUpdate;

  const Ref<SceneObject>& Target() const { return m_Target; }
  void Target(const Ref<SceneObject>& t) { SetTarget(t); }

  virtual void SetTarget(const Ref<SceneObject>& newTransform);
  void FindAndTargetPlayer();
  // Follows now, when m_UpdateType is ManualUpdate.
  void ManualUpdate();

  void Start();
  void FixedUpdate();
  void LateUpdate();

 protected:
  virtual void FirstRun();
  virtual void FollowTarget(float deltaTime) = 0;

 private:
  void Step(UpdateType when);
};

class PivotBasedRigCamera : public TargetFollower {
 public:
  Ref<SceneObject> m_Cam;
  Ref<SceneObject> m_Pivot;

  void Awake() { Created(); }

 protected:
  virtual void Created();
};

class OrbitCamera : public PivotBasedRigCamera {
 public:
  float m_MoveSpeed = 1;
  float m_TurnSpeed = 1.5f;
  float m_TurnSmoothing = 0;
  float m_TiltMax = 75;
  float m_TiltMin = 45;
  bool m_LockCursor = false;
  bool m_VerticalAutoReturn = false;
  float m_LookAngle = 0;
  float m_TiltAngle = 0;
  Vec3 m_PivotEulers{0, 0, 0};
  Quat m_PivotTargetRot = math::kIdentity;
  Quat m_TransformTargetRot = math::kIdentity;
  float x = 0;
  float y = 0;
  bool Mobile = false;
  bool PlayerLock = false;
  float PlayerLockSpeed = 2;
  bool focus = false;
  Ref<SceneObject> focusTarget;
  float xRotationAnglePivot = 0;
  float xRotationAngleCam = 0;
  Quat PlayerOffset = math::kIdentity;
  float Distance = 4;
  float Height = 0;
  float Side = 0;

  void OnEnable();
  void OnDisable();
  void Update();

 protected:
  void Created() override;
  void FollowTarget(float deltaTime) override;

 private:
  void HandleRotationMovement();
  void ReadInput();
};

}  // namespace sd::game
