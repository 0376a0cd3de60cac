#pragma once
// The Bullet side of the physics module: per-collider and per-body state, the world with its
// pair filter, pose mirroring and trigger bookkeeping. Only the module and its tests include it.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/physics.h"

namespace sd::physics_detail {

inline btVector3 ToBt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(Vec3 p, Quat q) {
  return btTransform(ToBt(q), ToBt(p));
}
bool IsFinite(Vec3 v);
bool IsFinite(Quat q);

// What a Bullet object stands for (its user index).
enum class Kind : int {
  Static = 1,         // a collider without a body
  StaticTrigger = 2,  // a trigger without a body
  BodyTrigger = 3,    // a trigger moving with a body
  Body = 4,           // a Rigidbody with its solid colliders as a compound
};

// A hash of the local poses from `t` up to (not including) `stop`; it changes whenever one of
// them changes or the chain is re-parented.
uint64_t ChainKey(const Transform& t, const Transform* stop);

struct ShapeState {
  WorldImpl* world = nullptr;  // set while the collider is registered
  std::unique_ptr<btCollisionShape> shape;
  bool shapeDirty = true;
  Vec3 builtScale{1, 1, 1};
  Rigidbody* body = nullptr;                  // attached body, when in the world
  std::unique_ptr<btCollisionObject> object;  // own object (static or trigger)
  bool trigger = false;                       // isTrigger as the object was built
  uint64_t poseKey = 0;
  bool attached = false;  // placed in the world (own object or a body's compound)
  bool badPoseReported = false;
};

// Holds the pose Bullet reads for a kinematic body.
class KinematicState final : public btMotionState {
 public:
  btTransform pose = btTransform::getIdentity();
  void getWorldTransform(btTransform& t) const override { t = pose; }
  void setWorldTransform(const btTransform&) override {}
};

class VehicleRaycaster;

struct BodyState {
  WorldImpl* world = nullptr;
  std::unique_ptr<btCollisionShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<KinematicState> motion;
  std::vector<Collider*> solids;       // compound children, in this order
  std::vector<Collider*> triggers;     // attached triggers (own objects)
  std::vector<WheelCollider*> wheels;  // vehicle wheels, in this order
  bool dirty = true;
  bool wheelsDirty = false;
  uint64_t poseKey = 0;
  Vec3 com{0, 0, 0};  // centre of mass used, in the object's frame (scaled)
  Vec3 lastGoodPosition{0, 0, 0};
  Quat lastGoodRotation = math::kIdentity;
  bool badPoseReported = false;
  std::unique_ptr<VehicleRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  BodyState();
  ~BodyState();
};

class WorldImpl {
 public:
  WorldImpl();
  ~WorldImpl();

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& b);
  void RemoveBody(Rigidbody& b);
  void AddWheel(WheelCollider& w);
  void RemoveWheel(WheelCollider& w);
  void TopologyChanged() { topologyDirty_ = needsSync_ = true; }
  // Something a query must see changed (membership, a shape, a body's settings).
  void Touch() { needsSync_ = true; }
  // Queries bring such changes in, and poses moved by code since the last look.
  void SyncForQuery() {
    if (needsSync_ || Transform::changeCount() != syncedChanges_) Sync();
  }

  void Sync();
  void Step(float dt);

  btDiscreteDynamicsWorld& world() { return *world_; }
  // The collider a query result stands for (a compound child by index).
  Collider* ColliderOf(const btCollisionObject* o, int childIndex) const;
  // Visits every collider shape whose bounds meet the box, with its world transform.
  template <class F>
  void ForEachShapeInBox(const btVector3& min, const btVector3& max, F&& f);
  size_t bodyCount() const { return bodies_.size(); }
  // The body an object belongs to: itself, or the body an attached trigger rides with.
  static const btRigidBody* OwnerBody(const btCollisionObject* o);

  Vec3 gravity{0, -9.81f, 0};

 private:
  friend class sd::PhysicsWorld;
  void Attach(Collider& c, Rigidbody* body);
  void Detach(Collider& c);
  void RebuildBody(Rigidbody& b);
  void RebuildVehicle(Rigidbody& b);
  void PlaceOwnObject(Collider& c);
  void BuildShape(Collider& c);
  void WriteBack();
  void UpdateTriggers();
  void Deliver();
  void QueueExits(Collider& c);
  Rigidbody* LiveBodyOf(const Collider& c) const;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<Collider*> colliders_;  // registered, in registration order
  std::vector<Rigidbody*> bodies_;
  std::vector<WheelCollider*> wheels_;
  std::vector<std::unique_ptr<btCollisionShape>> retired_;
  bool topologyDirty_ = true;
  bool needsSync_ = true;
  uint64_t syncedChanges_ = ~0ull;  // Transform::changeCount() when last in line

  // Trigger pairs touching after the last step, (lower serial, higher serial), sorted.
  std::vector<std::pair<Collider*, Collider*>> touching_;
  std::vector<std::pair<Collider*, Collider*>> scratch_;
  struct Event {
    bool enter;
    Collider* a;
    Collider* b;
    Rigidbody* bodyA;  // as attached when the change was seen
    Rigidbody* bodyB;
  };
  void Queue(bool enter, Collider* a, Collider* b) {
    queue_.push_back({enter, a, b, a->state_->body, b->state_->body});
  }
  std::vector<Event> queue_;
  bool delivering_ = false;
};

template <class F>
void WorldImpl::ForEachShapeInBox(const btVector3& min, const btVector3& max, F&& f) {
  struct Visitor : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> found;
    bool process(const btBroadphaseProxy* p) override {
      found.push_back(static_cast<const btCollisionObject*>(p->m_clientObject));
      return true;
    }
  } visitor;
  world_->getBroadphase()->aabbTest(min, max, visitor);
  for (const btCollisionObject* o : visitor.found) {
    if (o->getUserIndex() == int(Kind::Body)) {
      auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
      if (compound->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) continue;
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        btTransform t = o->getWorldTransform() * compound->getChildTransform(i);
        btVector3 lo, hi;
        compound->getChildShape(i)->getAabb(t, lo, hi);
        if (!TestAabbAgainstAabb2(lo, hi, min, max)) continue;
        if (Collider* c = ColliderOf(o, i)) f(*c, o, compound->getChildShape(i), t);
      }
    } else if (Collider* c = ColliderOf(o, -1)) {
      f(*c, o, o->getCollisionShape(), o->getWorldTransform());
    }
  }
}

PhysicsWorld* CurrentWorld();

}  // namespace sd::physics_detail
