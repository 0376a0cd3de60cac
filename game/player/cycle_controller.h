#pragma once
// CycleController: turns the riding controls (controlHub) into steering, motor torque and
// visuals every physics step: the front wheel steers, the driven wheels get torque, the wheel,
// pedal, crank and handlebar meshes follow, the rider's feet follow the pedals by IK and her
// animator gets "reverseSpeed". A stabilising torque about the bicycle's length keeps it
// upright, and its speed feeds the riding sounds.
// WaterHandler: on a trigger volume over water; when the rider enters, the bicycle camera lets
// go and stops.
// In the frame: CycleController in FixedUpdate; WaterHandler on trigger contacts.

#include <vector>

#include "platform/core/core.h"

namespace sd {
class Animator;
class FullBodyBipedIK;
class WheelCollider;
class Rigidbody;
class ParticleSystem;
}  // namespace sd

namespace sd::game {

class controlHub;

class CycleController final : public Component {
 public:
  Ref<sd::game::controlHub> controlHub;
  Ref<Animator> Character;
  Ref<FullBodyBipedIK> IK;
  bool frontWheelDrive = true;
  bool rearWheelDrive = true;
  std::vector<Ref<WheelCollider>> wheelColliders = std::vector<Ref<WheelCollider>>(3);
  std::vector<Ref<SceneObject>> wheelMeshes = std::vector<Ref<SceneObject>>(3);
  Ref<SceneObject> paddleMesh;
  std::vector<Ref<SceneObject>> paddleMeshes = std::vector<Ref<SceneObject>>(2);
  Ref<SceneObject> paddleReferenceRotation;
  Ref<SceneObject> steeringWheelMesh;
  Ref<SceneObject> centerOfMass;
  float maxSteer = 40;
  float maxTorque = 100;
  Ref<Rigidbody> rb;
  Ref<ParticleSystem> dustParticles;

  void Start();
  void FixedUpdate();

 private:
  void FeetAndRider(float v, float dt);
  void KeepUpright();
  void Steer(float h, float v);
  void Thrust(float v);
  void Dust();
  float GroundSpeed() const;
  bool ready_ = false;
  bool reportedNoControls_ = false;
};

class WaterHandler final : public Component {
 public:
  void OnTriggerEnter(Collider& other);
};

}  // namespace sd::game
