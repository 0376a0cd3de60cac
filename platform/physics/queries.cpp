// Ray, sphere-sweep and overlap queries against the current physics world.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/world.h"

namespace sd {

using physics_detail::FromBt;
using physics_detail::Kind;
using physics_detail::ToBt;
using physics_detail::WorldImpl;

bool Physics::queriesHitTriggers = true;

namespace {

// Far enough for "unlimited" rays and sweeps, near enough for float precision.
constexpr float kFar = 100000.0f;

WorldImpl* ReadyWorld() {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w) return nullptr;
  w->impl().SyncForQuery();
  return &w->impl();
}

struct Filter {
  int mask;
  bool triggers;
  bool Accept(const Collider& c) const {
    int layer = c.gameObject().layer();
    return (mask & (1 << layer)) != 0 && (triggers || !c.isTrigger);
  }
};

Filter MakeFilter(int mask, QueryTriggerInteraction q) {
  bool triggers = q == QueryTriggerInteraction::Collide ||
                  (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
  return {mask, triggers};
}

// Checks the arguments every query shares; false means "no hit".
bool Prepare(Vec3 origin, Vec3& direction, float& maxDistance, const char* what) {
  if (!physics_detail::IsFinite(origin) || !physics_detail::IsFinite(direction) ||
      std::isnan(maxDistance)) {
    Log::Error("Physics: {} with an invalid origin or direction", what);
    return false;
  }
  float len = glm::length(direction);
  if (len < 1e-12f || maxDistance <= 0) return false;
  direction /= len;
  if (!(maxDistance < kFar)) maxDistance = kFar;
  return true;
}

// The distance from a point to a convex shape's surface, negative inside; +inf for shapes
// that have no inside (meshes). The solver measures from the shape's core and takes the
// shape's margin off itself: a sphere's or capsule's margin is its whole radius.
float SignedDistance(const btCollisionShape* shape, const btTransform& t, const btVector3& p) {
  if (!shape->isConvex()) return std::numeric_limits<float>::infinity();
  auto* convex = static_cast<const btConvexShape*>(shape);
  btGjkEpaSolver2::sResults res;
  return btGjkEpaSolver2::SignedDistance(p, 0, convex, t, res);
}

// Whether SignedDistance(shape, t, p) < margin. For spheres and capsules (every character) the
// figure is worked out directly, several times cheaper than the solver: the distance to the
// shape's core (its centre or axis segment) less its radius. Close to the margin, and at the
// core itself (where the solver measures depth instead), the solver decides.
bool Within(const btCollisionShape* shape, const btTransform& t, const btVector3& p, float margin) {
  constexpr float kBand = 1e-3f;
  const btVector3 q = t.invXform(p);
  btVector3 core(0, 0, 0);
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE:
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* capsule = static_cast<const btCapsuleShape*>(shape);
      const int up = capsule->getUpAxis();
      const float half = capsule->getHalfHeight();
      core[up] = std::clamp(q[up], -half, half);
      break;
    }
    default:
      return SignedDistance(shape, t, p) < margin;
  }
  const float fromCore = (q - core).length();
  const float d = fromCore - static_cast<const btConvexShape*>(shape)->getMargin();
  if (fromCore < kBand || std::abs(d - margin) < kBand) return SignedDistance(shape, t, p) < margin;
  return d < margin;
}

// The shape and world transform a query result refers to.
void ShapeOf(const btCollisionObject* o, int child, const btCollisionShape*& shape,
             btTransform& t) {
  shape = o->getCollisionShape();
  t = o->getWorldTransform();
  if (o->getUserIndex() == int(Kind::Body) && shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    if (child < 0 || child >= compound->getNumChildShapes()) child = 0;
    t = t * compound->getChildTransform(child);
    shape = compound->getChildShape(child);
  }
}

int ChildOf(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info) {
  if (o->getUserIndex() != int(Kind::Body) || !info) return -1;
  return info->m_triangleIndex;
}

// Whether every hit on the object would stand for the same collider and shape (anything but a
// body with several solids); then `child` is the child index its hits carry.
bool OneShape(const btCollisionObject* o, int& child) {
  child = -1;
  if (o->getUserIndex() != int(Kind::Body)) return true;
  const btCollisionShape* shape = o->getCollisionShape();
  if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
  if (static_cast<const btCompoundShape*>(shape)->getNumChildShapes() != 1) return false;
  child = 0;
  return true;
}

// For an object of one shape, whether a hit on it would be dropped anyway: filtered out, or
// the query starts within `margin` of its inside. Deciding that before Bullet's narrow phase
// spares the sweep or ray test against it, which for a character's own capsule (every probe
// starts inside it) is most of a probe's cost. Objects of several shapes go the long way.
bool SkipBeforeTest(const WorldImpl& w, const btCollisionObject* o, const Filter& filter,
                    const btVector3& from, float margin) {
  int child;
  if (!OneShape(o, child)) return false;
  Collider* c = w.ColliderOf(o, child);
  if (!c || !filter.Accept(*c)) return true;
  const btCollisionShape* shape;
  btTransform t;
  ShapeOf(o, child, shape, t);
  return Within(shape, t, from, margin);
}

// Keeps the nearest hit per collider, or only the nearest overall.
class HitSet {
 public:
  explicit HitSet(bool all) : all_(all) {}
  void Add(const RaycastHit& h) {
    if (!all_) {
      if (hits_.empty())
        hits_.push_back(h);
      else if (Before(h, hits_[0]))
        hits_[0] = h;
      return;
    }
    for (RaycastHit& x : hits_)
      if (x.collider == h.collider) {
        if (h.distance < x.distance) x = h;
        return;
      }
    hits_.push_back(h);
  }
  float nearest() const { return hits_.empty() ? 1e30f : hits_[0].distance; }
  std::vector<RaycastHit> Take() {
    std::sort(hits_.begin(), hits_.end(), Before);
    return std::move(hits_);
  }

 private:
  static bool Before(const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->serial() < b.collider->serial();
  }
  bool all_;
  std::vector<RaycastHit> hits_;
};

struct RayCallback final : btCollisionWorld::RayResultCallback {
  RayCallback(WorldImpl& w, btVector3 f, btVector3 t, float len, Filter filt, bool all)
      : world(w), from(f), to(t), length(len), filter(filt), hits(all), all(all) {}
  WorldImpl& world;
  btVector3 from, to;
  float length;
  Filter filter;
  HitSet hits;
  bool all;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o->getUserIndex() > 0 && RayResultCallback::needsCollision(proxy) &&
           !SkipBeforeTest(world, o, filter, from, 0);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    const btCollisionObject* o = r.m_collisionObject;
    int child = ChildOf(o, r.m_localShapeInfo);
    Collider* c = world.ColliderOf(o, child);
    float keep = all ? 1.0f : m_closestHitFraction;
    if (!c || !filter.Accept(*c)) return keep;
    const btCollisionShape* shape;
    btTransform t;
    ShapeOf(o, child, shape, t);
    int only;
    // the ray starts inside it (one-shape objects were checked before the test)
    if (!OneShape(o, only) && Within(shape, t, from, 0)) return keep;
    btVector3 n =
        normalInWorld ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.distance = r.m_hitFraction * length;
    h.point = FromBt(from.lerp(to, r.m_hitFraction));
    h.normal = math::Normalized(FromBt(n));
    h.collider = c;
    hits.Add(h);
    m_collisionObject = o;
    if (all) return 1.0f;
    m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
    return m_closestHitFraction;
  }
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
  SweepCallback(WorldImpl& w, btVector3 f, float r, float len, Filter filt, bool all)
      : world(w), from(f), radius(r), length(len), filter(filt), hits(all), all(all) {}
  WorldImpl& world;
  btVector3 from;
  float radius, length;
  Filter filter;
  HitSet hits;
  bool all;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o->getUserIndex() > 0 && ConvexResultCallback::needsCollision(proxy) &&
           !SkipBeforeTest(world, o, filter, from, radius);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    const btCollisionObject* o = r.m_hitCollisionObject;
    int child = ChildOf(o, r.m_localShapeInfo);
    Collider* c = world.ColliderOf(o, child);
    float keep = all ? 1.0f : m_closestHitFraction;
    if (!c || !filter.Accept(*c)) return keep;
    const btCollisionShape* shape;
    btTransform t;
    ShapeOf(o, child, shape, t);
    int only;
    // overlapping at the start (one-shape objects were checked before the test)
    if (!OneShape(o, only) && Within(shape, t, from, radius)) return keep;
    btVector3 n =
        normalInWorld ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit h;
    h.distance = r.m_hitFraction * length;
    h.point = FromBt(r.m_hitPointLocal);
    h.normal = math::Normalized(FromBt(n));
    h.collider = c;
    hits.Add(h);
    if (all) return 1.0f;
    m_closestHitFraction = std::min(m_closestHitFraction, r.m_hitFraction);
    return m_closestHitFraction;
  }
};

std::vector<RaycastHit> CastRay(Vec3 origin, Vec3 direction, float maxDistance, int mask,
                                QueryTriggerInteraction q, bool all) {
  if (!Prepare(origin, direction, maxDistance, "a raycast")) return {};
  WorldImpl* w = ReadyWorld();
  if (!w) return {};
  btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
  RayCallback cb(*w, from, to, maxDistance, MakeFilter(mask, q), all);
  w->world().rayTest(from, to, cb);
  return cb.hits.Take();
}

std::vector<Collider*> Overlap(WorldImpl& w, Vec3 centre, float radius, Filter filter) {
  std::vector<Collider*> out;
  btVector3 p = ToBt(centre), r(radius, radius, radius);
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
  w.ForEachShapeInBox(
      p - r, p + r,
      [&](Collider& c, const btCollisionObject* o, const btCollisionShape* shape,
          const btTransform& t) {
        if (!filter.Accept(c)) return;
        bool hit = false;
        if (shape->isConvex()) {
          hit = Within(shape, t, p, radius);
        } else {
          struct Contact : btCollisionWorld::ContactResultCallback {
            bool any = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
              if (cp.getDistance() < 0) any = true;
              return 0;
            }
          } contact;
          w.world().contactPairTest(&probe, const_cast<btCollisionObject*>(o), contact);
          hit = contact.any;
        }
        if (hit && std::find(out.begin(), out.end(), &c) == out.end()) out.push_back(&c);
      });
  std::sort(out.begin(), out.end(),
            [](Collider* a, Collider* b) { return a->serial() < b->serial(); });
  return out;
}

std::vector<RaycastHit> Sweep(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                              int mask, QueryTriggerInteraction q, bool all) {
  if (!Prepare(origin, direction, maxDistance, "a sphere cast")) return {};
  if (!(radius > 0)) {
    Log::Error("Physics: a sphere cast with a radius of {}", radius);
    return {};
  }
  WorldImpl* w = ReadyWorld();
  if (!w) return {};
  Filter filter = MakeFilter(mask, q);
  btVector3 from = ToBt(origin), to = ToBt(origin + direction * maxDistance);
  btSphereShape sphere(radius);
  SweepCallback cb(*w, from, radius, maxDistance, filter, all);
  w->world().convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                             btTransform(btQuaternion::getIdentity(), to), cb, 0);
  std::vector<RaycastHit> hits = cb.hits.Take();
  if (!all) return hits;
  for (Collider* c : Overlap(*w, origin, radius, filter)) {
    RaycastHit h;
    h.collider = c;
    h.normal = -direction;
    hits.insert(hits.begin(), h);
  }
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->serial() < b.collider->serial();
  });
  return hits;
}

}  // namespace

Vec3 Physics::gravity() {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? w->impl().gravity : Vec3{0, -9.81f, 0};
}

void Physics::SetGravity(Vec3 g) {
  PhysicsWorld* w = PhysicsWorld::Current();
  if (!w || !physics_detail::IsFinite(g)) return;
  w->impl().gravity = g;
  w->impl().TopologyChanged();
  for (Rigidbody* rb : Engine::Current().FindObjectsOfType<Rigidbody>())
    rb->SetUseGravity(rb->useGravity());
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
  auto hits = CastRay(origin, direction, maxDistance, layerMask, q, false);
  if (hits.empty()) return false;
  hit = hits[0];
  return true;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  return !CastRay(origin, direction, maxDistance, layerMask, q, false).empty();
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
  return CastRay(origin, direction, maxDistance, layerMask, q, true);
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction q) {
  auto hits = Sweep(origin, radius, direction, maxDistance, layerMask, q, false);
  if (hits.empty()) return false;
  hit = hits[0];
  return true;
}

std::vector<RaycastHit> Physics::SphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                               float maxDistance, int layerMask,
                                               QueryTriggerInteraction q) {
  return Sweep(origin, radius, direction, maxDistance, layerMask, q, true);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
  if (!physics_detail::IsFinite(position) || !(radius >= 0)) {
    Log::Error("Physics: an overlap test with an invalid position or radius");
    return {};
  }
  WorldImpl* w = ReadyWorld();
  if (!w) return {};
  return Overlap(*w, position, std::max(radius, 1e-6f), MakeFilter(layerMask, q));
}

}  // namespace sd
