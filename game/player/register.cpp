/*
 * Describes the player folder's components to the reflection registry, so that their members can
 * be reached by name. RegisterPlayerTypes is the one entry point: it enlists the camera manager
 * for start-up, then fills the registry through four helpers for the camera rig, the cameras, the
 * player and the bicycle. Each entry pairs a text name with a member pointer, or with a lambda
 * where a plain pointer will not do. The texts are independent of the C++ names: renaming a member
 * here does not change the name the registry knows it by.
 */
#include "game/flow/game_manager.h"
#include "game/flow/startup.h"
#include "game/flow/ui_manager.h"
#include "game/player/camera_manager.h"
#include "game/player/camera_wall_protector.h"
#include "game/player/control_hub.h"
#include "game/player/cycle_controller.h"
#include "game/player/footsteps.h"
#include "game/player/orbit_camera.h"
#include "game/player/player.h"
#include "game/player/player_input.h"
#include "game/player/player_movement.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace sd::game {

namespace {

// Goes down the inheritance chain from TargetFollower to OrbitCamera. Each class lists only what
// it adds and names its direct base for the rest, so a member moved between these classes must
// move between the entries too.
void RegisterRig(reflect::Registry& registry) {
  // Comes before TargetFollower, whose m_UpdateType has this type. A new enumerator needs its own
  // pair here, or it has no text name.
  registry.Enum<UpdateType>("UpdateType", {{"FixedUpdate", UpdateType::FixedUpdate},
                                           {"LateUpdate", UpdateType::LateUpdate},
                                           {"ManualUpdate", UpdateType::ManualUpdate}});

  // Target is an overloaded getter and setter, so a bare member pointer would be ambiguous and
  // lambdas pick the overload. Setting the property goes through SetTarget, which is virtual, so a
  // derived class's override runs; the pointer to m_Target names the bare member and bypasses that
  // call. The class itself is abstract, because FollowTarget has no body here.
  registry.Component<TargetFollower>("TargetFollower")
      .field("m_Target", &TargetFollower::m_Target)
      .field("m_AutoTargetPlayer", &TargetFollower::m_AutoTargetPlayer)
      .field("m_UpdateType", &TargetFollower::m_UpdateType)
      .property(
          "Target", [](const TargetFollower& f) { return f.Target(); },
          [](TargetFollower& f, const Ref<SceneObject>& t) { f.Target(t); })
      .operation("SetTarget", &TargetFollower::SetTarget)
      .operation("FindAndTargetPlayer", &TargetFollower::FindAndTargetPlayer)
      .operation("ManualUpdate", &TargetFollower::ManualUpdate);

  // Still abstract, like its base: it contributes the camera and pivot references to OrbitCamera's
  // entry.
  registry.Component<PivotBasedRigCamera>("PivotBasedRigCamera")
      .base<TargetFollower>()
      .state("m_Cam", &PivotBasedRigCamera::m_Cam)
      .state("m_Pivot", &PivotBasedRigCamera::m_Pivot);

  // The settings and the switches are fields, while the angles, target rotations and input values
  // that change as the rig turns are state. m_Target, m_UpdateType, m_Cam and m_Pivot are not
  // repeated, since they come through the base.
  registry.Component<OrbitCamera>("OrbitCamera")
      .base<PivotBasedRigCamera>()
      .field("m_MoveSpeed", &OrbitCamera::m_MoveSpeed)
      .field("m_TurnSpeed", &OrbitCamera::m_TurnSpeed)
      .field("m_TurnSmoothing", &OrbitCamera::m_TurnSmoothing)
      .field("m_TiltMax", &OrbitCamera::m_TiltMax)
      .field("m_TiltMin", &OrbitCamera::m_TiltMin)
      .field("m_LockCursor", &OrbitCamera::m_LockCursor)
      .field("m_VerticalAutoReturn", &OrbitCamera::m_VerticalAutoReturn)
      .state("m_LookAngle", &OrbitCamera::m_LookAngle)
      .state("m_TiltAngle", &OrbitCamera::m_TiltAngle)
      .state("m_PivotEulers", &OrbitCamera::m_PivotEulers)
      .state("m_PivotTargetRot", &OrbitCamera::m_PivotTargetRot)
      .state("m_TransformTargetRot", &OrbitCamera::m_TransformTargetRot)
      .state("x", &OrbitCamera::x)
      .state("y", &OrbitCamera::y)
      .state("Mobile", &OrbitCamera::Mobile)
      .field("PlayerLock", &OrbitCamera::PlayerLock)
      .field("PlayerLockSpeed", &OrbitCamera::PlayerLockSpeed)
      .field("focus", &OrbitCamera::focus)
      .field("focusTarget", &OrbitCamera::focusTarget)
      .field("xRotationAnglePivot", &OrbitCamera::xRotationAnglePivot)
      .field("xRotationAngleCam", &OrbitCamera::xRotationAngleCam)
      .field("PlayerOffset", &OrbitCamera::PlayerOffset)
      .field("Distance", &OrbitCamera::Distance)
      .field("Height", &OrbitCamera::Height)
      .field("Side", &OrbitCamera::Side);
}

// Covers the two components that act on the camera from outside the rig's class chain: the wall
// protector and the manager.
void RegisterCameras(reflect::Registry& registry) {
  using P = CameraWallProtector;
  registry.Component<P>("CameraWallProtector")
      .field("clipMoveTime", &P::clipMoveTime)
      .field("returnTime", &P::returnTime)
      .field("sphereCastRadius", &P::sphereCastRadius)
      .field("closestDistance", &P::closestDistance)
      .field("dontClipTag", &P::dontClipTag)
      .state("protecting", [](const P& p) { return p.protecting(); })
      .state("m_Cam", &P::m_Cam)
      .state("m_Pivot", &P::m_Pivot)
      .state("m_OriginalDist", &P::m_OriginalDist)
      .state("m_MoveVelocity", &P::m_MoveVelocity)
      .state("m_CurrentDist", &P::m_CurrentDist)
      .state("m_Ray",
             [](const P& p) {
               // The ray is flattened to two vectors, origin first and direction second; a reader
               // depends on that order.
               return std::vector<Vec3>{p.m_Ray.origin, p.m_Ray.direction};
             })
      .state("m_Hits", [](const P& p) {
        // Reduces each hit to its distance, in the order m_Hits holds them. The list is built anew
        // on each read, so changing it does not touch the component, and an empty m_Hits gives an
        // empty list.
        std::vector<float> distances;
        for (const RaycastHit& h : p.m_Hits) distances.push_back(h.distance);
        return distances;
      });

  using M = CameraManager;
  // Operations are given as bare member pointers, which compile only while the name has a single
  // overload. A second Focus or SetTarget would need a cast or a lambda here.
  registry.Component<M>("CameraManager")
      .field("Target", &M::Target)
      .field("FollowOffset", &M::FollowOffset)
      .field("LookAtOffset", &M::LookAtOffset)
      .field("MoveSpeed", &M::MoveSpeed)
      .field("RotationSpeed", &M::RotationSpeed)
      .field("MainCamera", &M::MainCamera)
      .field("WallProtector", &M::WallProtector)
      .field("GamePlayCamera", &M::GamePlayCamera)
      .state("focus", &M::focus)
      .state("UI", &M::UI)
      .state("gameManager", &M::gameManager)
      .state("GamePlayerCameraLocalPosition", &M::GamePlayerCameraLocalPosition)
      .state("DefaultCameraMoveSpeed", &M::DefaultCameraMoveSpeed)
      .state("DefaultCameraRotationSpeed", &M::DefaultCameraRotationSpeed)
      .operation("Init", &M::Init)
      .operation("Focus", &M::Focus)
      .operation("SetTarget", &M::SetTarget)
      .operation("SetCameraRotationAndPosition", &M::SetCameraRotationAndPosition);
}

void RegisterPlayer(reflect::Registry& registry) {
  using PM = PlayerMovement;
  // m_GroundCheckDistance is a setting only until FirstRun copies it to m_OrigGroundCheckDistance;
  // from then on jumping and falling overwrite it. focusMode and the property FocusMode reach the
  // same flag, as do overideSpeed and OverideSpeed, and FirstRun clears focusMode, so a value set
  // before it does not last. k_Half is static and has no member pointer, hence the lambda that
  // ignores its object.
  registry.Component<PM>("PlayerMovement")
      .field("m_MovingTurnSpeed", &PM::m_MovingTurnSpeed)
      .field("m_StationaryTurnSpeed", &PM::m_StationaryTurnSpeed)
      .field("m_JumpPower", &PM::m_JumpPower)
      .field("m_GravityMultiplier", &PM::m_GravityMultiplier)
      .field("m_RunCycleLegOffset", &PM::m_RunCycleLegOffset)
      .field("m_MoveSpeedMultiplier", &PM::m_MoveSpeedMultiplier)
      .field("useAnimatorspeed", &PM::useAnimatorspeed)
      .field("m_AnimSpeedMultiplier", &PM::m_AnimSpeedMultiplier)
      .field("m_GroundCheckDistance", &PM::m_GroundCheckDistance)
      .state("k_Half", [](const PM&) { return PM::k_Half; })
      .state("m_Rigidbody", &PM::m_Rigidbody)
      .state("m_Animator", &PM::m_Animator)
      .state("m_Capsule", &PM::m_Capsule)
      .state("m_IsGrounded", &PM::m_IsGrounded)
      .state("m_OrigGroundCheckDistance", &PM::m_OrigGroundCheckDistance)
      .state("m_TurnAmount", &PM::m_TurnAmount)
      .state("m_ForwardAmount", &PM::m_ForwardAmount)
      .state("m_GroundNormal", &PM::m_GroundNormal)
      .state("m_CapsuleHeight", &PM::m_CapsuleHeight)
      .state("m_CapsuleCenter", &PM::m_CapsuleCenter)
      .state("m_Crouching", &PM::m_Crouching)
      .field("focusMode", &PM::focusMode)
      .property(
          "FocusMode", [](const PM& m) { return m.FocusMode(); },
          [](PM& m, bool on) { m.FocusMode(on); })
      .field("Extra", &PM::Extra)
      .field("overideSpeed", &PM::overideSpeed)
      .property(
          "OverideSpeed", [](const PM& m) { return m.OverideSpeed(); },
          [](PM& m, bool on) { m.OverideSpeed(on); });

  registry.Component<Footsteps>("Footsteps")
      .field("Source", &Footsteps::Source)
      .field("Steps", &Footsteps::Steps)
      .field("Movement", &Footsteps::Movement)
      .field("WalkStride", &Footsteps::WalkStride)
      .field("RunStride", &Footsteps::RunStride)
      .field("RunSpeed", &Footsteps::RunSpeed)
      .field("MinSpeed", &Footsteps::MinSpeed)
      .state("played", &Footsteps::played);
  // CanControl is the only field. Start finds m_Character and m_Cam itself, and the other three
  // are rewritten as input arrives, so they are listed as state.
  registry.Component<PlayerInput>("PlayerInput")
      .field("CanControl", &PlayerInput::CanControl)
      .state("m_Character", &PlayerInput::m_Character)
      .state("m_Cam", &PlayerInput::m_Cam)
      .state("m_CamForward", &PlayerInput::m_CamForward)
      .state("m_Move", &PlayerInput::m_Move)
      .state("m_Jump", &PlayerInput::m_Jump);
}

void RegisterBicycle(reflect::Registry& registry) {
  // The type and the text share the lower-case spelling, and CycleController below has a member of
  // the same name; the qualified C::controlHub there means that member, not this type.
  registry.Component<controlHub>("controlHub")
      .state("Vertical", &controlHub::Vertical)
      .state("Horizontal", &controlHub::Horizontal)
      .state("reverse", &controlHub::reverse)
      .state("biCycleSpeed", &controlHub::biCycleSpeed)
      .field("crashed", &controlHub::crashed)
      .field("bikeRideLoop", &controlHub::bikeRideLoop)
      .field("bikeChainLoop", &controlHub::bikeChainLoop)
      .state("call1", &controlHub::call1)
      .state("call2", &controlHub::call2);

  using C = CycleController;
  // The hub, wheels, meshes and limits are fields, and rb alone is state.
  registry.Component<C>("CycleController")
      .field("controlHub", &C::controlHub)
      .field("Character", &C::Character)
      .field("IK", &C::IK)
      .field("frontWheelDrive", &C::frontWheelDrive)
      .field("rearWheelDrive", &C::rearWheelDrive)
      .field("wheelColliders", &C::wheelColliders)
      .field("wheelMeshes", &C::wheelMeshes)
      .field("paddleMesh", &C::paddleMesh)
      .field("paddleMeshes", &C::paddleMeshes)
      .field("paddleReferenceRotation", &C::paddleReferenceRotation)
      .field("steeringWheelMesh", &C::steeringWheelMesh)
      .field("centerOfMass", &C::centerOfMass)
      .field("maxSteer", &C::maxSteer)
      .field("maxTorque", &C::maxTorque)
      .state("rb", &C::rb)
      .field("dustParticles", &C::dustParticles);

  // Registered by name alone, with no members listed.
  registry.Component<WaterHandler>("WaterHandler");
}

}  // namespace

void RegisterPlayerTypes(reflect::Registry& registry) {
  // Puts the manager in the start-up table, which is separate from the registry: the call does not
  // receive the registry, and RegisterCameras still has to describe the type under the same name.
  EnlistStartupManager<CameraManager>(StartupSlot::CameraManager, "CameraManager");
  RegisterRig(registry);
  RegisterCameras(registry);
  RegisterPlayer(registry);
  RegisterBicycle(registry);
}

}  // namespace sd::game
