// Scene-file names of the physics components.

#include "platform/physics/physics.h"
#include "platform/reflect/registry.h"

namespace sd {

// Fills the given registry with names for the physics enums, records and components, tying each
// string to a member of the C++ type. The calls chain, so every line up to the semicolon belongs
// to the type named at the start of its statement. A property is given a getter and a setter,
// while a field is given a member pointer alone, so no setter is named for it. The strings are
// separate from the C++ names: renaming a member leaves its string as it was, and changing a
// string changes the name that scene files must use.
void RegisterPhysicsTypes(reflect::Registry& registry) {
  using RC = RigidbodyConstraints;
  // WorldImpl::RebuildBody tests only the six single-axis flags. Each one that is set turns that
  // axis factor from 1 to 0.
  registry.Flags<RigidbodyConstraints>("RigidbodyConstraints",
                                       {{"None", RC::None},
                                        {"FreezePositionX", RC::FreezePositionX},
                                        {"FreezePositionY", RC::FreezePositionY},
                                        {"FreezePositionZ", RC::FreezePositionZ},
                                        {"FreezeRotationX", RC::FreezeRotationX},
                                        {"FreezeRotationY", RC::FreezeRotationY},
                                        {"FreezeRotationZ", RC::FreezeRotationZ},
                                        {"FreezePosition", RC::FreezePosition},
                                        {"FreezeRotation", RC::FreezeRotation},
                                        {"FreezeAll", RC::FreezeAll}});
  registry.Enum<ForceMode>("ForceMode", {{"Force", ForceMode::Force},
                                         {"Acceleration", ForceMode::Acceleration},
                                         {"Impulse", ForceMode::Impulse},
                                         {"VelocityChange", ForceMode::VelocityChange}});
  // For a wheel's suspension, RebuildVehicle reads spring and damper, divides both by the body's
  // mass and caps the results. It does not read targetPosition.
  registry.Record<JointSpring>("JointSpring")
      .field("spring", &JointSpring::spring)
      .field("damper", &JointSpring::damper)
      .field("targetPosition", &JointSpring::targetPosition);

  // Mass, damping, constraints and centre of mass are baked into the Bullet body by RebuildBody,
  // which runs for bodies marked dirty.
  registry.Component<Rigidbody>("Rigidbody")
      .property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
      .property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetIsKinematic)
      .property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
      .property("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
      .property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag)
      .state("velocity", &Rigidbody::velocity)
      .state("angularVelocity", &Rigidbody::angularVelocity)
      .property("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints)
      .property("centerOfMass", &Rigidbody::centerOfMass, &Rigidbody::SetCenterOfMass)
      .operation("WakeUp", &Rigidbody::WakeUp);

  // A plain field, so a change reaches the world by comparison: each Sync checks isTrigger against
  // the value the collider was attached with and attaches it again when they differ.
  registry.Component<Collider>("Collider").field("isTrigger", &Collider::isTrigger);
  // Centre and size go through setters. The world works with the results of ShapeCenter and
  // BuildShape, and builds a shape again only when it is marked dirty or its scale has changed.
  registry.Component<BoxCollider>("BoxCollider")
      .base<Collider>()
      .property("center", &BoxCollider::center, &BoxCollider::SetCenter)
      .property("size", &BoxCollider::size, &BoxCollider::SetSize);
  registry.Component<SphereCollider>("SphereCollider")
      .base<Collider>()
      .property("center", &SphereCollider::center, &SphereCollider::SetCenter)
      .property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
  registry.Component<CapsuleCollider>("CapsuleCollider")
      .base<Collider>()
      .property("center", &CapsuleCollider::center, &CapsuleCollider::SetCenter)
      .property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
      .property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
      .property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
  registry.Component<MeshCollider>("MeshCollider")
      .base<Collider>()
      .field("convex", &MeshCollider::convex);

  // No Collider base is named here: the world keeps wheels in a list of their own and turns them
  // into wheels of a Bullet vehicle, not into collision shapes. Steer angle and the two torques
  // are read on every Step, whereas the suspension values are read when the vehicle is rebuilt.
  registry.Component<WheelCollider>("WheelCollider")
      .field("center", &WheelCollider::center)
      .field("radius", &WheelCollider::radius)
      .field("mass", &WheelCollider::mass)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("suspensionSpring", &WheelCollider::suspensionSpring)
      .field("forwardFriction", &WheelCollider::forwardFriction)
      .state("steerAngle", &WheelCollider::steerAngle)
      .state("motorTorque", &WheelCollider::motorTorque)
      .state("brakeTorque", &WheelCollider::brakeTorque);

  registry.Component<BicycleFollowCamera>("BicycleFollowCamera")
      .field("target", &BicycleFollowCamera::target)
      .field("distance", &BicycleFollowCamera::distance)
      .field("height", &BicycleFollowCamera::height)
      .field("lookAtHeight", &BicycleFollowCamera::lookAtHeight)
      .field("heightDamping", &BicycleFollowCamera::heightDamping)
      .field("rotationDamping", &BicycleFollowCamera::rotationDamping);

  registry.Component<CharacterMotor>("CharacterMotor")
      .field("m_MovingTurnSpeed", &CharacterMotor::m_MovingTurnSpeed)
      .field("m_StationaryTurnSpeed", &CharacterMotor::m_StationaryTurnSpeed)
      .field("m_JumpPower", &CharacterMotor::m_JumpPower)
      .field("m_GravityMultiplier", &CharacterMotor::m_GravityMultiplier)
      .field("m_RunCycleLegOffset", &CharacterMotor::m_RunCycleLegOffset)
      .field("m_MoveSpeedMultiplier", &CharacterMotor::m_MoveSpeedMultiplier)
      .field("m_AnimSpeedMultiplier", &CharacterMotor::m_AnimSpeedMultiplier)
      .field("m_GroundCheckDistance", &CharacterMotor::m_GroundCheckDistance)
      .field("m_WalkSpeed", &CharacterMotor::m_WalkSpeed);
}

}  // namespace sd
