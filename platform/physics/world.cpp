// The physics world: mirrors Rigidbody / Collider components into Bullet, steps it, writes the
// poses back and keeps the trigger pairs.

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/world.h"

namespace sd {
namespace physics_detail {

namespace {

// Components join and leave through the Add and Remove methods, which mostly just update lists and
// mark the topology as changed. Sync does the real work: it first decides which body owns each
// collider and wheel, then checks shapes and poses, then rebuilds or moves bodies, since each
// stage sets dirty flags that the next one reads. Step runs Sync, feeds the wheels, advances
// Bullet once, writes poses back to the Transforms and compares trigger pairs with those of the
// last step. Collision objects carry a Kind in their user index and a component in their user
// pointer, which is how filters, rays and contacts find their way back. This pointer holds the
// world that code outside can reach.
PhysicsWorld* gCurrent = nullptr;

// What the pair filter needs to know about one collision object. Static kinds have no body, and
// dynamic can be true only for Kind::Body.
struct ObjectInfo {
  Kind kind;
  const btRigidBody* body;  // the body the object belongs to (itself for Body), or nullptr
  bool dynamic;
};

ObjectInfo InfoOf(const btCollisionObject* o) {
  ObjectInfo info{Kind(o->getUserIndex()), nullptr, false};
  if (info.kind == Kind::Body) {
    info.body = static_cast<const btRigidBody*>(o);
    info.dynamic = !o->isStaticOrKinematicObject();
  } else if (info.kind == Kind::BodyTrigger) {
    // May still be null when the owning Rigidbody has no Bullet body yet. The filter then treats
    // the trigger as having no body.
    info.body = WorldImpl::OwnerBody(o);
  }
  return info;
}

// Which objects may meet: never two without a body, never parts of the same body, and two
// solids only when one of them is simulated (a kinematic body passes through static ones).
class PairFilter final : public btOverlapFilterCallback {
 public:
  // Bullet asks this when two bounding boxes begin to overlap and keeps the accepted pair. A
  // change of kind or mass type therefore takes effect by removing the object from the world and
  // adding it again, as RebuildBody and Attach do.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // Installing a filter callback replaces Bullet's own group and mask test, so it is repeated
    // here. A body without solid colliders is added with mask 0 and is turned away at this point.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // The vehicle's own query objects and anything foreign: let Bullet decide.
    if (a->getUserIndex() <= 0 || b->getUserIndex() <= 0) return true;
    ObjectInfo x = InfoOf(a), y = InfoOf(b);
    if (!x.body && !y.body) return false;
    // A trigger riding on a body would otherwise overlap that body's own solids all the time.
    if (x.body && x.body == y.body) return false;
    bool triggerX = x.kind == Kind::StaticTrigger || x.kind == Kind::BodyTrigger;
    bool triggerY = y.kind == Kind::StaticTrigger || y.kind == Kind::BodyTrigger;
    // Triggers are exempt from this rule. A kinematic body against a static collider is refused,
    // but the same body against a static trigger is accepted and can raise enter and exit.
    if (!triggerX && !triggerY && !x.dynamic && !y.dynamic) return false;
    return true;
  }
};

}  // namespace

PhysicsWorld* CurrentWorld() {
  return gCurrent;
}

bool IsFinite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool IsFinite(Quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Hashes the version and address of each Transform from t upwards, leaving out stop, so a move or
// a new parent anywhere on the way changes the key. With a null stop the walk goes to the root.
// When t is stop itself the loop does not run and the key stays constant, so a collider on the
// body's own object never looks moved relative to it.
uint64_t ChainKey(const Transform& t, const Transform* stop) {
  uint64_t h = 1469598103934665603ull;
  for (const Transform* p = &t; p && p != stop; p = p->parent()) {
    h ^= p->version() + 0x9e3779b97f4a7c15ull + reinterpret_cast<uintptr_t>(p);
    h *= 1099511628211ull;
  }
  return h;
}

// Wheels look for ground with a ray that skips their own body and every trigger.
class VehicleRaycaster final : public btVehicleRaycaster {
 public:
  VehicleRaycaster(btDynamicsWorld& world, const btRigidBody* self) : world_(world), self_(self) {}
  // Returns the object the wheel stands on, or null when nothing is hit, which Bullet takes as a
  // wheel in the air.
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    struct Callback : btCollisionWorld::ClosestRayResultCallback {
      const btRigidBody* self;
      Callback(const btVector3& f, const btVector3& t, const btRigidBody* s)
          : ClosestRayResultCallback(f, t), self(s) {}
      // Replaces the base class test, so collision groups and masks play no part in wheel rays.
      bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Attach clears the contact response of every trigger, which is what this check relies on.
        if (o == self || !o->hasContactResponse()) return false;
        return o->getUserIndex() > 0;
      }
    } cb(from, to, self_);
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return nullptr;
    // Gives null for the plain collision objects that Attach makes for static colliders. Only
    // objects made as btRigidBody come back as bodies.
    const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
    result.m_hitPointInWorld = cb.m_hitPointWorld;
    result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
    result.m_distFraction = cb.m_closestHitFraction;
    // Bullet wants a body to push against; static ground has none, so use its fixed body.
    return body ? const_cast<btRigidBody*>(body) : &btTypedConstraint::getFixedBody();
  }

 private:
  btDynamicsWorld& world_;
  const btRigidBody* self_;
};

// Defined below VehicleRaycaster so that the full type is known where the raycaster member is
// destroyed.
BodyState::BodyState() = default;
BodyState::~BodyState() = default;

// A trigger's user pointer is its Collider, not its body, so the way leads through the collider's
// state to the Rigidbody and on to the Bullet body. Static kinds give null.
const btRigidBody* WorldImpl::OwnerBody(const btCollisionObject* o) {
  Kind k = Kind(o->getUserIndex());
  if (k == Kind::Body) return static_cast<const btRigidBody*>(o);
  if (k != Kind::BodyTrigger) return nullptr;
  const Rigidbody* rb = static_cast<const Collider*>(o->getUserPointer())->state_->body;
  return rb ? rb->state_->body.get() : nullptr;
}

WorldImpl::WorldImpl() {
  // Contact and algorithm pools sized for a scene's moving things, not Bullet's 4096 each: the
  // pools are written through when made, which cost every start, even of a scene without
  // physics, a few milliseconds; past them Bullet allocates as it goes.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 256;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  // The order matters: the dispatcher takes a raw pointer to the configuration, and the world
  // takes raw pointers to all four objects made before it.
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                     solver_.get(), config_.get());
  filter_ = std::make_unique<PairFilter>();
  // The pair cache does not own the filter, so filter_ has to stay alive as long as the cache may
  // call it.
  world_->getPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(ToBt(gravity));
  // Bullet now refreshes bounding boxes of active objects only. Anything moved by hand while
  // inactive needs its own updateSingleAabb, as in PlaceOwnObject and Sync.
  world_->setForceUpdateAllAabbs(false);
  // Repeatable runs: no randomised solver order.
  world_->getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

// The components can outlive the world, so every Bullet object is taken out while world_ still
// exists and each component is left as if it had never joined. The vehicle goes before the body it
// points to, and the body before its shape and motion state. No exit messages are sent from here.
WorldImpl::~WorldImpl() {
  for (Rigidbody* b : bodies_) {
    BodyState& s = *b->state_;
    if (s.vehicle) world_->removeVehicle(s.vehicle.get());
    s.vehicle.reset();
    s.raycaster.reset();
    if (s.body) world_->removeRigidBody(s.body.get());
    s.body.reset();
    s.compound.reset();
    s.motion.reset();
    s.solids.clear();
    s.triggers.clear();
    s.wheels.clear();
    s.world = nullptr;
    s.dirty = true;
  }
  for (Collider* c : colliders_) {
    ShapeState& s = *c->state_;
    if (s.object) world_->removeCollisionObject(s.object.get());
    s.object.reset();
    // Cleared so that the first Sync of another world attaches the collider afresh.
    s.attached = false;
    s.body = nullptr;
    s.world = nullptr;
  }
  for (WheelCollider* w : wheels_) {
    w->body_ = nullptr;
    w->index_ = -1;
  }
}

// Finds the nearest Rigidbody, starting at the collider's own object and going up. Bodies that are
// inactive or not registered with this world are passed over, so the collider can join one further
// up, or become static on null.
Rigidbody* WorldImpl::LiveBodyOf(const Collider& c) const {
  for (const SceneObject* o = &c.gameObject(); o; o = o->parent())
    for (Rigidbody* rb : o->FindComponents<Rigidbody>())
      if (rb->isActiveAndEnabled() && rb->state_ && rb->state_->world == this) return rb;
  return nullptr;
}

// For a body, childIndex is the position of the touched shape in the compound. RebuildBody adds
// children in the order of solids, so index 1 means solids[1], and that shared order must be kept.
// An index out of range, such as -1, falls back to the first solid.
Collider* WorldImpl::ColliderOf(const btCollisionObject* o, int childIndex) const {
  Kind k = Kind(o->getUserIndex());
  if (k == Kind::Body) {
    auto* rb = static_cast<Rigidbody*>(o->getUserPointer());
    const auto& solids = rb->state_->solids;
    if (childIndex < 0 || size_t(childIndex) >= solids.size())
      return solids.empty() ? nullptr : solids.front();
    return solids[size_t(childIndex)];
  }
  if (k == Kind::Static || k == Kind::StaticTrigger || k == Kind::BodyTrigger)
    return static_cast<Collider*>(o->getUserPointer());
  return nullptr;
}

// ---- membership ----

void WorldImpl::AddCollider(Collider& c) {
  ShapeState& s = *c.state_;
  if (s.world == this) return;
  s.world = this;
  colliders_.push_back(&c);
  // Attaching waits for the next Sync, when the owning body can be worked out with all components
  // in place.
  TopologyChanged();
}

void WorldImpl::RemoveCollider(Collider& c) {
  ShapeState& s = *c.state_;
  if (s.world != this) return;
  // Exits are queued before Detach, because Detach clears the link from the collider to its body.
  QueueExits(c);
  Detach(c);
  s.world = nullptr;
  colliders_.erase(std::find(colliders_.begin(), colliders_.end(), &c));
  TopologyChanged();
  // When a trigger callback caused the removal, the Deliver loop already running picks up the new
  // exits.
  if (!delivering_) Deliver();
}

void WorldImpl::AddBody(Rigidbody& b) {
  BodyState& s = *b.state_;
  if (s.world == this) return;
  s.world = this;
  // Makes the next Sync call RebuildBody, which creates the Bullet body.
  s.dirty = true;
  s.poseKey = 0;
  bodies_.push_back(&b);
  TopologyChanged();
}

void WorldImpl::RemoveBody(Rigidbody& b) {
  BodyState& s = *b.state_;
  if (s.world != this) return;
  // Its colliders become static (or join a body further up) at the next sync; the pairs they
  // were in end now.
  for (Collider* c : std::vector<Collider*>(s.solids)) {
    // The loops run over copies of the lists because Detach erases from the originals.
    QueueExits(*c);
    Detach(*c);
  }
  for (Collider* c : std::vector<Collider*>(s.triggers)) {
    QueueExits(*c);
    Detach(*c);
  }
  if (s.vehicle) world_->removeVehicle(s.vehicle.get());
  s.vehicle.reset();
  s.raycaster.reset();
  // These wheels stay in wheels_, so the next Sync can hand them to another body further up.
  for (WheelCollider* w : s.wheels) {
    w->index_ = -1;
    w->body_ = nullptr;
  }
  s.wheels.clear();
  if (s.body) {
    // Keep the motion for when it comes back.
    b.pendingVelocity_ = FromBt(s.body->getLinearVelocity());
    // RebuildBody starts from the pending velocities when there is no Bullet body to read them
    // from.
    b.pendingAngular_ = FromBt(s.body->getAngularVelocity());
    world_->removeRigidBody(s.body.get());
  }
  s.body.reset();
  s.compound.reset();
  s.motion.reset();
  s.world = nullptr;
  bodies_.erase(std::find(bodies_.begin(), bodies_.end(), &b));
  TopologyChanged();
  if (!delivering_) Deliver();
}

void WorldImpl::AddWheel(WheelCollider& w) {
  if (std::find(wheels_.begin(), wheels_.end(), &w) != wheels_.end()) return;
  wheels_.push_back(&w);
  TopologyChanged();
}

// Only RebuildVehicle sets body_, so a wheel that was never built into a vehicle has no list to
// leave.
void WorldImpl::RemoveWheel(WheelCollider& w) {
  auto it = std::find(wheels_.begin(), wheels_.end(), &w);
  if (it == wheels_.end()) return;
  wheels_.erase(it);
  if (w.body_ && w.body_->state_) {
    auto& list = w.body_->state_->wheels;
    list.erase(std::remove(list.begin(), list.end(), &w), list.end());
    // The whole vehicle has to be rebuilt since wheel indices are positions in the list: taking
    // the second of three wheels away turns index 2 into index 1.
    w.body_->state_->wheelsDirty = true;
  }
  w.body_ = nullptr;
  w.index_ = -1;
  TopologyChanged();
}

void WorldImpl::Detach(Collider& c) {
  ShapeState& s = *c.state_;
  if (!s.attached) return;
  // Solids on a body have no object of their own; they exist only as children of the body's
  // compound shape.
  if (s.object) {
    world_->removeCollisionObject(s.object.get());
    s.object.reset();
  }
  if (s.body && s.body->state_) {
    BodyState& b = *s.body->state_;
    auto drop = [&](std::vector<Collider*>& v) {
      auto it = std::find(v.begin(), v.end(), &c);
      if (it != v.end()) {
        v.erase(it);
        return true;
      }
      return false;
    };
    // Losing a solid changes the compound, mass centre and inertia, so the body must be rebuilt.
    // Losing a trigger changes none of these.
    if (drop(b.solids)) b.dirty = true;
    drop(b.triggers);
  }
  s.body = nullptr;
  s.attached = false;
}

// Takes one of two paths. A solid with a body is only listed there and becomes part of the
// compound in RebuildBody; everything else gets its own collision object. The collider must be
// detached beforehand, or it would be listed twice.
void WorldImpl::Attach(Collider& c, Rigidbody* body) {
  ShapeState& s = *c.state_;
  s.body = body;
  s.trigger = c.isTrigger;
  s.attached = true;
  // Zero stands for no known pose, so the next comparison with a ChainKey is expected to differ.
  s.poseKey = 0;
  // Sorting by serial makes the child order independent of the order of attaching. With serials 2,
  // 5 and 9 in the list, 7 goes in before 9.
  auto bySerial = [](Collider* a, Collider* b) { return a->serial() < b->serial(); };
  if (body && !c.isTrigger) {
    auto& v = body->state_->solids;
    v.insert(std::upper_bound(v.begin(), v.end(), &c, bySerial), &c);
    body->state_->dirty = true;
    return;
  }
  if (body) {
    auto& v = body->state_->triggers;
    v.insert(std::upper_bound(v.begin(), v.end(), &c, bySerial), &c);
  }
  BuildShape(c);
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(s.shape.get());
  object->setUserPointer(&c);
  object->setFriction(0.6f);
  int flags = object->getCollisionFlags();
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (body)
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  else
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  object->setCollisionFlags(flags);
  // Must be set before addCollisionObject, since adding the object can already run PairFilter,
  // which reads the kind and user pointer.
  object->setUserIndex(
      int(!body ? (c.isTrigger ? Kind::StaticTrigger : Kind::Static) : Kind::BodyTrigger));
  object->setActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  s.object = std::move(object);
  // Placed before it is added, so its first bounding box is computed at the right spot.
  PlaceOwnObject(c);
  short group = short(body ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::StaticFilter);
  world_->addCollisionObject(s.object.get(), group, short(btBroadphaseProxy::AllFilter));
}

// Does nothing when the shape is clean and the scale is the one it was built for, so callers may
// call it freely.
void WorldImpl::BuildShape(Collider& c) {
  ShapeState& s = *c.state_;
  // Shape sizes must not be negative, so a mirrored scale of -2 builds the same shape as 2.
  Vec3 scale = glm::abs(c.transform().lossyScale());
  if (!IsFinite(scale)) scale = {1, 1, 1};
  if (!s.shapeDirty && s.shape && scale == s.builtScale) return;
  // The old shape is parked instead of deleted because a collision object or compound may still
  // point to it. Sync empties the list once everything has been switched over.
  if (s.shape) retired_.push_back(std::move(s.shape));
  s.shape = c.BuildShape(scale);
  s.builtScale = scale;
  s.shapeDirty = false;
  if (s.object) {
    s.object->setCollisionShape(s.shape.get());
    world_->updateSingleAabb(s.object.get());
  }
  // The body's compound holds a raw pointer to the old shape, so it has to be rebuilt. RebuildBody
  // calls this method too and clears the flag at its end.
  if (s.body && !s.trigger && s.body->state_) s.body->state_->dirty = true;
}

// Moves a collider's own object to its Transform. It must not be called for solids on a body,
// which have no object.
void WorldImpl::PlaceOwnObject(Collider& c) {
  ShapeState& s = *c.state_;
  Transform& t = c.transform();
  Vec3 p = t.position();
  Quat q = t.rotation();
  if (!IsFinite(p) || !IsFinite(q)) {
    if (!s.badPoseReported)
      Log::Error("Physics: '{}' has an invalid position; its collider stays where it was",
                 c.gameObject().path());
    s.badPoseReported = true;
    return;
  }
  // The offset uses the signed scale, unlike the shape's size, so mirroring moves the centre to
  // the other side. With position (1,0,0), no rotation, centre (0,1,0) and scale 2 the object
  // lands at (1,2,0).
  Vec3 centre = p + q * (c.ShapeCenter() * t.lossyScale());
  s.object->setWorldTransform(ToBt(centre, q));
  s.object->setInterpolationWorldTransform(s.object->getWorldTransform());
  // There is no broadphase handle while Attach is still preparing the object.
  if (s.object->getBroadphaseHandle()) world_->updateSingleAabb(s.object.get());
}

// ---- bodies ----

namespace {
// Volume of the bounding box, not of the shape: a sphere of radius 0.5 counts as 1 instead of
// about 0.52. The lower limit keeps the sum that RebuildBody divides by above zero.
float ShapeVolume(const btCollisionShape* shape) {
  btVector3 lo, hi;
  shape->getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 d = hi - lo;
  return std::max(1e-6f, d.x() * d.y() * d.z());
}

// Pose of `t` relative to `stop` (an ancestor), from local values only.
void RelativePose(const Transform& t, const Transform* stop, Vec3& pos, Quat& rot, Vec3& scale) {
  pos = {0, 0, 0};
  rot = math::kIdentity;
  scale = {1, 1, 1};
  // Works from the child upwards, applying each parent's scale, rotation and position to the
  // result so far. A child at (1,0,0) under a parent at (0,1,0) with scale 2 gives (2,1,0). The
  // scale of stop is left out, so a caller that needs it multiplies it in.
  for (const Transform* p = &t; p && p != stop; p = p->parent()) {
    pos = p->localPosition() + p->localRotation() * (p->localScale() * pos);
    rot = p->localRotation() * rot;
    scale = p->localScale() * scale;
  }
}
}  // namespace

// Builds the compound, mass centre, mass and inertia from the component, then creates the Bullet
// body or updates the existing one. The body is out of the world while its flags, mass and shape
// change, and is added again with the fitting group and mask.
void WorldImpl::RebuildBody(Rigidbody& b) {
  BodyState& s = *b.state_;
  Transform& t = b.transform();
  Vec3 objectScale = t.lossyScale();
  if (!IsFinite(objectScale)) objectScale = {1, 1, 1};

  // Children in the body's frame (before the centre of mass shift).
  struct Child {
    btTransform pose;
    btCollisionShape* shape;
    float volume;
  };
  std::vector<Child> children;
  for (Collider* c : s.solids) {
    BuildShape(*c);
    Vec3 pos;
    Quat rot;
    Vec3 scale;
    RelativePose(c->transform(), &t, pos, rot, scale);
    // Bullet bodies carry no scale, so the body's own scale is baked into the child poses here.
    pos *= objectScale;
    scale *= objectScale;
    Vec3 centre = pos + rot * (c->ShapeCenter() * scale);
    // Measured only up to the body, so moving the whole body does not count as a change of its
    // compound.
    c->state_->poseKey = ChainKey(c->transform(), &t);
    children.push_back(
        {ToBt(centre, rot), c->state_->shape.get(), ShapeVolume(c->state_->shape.get())});
  }
  Vec3 com{0, 0, 0};
  if (b.centerOfMassSet_) {
    com = b.centerOfMass_ * objectScale;
  } else if (!children.empty()) {
    float total = 0;
    for (auto& ch : children) {
      // Average of the child centres weighted by box volume: volume 1 at x = 0 and volume 2 at x =
      // 3 put the centre at x = 2.
      com += FromBt(ch.pose.getOrigin()) * ch.volume;
      total += ch.volume;
    }
    com /= total;
  }
  s.com = com;

  std::unique_ptr<btCollisionShape> shape;
  if (children.empty()) {
    shape = std::make_unique<btEmptyShape>();
  } else {
    auto compound = std::make_unique<btCompoundShape>(false, int(children.size()));
    for (auto& ch : children) {
      btTransform pose = ch.pose;
      // Bullet's body origin is its centre of mass, so the children shift the other way. With the
      // centre at x = 2, children at 0 and 3 move to -2 and 1.
      pose.setOrigin(pose.getOrigin() - ToBt(com));
      compound->addChildShape(pose, ch.shape);
    }
    shape = std::move(compound);
  }

  bool kinematic = b.isKinematic_;
  // Bullet treats mass 0 as immovable, which suits a kinematic body. A simulated one therefore
  // gets a tiny positive mass at least.
  float mass = kinematic ? 0.0f : std::max(b.mass_, 1e-7f);
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    // An empty shape cannot compute inertia, so a body without solids gets a tenth of its mass on
    // each axis, for example 0.2 for mass 2.
    if (children.empty())
      inertia = btVector3(1, 1, 1) * (0.1f * mass);
    else
      shape->calculateLocalInertia(mass, inertia);
  }

  Vec3 p = t.position();
  Quat q = t.rotation();
  if (!IsFinite(p) || !IsFinite(q)) {
    if (!s.badPoseReported)
      Log::Error("Physics: '{}' has an invalid position; its body stays where it was",
                 b.gameObject().path());
    s.badPoseReported = true;
    p = s.lastGoodPosition;
    q = s.lastGoodRotation;
  }
  // From here on the pose is that of the mass centre, not of the Transform. WriteBack does the
  // reverse.
  btTransform pose = ToBt(p + q * com, q);

  Vec3 velocity = b.pendingVelocity_, angular = b.pendingAngular_;
  // A live body's current motion wins over the pending values, so a rebuild in mid-flight does not
  // stop it.
  if (s.body) {
    velocity = FromBt(s.body->getLinearVelocity());
    angular = FromBt(s.body->getAngularVelocity());
    world_->removeRigidBody(s.body.get());
  }
  // The Bullet body points to the old compound until setCollisionShape below, so it is kept in
  // retired_ until the end of Sync.
  if (s.compound) retired_.push_back(std::move(s.compound));
  s.compound = std::move(shape);

  if (!s.body) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s.compound.get(), inertia);
    info.m_friction = 0.6f;
    info.m_restitution = 0;
    s.body = std::make_unique<btRigidBody>(info);
  } else {
    s.body->setCollisionShape(s.compound.get());
    s.body->setMassProps(mass, inertia);
  }
  btRigidBody& rb = *s.body;
  rb.setUserPointer(&b);
  rb.setUserIndex(int(Kind::Body));
  int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (!s.motion) s.motion = std::make_unique<KinematicState>();
    // Bullet reads the pose of a kinematic body from its motion state, so this must hold the new
    // pose before the next step.
    s.motion->pose = pose;
    rb.setMotionState(s.motion.get());
    rb.setActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setMotionState(nullptr);
    s.motion.reset();
    // A plain setActivationState is ignored while the state is DISABLE_DEACTIVATION, so a body
    // that was kinematic or had a vehicle would never sleep again.
    rb.forceActivationState(ACTIVE_TAG);
  }
  rb.setCollisionFlags(flags);
  // Stops the world from overwriting the body's gravity when it is added or when Step sets the
  // world gravity, which would undo useGravity being off.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  // Depends on the orientation and the inertia, so it comes after both have been set.
  rb.updateInertiaTensor();
  rb.setDamping(std::clamp(b.drag_, 0.0f, 1.0f), std::clamp(b.angularDrag_, 0.0f, 1.0f));
  auto c = b.constraints_;
  using RC = RigidbodyConstraints;
  // A factor of 0 blocks motion along that world axis.
  rb.setLinearFactor(btVector3(HasFlag(c, RC::FreezePositionX) ? 0 : 1,
                               HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                               HasFlag(c, RC::FreezePositionZ) ? 0 : 1));
  rb.setAngularFactor(btVector3(HasFlag(c, RC::FreezeRotationX) ? 0 : 1,
                                HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                                HasFlag(c, RC::FreezeRotationZ) ? 0 : 1));
  short group =
      short(kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter);
  short mask = short(children.empty() ? 0 : btBroadphaseProxy::AllFilter);
  world_->addRigidBody(&rb, group, mask);
  rb.setGravity(b.useGravity_ && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  if (!kinematic) {
    // Multiplying by the factors drops carried velocity on axes that have been frozen meanwhile.
    rb.setLinearVelocity(ToBt(velocity) * rb.getLinearFactor());
    rb.setAngularVelocity(ToBt(angular) * rb.getAngularFactor());
  }
  // Used up now; left in place, they would be applied again if a body were created later.
  b.pendingVelocity_ = b.pendingAngular_ = {0, 0, 0};
  s.poseKey = ChainKey(t, nullptr);
  s.lastGoodPosition = p;
  s.lastGoodRotation = q;
  s.dirty = false;
  // The vehicle's wheel positions are relative to the mass centre, which may have moved.
  s.wheelsDirty = true;
}

void WorldImpl::RebuildVehicle(Rigidbody& b) {
  BodyState& s = *b.state_;
  // The old vehicle is removed and dropped before its raycaster, which it points to. With no
  // wheels left the body goes on without a vehicle.
  if (s.vehicle) world_->removeVehicle(s.vehicle.get());
  s.vehicle.reset();
  s.raycaster.reset();
  s.wheelsDirty = false;
  if (s.wheels.empty() || !s.body) return;
  s.raycaster = std::make_unique<VehicleRaycaster>(*world_, s.body.get());
  btRaycastVehicle::btVehicleTuning tuning;
  s.vehicle = std::make_unique<btRaycastVehicle>(tuning, s.body.get(), s.raycaster.get());
  // Axis numbers for right, up and forward: x, y and z.
  s.vehicle->setCoordinateSystem(0, 1, 2);
  Transform& t = b.transform();
  // A sleeping chassis would not respond to its wheels, so a body with a vehicle is kept awake.
  s.body->setActivationState(DISABLE_DEACTIVATION);
  const float mass = std::max(b.mass_, 1e-3f);
  const float dt = std::max(Time::fixedDeltaTime(), 1e-4f);
  for (size_t i = 0; i < s.wheels.size(); ++i) {
    WheelCollider& w = *s.wheels[i];
    Vec3 pos;
    Quat rot;
    Vec3 scale;
    RelativePose(w.transform(), &t, pos, rot, scale);
    // The wheel hangs from its centre by up to the suspension distance.
    Vec3 attach = pos + rot * w.center - s.com;
    float radius = w.radius > 0 ? w.radius : 0.01f;
    float travel = std::max(w.suspensionDistance, 0.001f);
    // Bullet scales these by the chassis mass; all wheels together must stay within what one
    // explicit step integrates, or the chassis bounces ever higher.
    const float n = float(s.wheels.size());
    // With a step of 0.02 and four wheels the cap is 0.5 / (0.0004 * 4) = 312.5. A spring of 35000
    // on mass 1500 gives about 23 and passes; on mass 50 it would give 700 and is cut to 312.5.
    tuning.m_suspensionStiffness =
        std::min(std::max(w.suspensionSpring.spring, 0.0f) / mass, 0.5f / (dt * dt * n));
    tuning.m_suspensionCompression =
        std::min(std::max(w.suspensionSpring.damper, 0.0f) / mass, 0.5f / (dt * n));
    tuning.m_suspensionDamping = tuning.m_suspensionCompression;
    // Bullet expects this one in centimetres, so 0.2 becomes 20.
    tuning.m_maxSuspensionTravelCm = travel * 100;
    tuning.m_frictionSlip = std::max(w.forwardFriction, 0.0f) * 10;
    tuning.m_maxSuspensionForce = 1e7f;
    btWheelInfo& info = s.vehicle->addWheel(ToBt(attach), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                            travel, radius, tuning, i == 0);
    info.m_rollInfluence = 0.1f;
    // Step addresses wheels by this index, so it must equal the order of the addWheel calls.
    w.index_ = int(i);
    w.body_ = &b;
  }
  world_->addVehicle(s.vehicle.get());
}

// ---- per step ----

void WorldImpl::Sync() {
  // Cleared at the start, so a request made while Sync runs is not lost.
  needsSync_ = false;
  if (topologyDirty_) {
    topologyDirty_ = false;
    for (Collider* c : colliders_) {
      Rigidbody* want = c->isActiveAndEnabled() ? LiveBodyOf(*c) : nullptr;
      ShapeState& s = *c->state_;
      // Colliders whose owner is unchanged are left alone, which keeps their trigger pairs and the
      // body's compound.
      if (!s.attached || s.body != want) {
        QueueExits(*c);
        Detach(*c);
        Attach(*c, want);
      }
    }
    for (Rigidbody* b : bodies_) {
      std::vector<WheelCollider*> want;
      for (WheelCollider* w : wheels_) {
        Rigidbody* owner = nullptr;
        for (SceneObject* o = &w->gameObject(); o && !owner; o = o->parent())
          for (Rigidbody* rb : o->FindComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) owner = rb;
        if (owner == b) want.push_back(w);
      }
      // Compares order as well as content, since a wheel's position in the list is its index in
      // the vehicle.
      if (want != b->state_->wheels) {
        b->state_->wheels = std::move(want);
        b->state_->wheelsDirty = true;
      }
    }
  }
  for (Collider* c : colliders_) {
    ShapeState& s = *c->state_;
    if (s.trigger != c->isTrigger) {
      QueueExits(*c);
      // Detach clears s.body, so the owner is remembered for attaching again.
      Rigidbody* body = s.body;
      Detach(*c);
      Attach(*c, body);
    }
    // An object of its own follows its full chain of parents. A solid in a compound is compared
    // only up to its body, and a change there means rebuilding the body.
    if (s.object) {
      uint64_t key = ChainKey(c->transform(), nullptr);
      if (s.shapeDirty || key != s.poseKey) {
        BuildShape(*c);
        PlaceOwnObject(*c);
        s.poseKey = key;
      }
    } else if (s.body) {
      if (s.shapeDirty) s.body->state_->dirty = true;
      uint64_t key = ChainKey(c->transform(), &s.body->transform());
      if (key != s.poseKey) s.body->state_->dirty = true;
    }
  }
  // Runs after the collider pass, which may just have marked bodies dirty.
  for (Rigidbody* b : bodies_) {
    BodyState& s = *b->state_;
    if (s.dirty) {
      RebuildBody(*b);
    } else {
      uint64_t key = ChainKey(b->transform(), nullptr);
      // WriteBack stores the key after each write, so a difference here means something other than
      // the simulation moved the Transform or one of its parents.
      if (key != s.poseKey) {
        // Moved by code: the body jumps there.
        Transform& t = b->transform();
        Vec3 p = t.position();
        Quat q = t.rotation();
        if (IsFinite(p) && IsFinite(q)) {
          btTransform pose = ToBt(p + q * s.com, q);
          if (s.motion) s.motion->pose = pose;
          s.body->setWorldTransform(pose);
          s.body->setInterpolationWorldTransform(pose);
          // A sleeping body would otherwise hang in its new place without falling.
          s.body->activate(true);
          world_->updateSingleAabb(s.body.get());
          s.lastGoodPosition = p;
          s.lastGoodRotation = q;
        } else if (!s.badPoseReported) {
          s.badPoseReported = true;
          Log::Error("Physics: '{}' has an invalid position; its body stays where it was",
                     b->gameObject().path());
        }
        // Stored even for an invalid pose, so the body is not examined again until its Transform
        // changes.
        s.poseKey = key;
      }
    }
    if (s.wheelsDirty) RebuildVehicle(*b);
    // Attached triggers ride along.
    for (Collider* trig : s.triggers) {
      ShapeState& ts = *trig->state_;
      if (!ts.object) continue;
      BuildShape(*trig);
      PlaceOwnObject(*trig);
    }
  }
  // Every rebuilt object points to its new shape by now, so nothing in the world uses the old
  // ones.
  if (!retired_.empty()) retired_.clear();
  syncedChanges_ = Transform::changeCount();
}

// Runs one fixed step from start to end. Transforms changed by code must enter Bullet before the
// simulation, and simulated poses must be back in the Transforms before trigger messages go out.
void WorldImpl::Step(float dt) {
  Sync();
  for (Rigidbody* b : bodies_) {
    BodyState& s = *b->state_;
    if (!s.vehicle) continue;
    for (WheelCollider* w : s.wheels) {
      int i = w->index_;
      if (i < 0) continue;
      float r = w->radius > 0 ? w->radius : 0.01f;
      s.vehicle->setSteeringValue(w->steerAngle * math::kDeg2Rad, i);
      // Torque divided by radius gives the push at the ground: 100 on a wheel of radius 0.5 gives
      // 200.
      s.vehicle->applyEngineForce(w->motorTorque / r, i);
      // Without brakes a wheel still loses a little to rolling resistance, so a vehicle
      // left alone comes to rest.
      float load = b->mass_ * glm::length(gravity) / float(s.wheels.size());
      // Each wheel carries an equal share of the weight. Mass 1200 at gravity 9.81 on four wheels
      // is 2943 each, and 0.015 of that adds a drag of about 44.
      float brake = std::max(w->brakeTorque, 0.0f) / r + 0.015f * load;
      // Bullet takes the brake as an impulse limit, hence force times dt. A wheel that is driven
      // and not braked gets 0, without the rolling drag.
      s.vehicle->setBrake(w->motorTorque != 0 && w->brakeTorque <= 0 ? 0 : brake * dt, i);
      if (w->motorTorque != 0 || w->brakeTorque != 0) s.body->activate(true);
    }
  }
  world_->setGravity(ToBt(gravity));
  // Zero substeps makes Bullet advance by exactly dt once, with no time left over and no
  // interpolated poses.
  world_->stepSimulation(dt, 0, dt);
  // Bullet computed the boxes before it moved the bodies, so they are brought up to the final
  // poses.
  world_->updateAabbs();
  WriteBack();
  // The poses just written came from the bodies: nothing to bring back in.
  syncedChanges_ = Transform::changeCount();
  // Comes last so that callbacks see the new poses. Transforms they move are counted after
  // syncedChanges_ was taken, so they still show up as changes.
  UpdateTriggers();
}

void WorldImpl::WriteBack() {
  for (Rigidbody* b : bodies_) {
    BodyState& s = *b->state_;
    // A kinematic body follows its Transform, never the other way round.
    if (!s.body || b->isKinematic_) continue;
    btRigidBody& rb = *s.body;
    // A sleeping body has not moved, so its Transform is left untouched.
    if (!rb.isActive() && s.vehicle == nullptr) continue;
    const btTransform& pose = rb.getWorldTransform();
    Quat q = glm::normalize(FromBt(pose.getRotation()));
    // Turns the mass centre back into the Transform's position, the inverse of p + q * com in
    // RebuildBody.
    Vec3 p = FromBt(pose.getOrigin()) - q * s.com;
    if (!IsFinite(p) || !IsFinite(q) || !IsFinite(FromBt(rb.getLinearVelocity()))) {
      if (!s.badPoseReported)
        Log::Error("Physics: the body of '{}' went out of bounds; it is put back and stopped",
                   b->gameObject().path());
      s.badPoseReported = true;
      // The last good pose is that of the Transform, so the mass centre offset is added again for
      // Bullet.
      btTransform good = ToBt(s.lastGoodPosition + s.lastGoodRotation * s.com, s.lastGoodRotation);
      rb.setWorldTransform(good);
      rb.setInterpolationWorldTransform(good);
      rb.setLinearVelocity({0, 0, 0});
      rb.setAngularVelocity({0, 0, 0});
      p = s.lastGoodPosition;
      q = s.lastGoodRotation;
    }
    b->transform().SetPositionAndRotation(p, q);
    s.lastGoodPosition = p;
    s.lastGoodRotation = q;
    // Without this the next Sync would take the step's own result for a move by code and wake the
    // body.
    s.poseKey = ChainKey(b->transform(), nullptr);
  }
  // A second pass, since a trigger's place comes from Transforms that the first pass may still be
  // changing.
  for (Rigidbody* b : bodies_)
    for (Collider* trig : b->state_->triggers)
      if (trig->state_->object) PlaceOwnObject(*trig);
}

// ---- triggers ----

void WorldImpl::UpdateTriggers() {
  scratch_.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // Two solids in contact are no trigger pair.
    if (o0->hasContactResponse() && o1->hasContactResponse()) continue;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      // Bullet also keeps contact points for shapes that are near but not touching; those have a
      // positive distance.
      if (pt.getDistance() > 0) continue;
      Collider* a = ColliderOf(o0, pt.m_index0);
      Collider* b = ColliderOf(o1, pt.m_index1);
      if (!a || !b || a == b) continue;
      // The lower serial goes first, so one pair cannot appear in both orders.
      if (a->serial() > b->serial()) std::swap(a, b);
      scratch_.emplace_back(a, b);
    }
  }
  auto order = [](const std::pair<Collider*, Collider*>& x,
                  const std::pair<Collider*, Collider*>& y) {
    if (x.first->serial() != y.first->serial()) return x.first->serial() < y.first->serial();
    return x.second->serial() < y.second->serial();
  };
  // Sorting brings duplicates from several contact points together and is needed by set_difference
  // below.
  std::sort(scratch_.begin(), scratch_.end(), order);
  scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
  // Exits, then enters, each in pair order.
  std::vector<std::pair<Collider*, Collider*>> changes;
  // If A-B and A-C touched before and now A-C and B-C do, A-B is an exit, B-C an enter, and A-C
  // raises nothing.
  std::set_difference(touching_.begin(), touching_.end(), scratch_.begin(), scratch_.end(),
                      std::back_inserter(changes), order);
  for (auto& [a, b] : changes) Queue(false, a, b);
  changes.clear();
  std::set_difference(scratch_.begin(), scratch_.end(), touching_.begin(), touching_.end(),
                      std::back_inserter(changes), order);
  for (auto& [a, b] : changes) Queue(true, a, b);
  touching_.swap(scratch_);
  Deliver();
}

// Ends all pairs of one collider at once. Erasing in place keeps touching_ sorted, which
// UpdateTriggers depends on; the index stays put after an erase because the next pair slides into
// it.
void WorldImpl::QueueExits(Collider& c) {
  for (size_t i = 0; i < touching_.size();) {
    auto [a, b] = touching_[i];
    if (a == &c || b == &c) {
      Queue(false, a, b);
      touching_.erase(touching_.begin() + long(i));
    } else {
      ++i;
    }
  }
}

void WorldImpl::Deliver() {
  // A nested call returns at once, and the outer loop reaches the added events because it checks
  // the queue size on every pass.
  if (delivering_) return;
  delivering_ = true;
  // A callback may switch colliders off, which queues more exits behind these.
  for (size_t i = 0; i < queue_.size(); ++i) {
    // Taken by value, since a callback may add events and make the queue move its storage.
    Event e = queue_[i];
    Message m = e.enter ? Message::OnTriggerEnter : Message::OnTriggerExit;
    auto send = [&](Collider& self, Rigidbody* rb, Collider& other) {
      SceneObject& own = self.gameObject();
      own.SendMessage(m, other);
      // The body's object hears about the contact as well, but only if it is another object, so no
      // object gets the message twice from one send.
      if (rb && &rb->gameObject() != &own) rb->gameObject().SendMessage(m, other);
    };
    send(*e.a, e.bodyA, *e.b);
    send(*e.b, e.bodyB, *e.a);
  }
  queue_.clear();
  delivering_ = false;
}

}  // namespace physics_detail

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<physics_detail::WorldImpl>()) {
  // The world made last becomes the current one.
  physics_detail::gCurrent = this;
}

PhysicsWorld::~PhysicsWorld() {
  // Destroying a world that has already been replaced leaves the newer one current.
  if (physics_detail::gCurrent == this) physics_detail::gCurrent = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
  return physics_detail::gCurrent;
}

void PhysicsWorld::OnFixedStep(float dt) {
  impl_->Step(dt);
}

void PhysicsWorld::Sync() {
  impl_->Sync();
}

void Physics::SyncTransforms() {
  // Does nothing when there is no world.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->Sync();
}

size_t PhysicsWorld::bodyCount() const {
  return impl_->bodyCount();
}

}  // namespace sd
