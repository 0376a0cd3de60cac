#pragma once
// platform/physics: rigid bodies, colliders, trigger volumes, ray / sphere queries, wheel
// colliders and a character motor, on Bullet.
//
// Owns: the Bullet world (one PhysicsWorld system, added to the engine by the app), the bodies
// and shapes mirroring the scene's Rigidbody and Collider components, and the pairs of trigger
// volumes currently touched.
// Depends on: platform/core (components, transforms, messages), platform/reflect (registration),
// Bullet (libbullet: collision, dynamics, raycast vehicle).
// In the frame: PhysicsWorld::OnFixedStep runs after each FixedUpdate pass: it pushes poses that
// code moved into the bodies, steps the simulation once by the fixed step (no sub-steps, single
// thread, so runs are bit-for-bit repeatable), writes the bodies' poses back to the transforms
// and then delivers OnTriggerEnter / OnTriggerExit. A collider that leaves the world (its object
// switched off, the component disabled or destroyed) delivers its exits at once.
//
// Rules worth knowing:
//  - Queries see poses moved by code at once (the first query after a move syncs them).
//  - A collider belongs to the nearest Rigidbody on its object or its parents (its
//    attachedRigidbody); colliders with none are static. A static collider moved by code follows.
//  - Layers 0-31; layer 2 is ignored by queries using kDefaultRaycastLayers.
//  - Triggers need a Rigidbody (kinematic is enough) on at least one side of the pair, as two
//    static colliders never meet.
//  - Queries never report a collider the ray or sphere starts inside (SphereCastAll reports it
//    with distance 0, as callers that sort hits expect).
//  - Bad values (non-positive sizes, NaN poses, a mesh collider without a mesh) are logged once
//    and replaced by a minimal shape or the last good pose.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

class btCollisionObject;
class btCollisionShape;
class btRigidBody;

namespace sd {

namespace reflect {
class Registry;
}
namespace physics_detail {
struct BodyState;
struct ShapeState;
class WorldImpl;
}  // namespace physics_detail

class Rigidbody;
class PhysicsWorld;

inline constexpr int kIgnoreRaycastLayer = 2;

// ---------------------------------------------------------------------------------------------
// Colliders

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;

  // The body this collider moves with, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  // World-space bounds of the shape as simulated.
  void GetBounds(Vec3& min, Vec3& max) const;
  // Triangles of the shape in world space (navigation bakes from them).
  void AppendTriangles(std::vector<float>& vertices, std::vector<int>& indices) const;

  void OnEnable();
  void OnDisable();

  // A number unique to this collider, in creation order (orders trigger callbacks).
  uint64_t serial() const { return serial_; }

 protected:
  Collider();
  // Rebuilds the Bullet shape at the next step or query (after a size change).
  void MarkShapeDirty();
  friend class physics_detail::WorldImpl;
  friend class PhysicsWorld;
  // The shape in the collider's local frame, scaled by `scale`, centred on its own origin; the
  // offset of that origin from the object is ShapeCenter(). Reports bad values itself.
  virtual std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) = 0;
  virtual Vec3 ShapeCenter() const = 0;

 private:
  uint64_t serial_;
  std::unique_ptr<physics_detail::ShapeState> state_;
};

class BoxCollider final : public Collider {
 public:
  Vec3 center() const { return center_; }
  Vec3 size() const { return size_; }
  void SetCenter(Vec3 c);
  void SetSize(Vec3 s);

 private:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  Vec3 ShapeCenter() const override { return center_; }
  Vec3 center_{0, 0, 0};
  Vec3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  void SetCenter(Vec3 c);
  void SetRadius(float r);

 private:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  Vec3 ShapeCenter() const override { return center_; }
  Vec3 center_{0, 0, 0};
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  // Axis of the capsule in the object's frame: 0 = X, 1 = Y, 2 = Z.
  Vec3 center() const { return center_; }
  float radius() const { return radius_; }
  float height() const { return height_; }
  int direction() const { return direction_; }
  void SetCenter(Vec3 c);
  void SetRadius(float r);
  // The whole length, caps included; a height below twice the radius makes a sphere.
  void SetHeight(float h);
  void SetDirection(int axis);

 private:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  Vec3 ShapeCenter() const override { return center_; }
  Vec3 center_{0, 0, 0};
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

// Triangles in the object's frame.
struct CollisionMesh {
  std::vector<Vec3> vertices;
  std::vector<int> indices;  // three per triangle
};

// Takes its triangles from the object's mesh renderer through the provider the render module
// (or a test) installs; SetMesh gives them directly. On a non-kinematic body the mesh is
// simulated as its convex hull.
class MeshCollider final : public Collider {
 public:
  using MeshProvider = std::function<bool(const SceneObject&, CollisionMesh&)>;
  static void SetMeshProvider(MeshProvider provider);

  bool convex = false;
  void SetMesh(CollisionMesh mesh);
  const CollisionMesh& mesh() const { return mesh_; }
  bool hasMesh() const { return haveMesh_; }

  void Awake();

 private:
  std::unique_ptr<btCollisionShape> BuildShape(Vec3 scale) override;
  Vec3 ShapeCenter() const override { return {0, 0, 0}; }
  CollisionMesh mesh_;
  bool haveMesh_ = false;
};

// ---------------------------------------------------------------------------------------------
// Rigid bodies

enum class RigidbodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(int(a) | int(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (int(set) & int(flag)) == int(flag);
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool k);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool g);
  float drag() const { return drag_; }
  void SetDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(Vec3 w);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c);
  // In the object's frame. Until set, the middle of the colliders.
  Vec3 centerOfMass() const;
  void SetCenterOfMass(Vec3 c);

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  // World pose of the body (the transform follows it after each step).
  Vec3 position() const;
  Quat rotation() const;
  void MovePosition(Vec3 p);
  void MoveRotation(Quat q);
  bool IsSleeping() const;
  void WakeUp();

  void OnEnable();
  void OnDisable();

 private:
  friend class physics_detail::WorldImpl;
  friend class PhysicsWorld;
  friend class Collider;
  friend class WheelCollider;
  void Changed();
  float mass_ = 1;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  bool centerOfMassSet_ = false;
  Vec3 centerOfMass_{0, 0, 0};
  Vec3 pendingVelocity_{0, 0, 0};
  Vec3 pendingAngular_{0, 0, 0};
  std::unique_ptr<physics_detail::BodyState> state_;
};

// ---------------------------------------------------------------------------------------------
// Wheels: a WheelCollider on an object below a Rigidbody makes that body a raycast vehicle.

struct JointSpring {
  static constexpr bool kReflectRecord = true;
  float spring = 35000;
  float damper = 4500;
  float targetPosition = 0.5f;
};

class WheelCollider final : public Component {
 public:
  WheelCollider();
  ~WheelCollider() override;

  Vec3 center{0, 0, 0};
  float radius = 0.5f;
  float mass = 20;
  float suspensionDistance = 0.3f;
  JointSpring suspensionSpring;
  float forwardFriction = 1.0f;  // grip as a friction coefficient
  float steerAngle = 0;          // degrees, positive to the right
  float motorTorque = 0;         // newton metres, positive forward
  float brakeTorque = 0;         // newton metres

  // The wheel's world pose as simulated: suspension, steering and spin.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  bool isGrounded() const;
  float rpm() const;
  Rigidbody* attachedRigidbody() const;

  void OnEnable();
  void OnDisable();

 private:
  friend class physics_detail::WorldImpl;
  int index_ = -1;  // in the vehicle of its body
  Rigidbody* body_ = nullptr;
};

// A chase camera for a vehicle: in LateUpdate it swings behind `target`'s heading and eases to
// `height` above it, `distance` back, looking at a point `lookAtHeight` above the target. With
// no target, or switched off, it stays where it is.
class BicycleFollowCamera final : public Component {
 public:
  Ref<Transform> target;
  float distance = 3.5f;
  float height = 1.8f;
  float lookAtHeight = 1.0f;
  float heightDamping = 2.0f;    // per second
  float rotationDamping = 3.0f;  // per second

  void LateUpdate();
};

// ---------------------------------------------------------------------------------------------
// Queries

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Ray: platform/core/math.h

struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const;
};

class Physics {
 public:
  static constexpr int kAllLayers = ~0;
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  static constexpr int kIgnoreRaycastLayerMask = 1 << kIgnoreRaycastLayer;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Whether UseGlobal queries report triggers (true unless changed).
  static bool queriesHitTriggers;

  static Vec3 gravity();
  static void SetGravity(Vec3 g);
  // Brings every change into the simulation now; queries do it themselves when anything moved
  // since the last look (Transform::changeCount), so a settled scene's queries stay cheap.
  static void SyncTransforms();

  // Closest hit along the ray.
  static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
  }
  // Every hit along the ray (one per collider), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
      int layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, q);
  }
  // A sphere swept along the direction; the first collider it touches (none it starts in).
  static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                         float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit,
                         float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
  }
  // Every collider the sweep touches, nearest first; those it starts in come with distance 0,
  // point zero and the normal against the sweep.
  static std::vector<RaycastHit> SphereCastAll(
      Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
      int layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(
      const Ray& ray, float radius, float maxDistance = kInfinity,
      int layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    return SphereCastAll(ray.origin, radius, ray.direction, maxDistance, layerMask, q);
  }
  // Colliders overlapping the sphere, in creation order.
  static std::vector<Collider*> OverlapSphere(
      Vec3 position, float radius, int layerMask = kAllLayers,
      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
};

// ---------------------------------------------------------------------------------------------
// The world

class PhysicsWorld final : public System {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  // The world colliders join when enabled: the last one created that still exists.
  static PhysicsWorld* Current();

  void OnFixedStep(float dt) override;
  void OnSceneUnloaded(Scene&) override {}

  // Brings bodies, shapes and poses in line with the components.
  void Sync();
  size_t bodyCount() const;

  physics_detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

// ---------------------------------------------------------------------------------------------
// A third-person character motor for characters that are not the player: turns toward the
// move, checks the ground with a ray, crouches its capsule when asked or when there is no
// headroom, jumps, and feeds its animator's "Forward", "Turn", "Crouch", "OnGround", "Jump"
// and "JumpLeg". Root motion from the animator moves it when the animation module supplies
// some; otherwise it walks at m_WalkSpeed per unit of "Forward".

// What the motor needs of the animator on its object. The animation module installs a factory;
// without one the motor keeps its values to itself.
class MotorAnimator {
 public:
  virtual ~MotorAnimator() = default;
  virtual void SetFloat(std::string_view name, float value, float dampTime, float deltaTime) = 0;
  virtual void SetBool(std::string_view name, bool value) = 0;
  virtual void SetApplyRootMotion(bool on) = 0;
  // Name of the base layer's current state, and its normalised time.
  virtual bool IsInState(std::string_view name) const = 0;
  virtual float normalizedTime() const = 0;
  // Root motion of the last animation pass; false when the animator has none.
  virtual bool TakeRootMotion(Vec3& deltaPosition, float& deltaTime) = 0;
};
using MotorAnimatorFactory = std::function<std::unique_ptr<MotorAnimator>(SceneObject&)>;
void SetMotorAnimatorFactory(MotorAnimatorFactory factory);

class CharacterMotor final : public Component {
 public:
  float m_MovingTurnSpeed = 360;
  float m_StationaryTurnSpeed = 180;
  float m_JumpPower = 6;
  float m_GravityMultiplier = 2;
  float m_RunCycleLegOffset = 0.2f;
  float m_MoveSpeedMultiplier = 1;
  float m_AnimSpeedMultiplier = 1;
  float m_GroundCheckDistance = 0.1f;
  float m_WalkSpeed = 2;  // metres per second at "Forward" 1 without root motion

  // One motor step: move is in world space (length above 1 is normalised).
  void Move(Vec3 move, bool crouch, bool jump);

  bool isGrounded() const { return grounded_; }
  bool isCrouching() const { return crouching_; }
  float forwardAmount() const { return forward_; }
  float turnAmount() const { return turn_; }

  void Start();

 private:
  void Init();
  void CheckGround();
  bool HeadroomBlocked() const;
  Rigidbody* body_ = nullptr;
  CapsuleCollider* capsule_ = nullptr;
  std::unique_ptr<MotorAnimator> animator_;
  bool started_ = false;
  bool grounded_ = false;
  bool crouching_ = false;
  float forward_ = 0, turn_ = 0;
  float origGroundCheck_ = 0.1f;
  float capsuleHeight_ = 2;
  Vec3 capsuleCenter_{0, 1, 0};
  Vec3 groundNormal_{0, 1, 0};
};

// Registers Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody,
// WheelCollider, BicycleFollowCamera, CharacterMotor, the enums and JointSpring.
void RegisterPhysicsTypes(reflect::Registry& registry);

}  // namespace sd
