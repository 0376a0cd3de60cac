/*
 * Moves the bicycle from the controls, one physics step at a time. FixedUpdate reads pedalling and
 * steering from the controlHub, passes them through the rider, balance, steering, drive and dust
 * steps, and finally writes the speed back to the hub, whose sounds depend on it. Without a hub
 * both inputs are 0, yet the balance torque still works. Without a Rigidbody the balance step is
 * skipped and the ground speed counts as 0.
 */
#include "game/player/cycle_controller.h"

#include <cmath>

#include "game/player/control_hub.h"
#include "game/player/yaw_part.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace sd::game {

namespace {

// The righting torque about the bicycle's length, as an angular acceleration: a spring of
// kUprightStiffness per radian of roll, damped critically so it settles without rocking.
constexpr float kUprightStiffness = 400;
// Critical damping is twice the square root of the stiffness: 2 * sqrt(400) = 40. Change the two
// together.
constexpr float kUprightDamping = 40;
constexpr float kMetresPerSecondToKmh = 3.6f;

}  // namespace

void CycleController::Start() {
  ready_ = true;
  rb = FindComponent<Rigidbody>();
  if (rb && centerOfMass) rb->SetCenterOfMass(centerOfMass->transform().localPosition());
  bool anyWheel = false;
  // One wheel is enough to pass; empty slots are skipped wherever the wheels are used.
  for (const Ref<WheelCollider>& w : wheelColliders) anyWheel = anyWheel || bool(w);
  if (!anyWheel)
    Log::Error("CycleController: '{}' has no wheel colliders; it cannot be ridden",
               gameObject().path());
  if (!rb) Log::Error("CycleController: '{}' has no Rigidbody", gameObject().path());
}

void CycleController::FixedUpdate() {
  // A physics step may come before Start has run, so the setup is made here if needed.
  if (!ready_) Start();
  float v = 0, h = 0;
  if (controlHub) {
    v = controlHub->Vertical;
    h = controlHub->Horizontal;
  } else if (!reportedNoControls_) {
    reportedNoControls_ = true;
    Log::Error("CycleController: '{}' has no controlHub", gameObject().path());
  }
  const float dt = Time::deltaTime();
  FeetAndRider(v, dt);
  KeepUpright();
  Steer(h, v);
  Thrust(v);
  Dust();
  if (controlHub && rb)
    controlHub->biCycleSpeed = math::Magnitude(rb->velocity()) * kMetresPerSecondToKmh;
}

float CycleController::GroundSpeed() const {
  // Along the ground only: the springs' push up and down is no speed of the ride.
  if (!rb) return 0;
  const Vec3 v = rb->velocity();
  return math::Magnitude(Vec3{v.x, 0, v.z});
}

void CycleController::FeetAndRider(float v, float dt) {
  if (IK) {
    IKEffector& right = IK->solver.rightFootEffector;
    IKEffector& left = IK->solver.leftFootEffector;
    // The weights change by at most 5 a second, so going from 0 to 1 takes 0.2 s instead of
    // snapping.
    right.positionWeight = math::MoveTowards(right.positionWeight, v, 5 * dt);
    left.positionWeight = math::MoveTowards(left.positionWeight, v < 0 ? 0.0f : 1.0f, 5 * dt);
  }
  if (Character) Character->SetFloat("reverseSpeed", -v, 0.1f, dt);
}

void CycleController::KeepUpright() {
  // Setting the pose upright each step fights the simulation and loses: the roll grows within
  // seconds. A torque toward the level heading rights the bicycle the way a rider would.
  if (!rb) return;
  const Quat rot = rb->rotation();
  Quat level;
  if (!YawPart(rot, level)) return;  // lying upside down: there is no heading to right it to
  Quat err = level * glm::inverse(rot);
  // A quaternion and its negative are the same rotation, but the angle below differs: a 10 degree
  // error could read as 350. A positive w picks the short way round.
  if (err.w < 0) err = -err;
  const Vec3 axis{err.x, err.y, err.z};
  const float s = math::Magnitude(axis);
  // Practically level: the axis would come from a division by almost zero.
  if (!(s > 1e-6f)) return;
  const Vec3 error = axis / s * (2 * std::atan2(s, err.w));  // axis times angle, radians
  const Vec3 along = rot * math::kForward;
  // Only the part about the bicycle's length is used, so the pitch on a slope is left alone.
  const float roll = glm::dot(error, along);
  const float rollRate = glm::dot(rb->angularVelocity(), along);
  // A roll error of 0.1 rad at rest gives 40 rad/s²; if the bicycle is already righting itself at
  // 1 rad/s, the damping cancels that to 0.
  const Vec3 torque = along * (kUprightStiffness * roll - kUprightDamping * rollRate);
  if (std::isfinite(torque.x) && std::isfinite(torque.y) && std::isfinite(torque.z))
    rb->AddTorque(torque, ForceMode::Acceleration);
}

void CycleController::Steer(float h, float v) {
  if (!wheelColliders.empty() && wheelColliders[0]) wheelColliders[0]->steerAngle = maxSteer * h;
  // The meshes copy the poses of the simulated wheels, up to the end of the shorter list.
  for (size_t i = 0; i < wheelColliders.size() && i < wheelMeshes.size(); ++i) {
    if (!wheelColliders[i] || !wheelMeshes[i]) continue;
    Vec3 p;
    Quat q;
    wheelColliders[i]->GetWorldPose(p, q);
    wheelMeshes[i]->transform().SetPositionAndRotation(p, q);
  }
  if (paddleReferenceRotation) {
    const Vec3 ref = paddleReferenceRotation->transform().eulerAngles();
    for (size_t i = 0; i < 2 && i < paddleMeshes.size(); ++i)
      if (paddleMeshes[i]) paddleMeshes[i]->transform().SetEulerAngles({ref.x, ref.y + 80, ref.z});
  }
  if (steeringWheelMesh) {
    Transform& bar = steeringWheelMesh->transform();
    const Vec3 e = bar.localEulerAngles();
    // The same angle as wheel 0 gets, so the bar and the wheel agree: `h` 0.5 with `maxSteer` 40
    // turns both by 20 degrees.
    bar.SetLocalEulerAngles({e.x, maxSteer * h, e.z});
  }
  // The turn is per physics step, not per second: `v` 0.9 adds 4.5 degrees. The crank stands still
  // when `v` is 0 or negative.
  if (paddleMesh && v > 0) paddleMesh->transform().Rotate(Vec3{v * 5, 0, 0});
}

// Each driven wheel gets the full torque, not a share of it. At `v` 0 this writes 0, which ends
// the drive.
void CycleController::Thrust(float v) {
  if (frontWheelDrive && !wheelColliders.empty() && wheelColliders[0])
    wheelColliders[0]->motorTorque = maxTorque * v;
  if (rearWheelDrive && wheelColliders.size() > 1 && wheelColliders[1])
    wheelColliders[1]->motorTorque = maxTorque * v;
}

void CycleController::Dust() {
  if (!dustParticles) return;
  const float speed = GroundSpeed();
  dustParticles->emission.enabled = true;
  // At 5 m/s the rate is drawn between 40 and 100; at a standstill both bounds are 0, so no dust
  // appears although emission is on.
  dustParticles->emission.rateOverTime = Random::Range(speed * 8, speed * 20);
}

void WaterHandler::OnTriggerEnter(Collider& other) {
  if (!other.gameObject().CompareTag("Player")) return;
  BicycleFollowCamera* cam = Engine::Current().FindObjectOfType<BicycleFollowCamera>();
  if (!cam) {
    Log::Error("WaterHandler: '{}' finds no BicycleFollowCamera", gameObject().path());
    return;
  }
  // With the target cleared, enabling the camera again is not enough: a target must be set as
  // well.
  cam->target = nullptr;
  cam->SetEnabled(false);
}

}  // namespace sd::game
