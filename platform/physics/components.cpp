// Collider shapes, Rigidbody and WheelCollider components: the values they keep and how they
// join and leave the world.

#include <BulletCollision/CollisionShapes/btShapeHull.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/internal/world.h"

namespace sd {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
constexpr float kMinSize = 0.001f;
// Every collider takes the next number when constructed, so serials follow construction order.
uint64_t gNextSerial = 1;

// Returns v only when it is finite and above zero. NaN, infinity, zero and negatives are logged
// with the object's path and replaced by the fallback.
float Positive(float v, float fallback, const Component& c, const char* what) {
  if (std::isfinite(v) && v > 0) return v;
  Log::Error("Physics: '{}' has a {} of {}; using {}", c.gameObject().path(), what, v, fallback);
  return fallback;
}

physics_detail::WorldImpl* WorldOf(const Component&) {
  PhysicsWorld* w = PhysicsWorld::Current();
  return w ? &w->impl() : nullptr;
}
}  // namespace

// ---- Collider ----

Collider::Collider()
    : serial_(gNextSerial++), state_(std::make_unique<physics_detail::ShapeState>()) {}

// Covers a collider destroyed while still in a world, which would otherwise be left with a
// reference to a dead object.
Collider::~Collider() {
  if (state_->world) state_->world->RemoveCollider(*this);
}

void Collider::OnEnable() {
  if (auto* w = WorldOf(*this)) w->AddCollider(*this);
}

// Uses the world stored in the state, not the current one, so the collider leaves the world that
// holds it.
void Collider::OnDisable() {
  if (state_->world) state_->world->RemoveCollider(*this);
}

// Nothing is rebuilt here. The flag is set even outside a world, so a change made while disabled
// isn't lost.
void Collider::MarkShapeDirty() {
  state_->shapeDirty = true;
  if (state_->world) state_->world->Touch();
}

// Inside a world the recorded answer is used. Otherwise the search starts at this object and
// climbs through its parents, passing over disabled bodies, and gives null when none is enabled.
Rigidbody* Collider::attachedRigidbody() const {
  if (state_->world && state_->attached) return state_->body;
  for (const SceneObject* o = &gameObject(); o; o = o->parent())
    for (Rigidbody* rb : o->FindComponents<Rigidbody>())
      if (rb->enabled()) return rb;
  return nullptr;
}

void Collider::GetBounds(Vec3& min, Vec3& max) const {
  const physics_detail::ShapeState& s = *state_;
  // Pending changes must be applied first, or the shape and transforms read below could be out of
  // date.
  if (s.world) s.world->Sync();
  btVector3 lo, hi;
  // A collider with its own collision object is measured directly; one that belongs to a body is
  // found in that body's compound shape.
  if (s.object && s.shape) {
    s.shape->getAabb(s.object->getWorldTransform(), lo, hi);
  } else if (s.body && s.body->state_->body && s.shape) {
    const auto& bs = *s.body->state_;
    auto it = std::find(bs.solids.begin(), bs.solids.end(), this);
    auto* compound = dynamic_cast<const btCompoundShape*>(bs.compound.get());
    if (!compound || it == bs.solids.end()) {
      min = max = transform().position();
      return;
    }
    // The position in solids is also the child index in the compound, so the two must stay in the
    // same order.
    int i = int(it - bs.solids.begin());
    s.shape->getAabb(bs.body->getWorldTransform() * compound->getChildTransform(i), lo, hi);
  } else {
    // Without a built shape the bounds shrink to a point at the object's position.
    min = max = transform().position();
    return;
  }
  min = FromBt(lo);
  max = FromBt(hi);
}

// Appends world-space triangles to what the buffers already hold, so several colliders can share
// one pair. Spheres and capsules are approximated by their enclosing boxes.
void Collider::AppendTriangles(std::vector<float>& vertices, std::vector<int>& indices) const {
  Transform& t = transform();
  Vec3 scale = t.lossyScale();
  auto emit = [&](const std::vector<Vec3>& local, const std::vector<int>& tris) {
    // Vertices are stored as three floats each: with 24 floats present the base is 8, and local
    // index 5 becomes 13.
    int base = int(vertices.size() / 3);
    for (Vec3 v : local) {
      Vec3 w = t.position() + t.rotation() * (v * scale);
      vertices.insert(vertices.end(), {w.x, w.y, w.z});
    }
    for (int i : tris) indices.push_back(base + i);
  };
  auto box = [&](Vec3 c, Vec3 h) {
    // The bits of i choose the signs of x, y and z: corner 5 is +x, -y, +z. The index table below
    // depends on this numbering.
    std::vector<Vec3> v;
    for (int i = 0; i < 8; ++i)
      v.push_back(c + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    // Faces wound counter-clockwise seen from outside, with +Y up (Recast's convention).
    static const std::vector<int> tris = {0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2,
                                          1, 3, 7, 1, 7, 5, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
    emit(v, tris);
  };
  if (auto* b = dynamic_cast<const BoxCollider*>(this)) {
    box(b->center(), glm::abs(b->size()) * 0.5f);
  } else if (auto* s = dynamic_cast<const SphereCollider*>(this)) {
    float r = s->radius();
    box(s->center(), Vec3{r, r, r});
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(this)) {
    Vec3 h{cap->radius(), cap->radius(), cap->radius()};
    // The half length is never less than the radius: height 1 with radius 0.8 gives 0.8, not 0.5.
    h[cap->direction()] = std::max(cap->height() * 0.5f, cap->radius());
    box(cap->center(), h);
  } else if (auto* m = dynamic_cast<const MeshCollider*>(this)) {
    emit(m->mesh().vertices, m->mesh().indices);
  }
}

// ---- shapes ----

void BoxCollider::SetCenter(Vec3 c) {
  // Setting the same value again must not cause a rebuild.
  if (center_ == c) return;
  center_ = c;
  MarkShapeDirty();
}
void BoxCollider::SetSize(Vec3 s) {
  if (size_ == s) return;
  size_ = s;
  MarkShapeDirty();
}
std::unique_ptr<btCollisionShape> BoxCollider::BuildShape(Vec3 scale) {
  Vec3 s = size_;
  for (int i = 0; i < 3; ++i) s[i] = Positive(s[i], kMinSize, *this, "box size");
  // The corrected size is written back, so the next build doesn't log the same error again.
  size_ = s;
  Vec3 half = s * scale * 0.5f;
  for (int i = 0; i < 3; ++i) half[i] = std::max(half[i], kMinSize * 0.5f);
  auto shape = std::make_unique<btBoxShape>(ToBt(half));
  // The margin may not exceed the thinnest half extent: a plate 0.02 thick gets 0.01 instead of
  // 0.04.
  shape->setMargin(std::min({0.04f, half.x, half.y, half.z}));
  return shape;
}

void SphereCollider::SetCenter(Vec3 c) {
  if (center_ == c) return;
  center_ = c;
  MarkShapeDirty();
}
void SphereCollider::SetRadius(float r) {
  if (radius_ == r) return;
  radius_ = r;
  MarkShapeDirty();
}
std::unique_ptr<btCollisionShape> SphereCollider::BuildShape(Vec3 scale) {
  radius_ = Positive(radius_, kMinSize, *this, "sphere radius");
  // A sphere can't be stretched, so the largest axis scale wins: radius 0.5 at scale (1, 2, 1)
  // becomes 1.
  float s = std::max({scale.x, scale.y, scale.z});
  return std::make_unique<btSphereShape>(std::max(radius_ * s, kMinSize));
}

void CapsuleCollider::SetCenter(Vec3 c) {
  if (center_ == c) return;
  center_ = c;
  MarkShapeDirty();
}
void CapsuleCollider::SetRadius(float r) {
  if (radius_ == r) return;
  radius_ = r;
  MarkShapeDirty();
}
void CapsuleCollider::SetHeight(float h) {
  if (height_ == h) return;
  height_ = h;
  MarkShapeDirty();
}
// An axis outside 0 to 2 falls back to Y, because the value is later used to index vectors.
void CapsuleCollider::SetDirection(int axis) {
  if (axis < 0 || axis > 2) {
    Log::Error("Physics: '{}' has a capsule direction of {}; using 1 (Y)", gameObject().path(),
               axis);
    axis = 1;
  }
  direction_ = axis;
  MarkShapeDirty();
}
std::unique_ptr<btCollisionShape> CapsuleCollider::BuildShape(Vec3 scale) {
  radius_ = Positive(radius_, kMinSize, *this, "capsule radius");
  height_ = Positive(height_, kMinSize, *this, "capsule height");
  int a = direction_;
  // The radius follows the larger scale of the two axes across the capsule; the height follows the
  // scale along it.
  float radial = a == 0   ? std::max(scale.y, scale.z)
                 : a == 1 ? std::max(scale.x, scale.z)
                          : std::max(scale.x, scale.y);
  float r = std::max(radius_ * radial, kMinSize);
  float h = height_ * scale[a];
  // Bullet's capsule height leaves out the round caps: height 2 with radius 0.5 leaves a cylinder
  // of 1. When nothing is left, the shape is a plain sphere.
  float cylinder = std::max(h - 2 * r, 0.0f);
  if (cylinder <= 0) return std::make_unique<btSphereShape>(r);
  if (a == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
  if (a == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
  return std::make_unique<btCapsuleShape>(r, cylinder);
}

// ---- mesh ----

namespace {
MeshCollider::MeshProvider& Provider() {
  static MeshCollider::MeshProvider provider;
  return provider;
}

// A triangle-mesh shape that owns its triangles.
struct MeshHolder {
  std::unique_ptr<btTriangleMesh> mesh;
};
// The holder is the first base so that the triangles are constructed before the Bullet shape and
// destroyed after it; the shape only keeps a pointer to them. Swapping the bases would hand it a
// mesh that isn't there yet.
class OwnedMeshShape final : private MeshHolder, public btBvhTriangleMeshShape {
 public:
  explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
      : MeshHolder{std::move(m)}, btBvhTriangleMeshShape(MeshHolder::mesh.get(), true) {}
};
}  // namespace

void MeshCollider::SetMeshProvider(MeshProvider provider) {
  Provider() = std::move(provider);
}

// Takes over the mesh and marks the shape dirty without comparing it to the old one, so every call
// asks for a rebuild.
void MeshCollider::SetMesh(CollisionMesh mesh) {
  mesh_ = std::move(mesh);
  haveMesh_ = true;
  MarkShapeDirty();
}

// A mesh that was set explicitly takes precedence. The provider is asked only when there is none,
// and its result is used only if it returns true.
void MeshCollider::Awake() {
  if (haveMesh_) return;
  CollisionMesh m;
  if (Provider() && Provider()(gameObject(), m)) SetMesh(std::move(m));
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(Vec3 scale) {
  // Indices must come in threes and each must name an existing vertex; a single bad one rejects
  // the whole mesh.
  bool valid = haveMesh_ && !mesh_.indices.empty() && mesh_.indices.size() % 3 == 0;
  if (valid)
    for (int i : mesh_.indices)
      if (i < 0 || size_t(i) >= mesh_.vertices.size()) valid = false;
  if (!valid) {
    Log::Error("Physics: the mesh collider of '{}' has no mesh; using a small box",
               gameObject().path());
    // A tiny box still gives the caller a usable shape instead of null.
    return std::make_unique<btBoxShape>(btVector3(kMinSize, kMinSize, kMinSize) * 0.5f);
  }
  Rigidbody* rb = attachedRigidbody();
  // Bullet's triangle-mesh shape is meant for geometry that dynamics don't move, so non-kinematic
  // bodies get a convex hull, as do triggers. A hull fills in hollows: a bowl becomes solid.
  if (convex || (rb && !rb->isKinematic()) || isTrigger) {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false puts off the bounds update, which is then done once after the last point
    // instead of for each.
    for (Vec3 v : mesh_.vertices) hull->addPoint(ToBt(v * scale), false);
    hull->recalcLocalAabb();
    hull->setMargin(0.01f);
    return hull;
  }
  auto tris = std::make_unique<btTriangleMesh>();
  for (size_t i = 0; i + 2 < mesh_.indices.size(); i += 3)
    tris->addTriangle(ToBt(mesh_.vertices[size_t(mesh_.indices[i])] * scale),
                      ToBt(mesh_.vertices[size_t(mesh_.indices[i + 1])] * scale),
                      ToBt(mesh_.vertices[size_t(mesh_.indices[i + 2])] * scale));
  return std::make_unique<OwnedMeshShape>(std::move(tris));
}

// ---- Rigidbody ----

Rigidbody::Rigidbody() : state_(std::make_unique<physics_detail::BodyState>()) {}

Rigidbody::~Rigidbody() {
  if (state_->world) state_->world->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  if (auto* w = WorldOf(*this)) w->AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (state_->world) state_->world->RemoveBody(*this);
}

// Marks the Bullet body as out of date. AddForce and AddTorque sync a dirty body before they act
// on it.
void Rigidbody::Changed() {
  state_->dirty = true;
  if (state_->world) state_->world->Touch();
}

// Bullet treats zero mass as static, so an invalid mass becomes a tiny positive one instead.
void Rigidbody::SetMass(float m) {
  if (!std::isfinite(m) || m <= 0) {
    Log::Error("Physics: '{}' has a mass of {}; using 1e-7", gameObject().path(), m);
    m = 1e-7f;
  }
  mass_ = m;
  Changed();
}
void Rigidbody::SetIsKinematic(bool k) {
  if (k == isKinematic_) return;
  isKinematic_ = k;
  Changed();
}
// Acts on the live body at once, without marking it dirty. It is also woken, since a sleeping body
// wouldn't start to fall.
void Rigidbody::SetUseGravity(bool g) {
  useGravity_ = g;
  if (state_->body && !isKinematic_) {
    state_->body->setGravity(g ? ToBt(state_->world->gravity) : btVector3(0, 0, 0));
    state_->body->activate(true);
  }
}
void Rigidbody::SetDrag(float d) {
  drag_ = std::max(d, 0.0f);
  Changed();
}
void Rigidbody::SetAngularDrag(float d) {
  angularDrag_ = std::max(d, 0.0f);
  Changed();
}
void Rigidbody::SetConstraints(RigidbodyConstraints c) {
  constraints_ = c;
  Changed();
}
// A centre set by the user wins. Otherwise the computed one is divided by the scale to give local
// units: 1.0 at scale 2 reads as 0.5. While the body is dirty that value is stale and the stored
// field is returned.
Vec3 Rigidbody::centerOfMass() const {
  if (centerOfMassSet_) return centerOfMass_;
  if (state_->body && !state_->dirty) return state_->com / transform().lossyScale();
  return centerOfMass_;
}
void Rigidbody::SetCenterOfMass(Vec3 c) {
  if (!physics_detail::IsFinite(c)) {
    Log::Error("Physics: '{}' was given an invalid centre of mass", gameObject().path());
    return;
  }
  centerOfMass_ = c;
  centerOfMassSet_ = true;
  Changed();
}

// A kinematic or not yet built body has no simulated velocity to read, so the last value stored by
// SetVelocity is returned.
Vec3 Rigidbody::velocity() const {
  if (state_->body && !isKinematic_) return FromBt(state_->body->getLinearVelocity());
  return pendingVelocity_;
}
void Rigidbody::SetVelocity(Vec3 v) {
  if (!physics_detail::IsFinite(v)) {
    Log::Error("Physics: '{}' was given an invalid velocity", gameObject().path());
    return;
  }
  if (state_->body && !isKinematic_) {
    // The linear factor is 0 on locked axes, so a velocity along them is dropped.
    state_->body->setLinearVelocity(ToBt(v) * state_->body->getLinearFactor());
    state_->body->activate(true);
  } else {
    pendingVelocity_ = v;
  }
}
Vec3 Rigidbody::angularVelocity() const {
  if (state_->body && !isKinematic_) return FromBt(state_->body->getAngularVelocity());
  return pendingAngular_;
}
void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!physics_detail::IsFinite(w)) {
    Log::Error("Physics: '{}' was given an invalid angular velocity", gameObject().path());
    return;
  }
  if (state_->body && !isKinematic_) {
    state_->body->setAngularVelocity(ToBt(w) * state_->body->getAngularFactor());
    state_->body->activate(true);
  } else {
    pendingAngular_ = w;
  }
}

// Force and Acceleration build up until the next step, while Impulse and VelocityChange alter the
// velocity at once. Kinematic bodies and objects without a Bullet body ignore the call.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
  if (!physics_detail::IsFinite(force)) {
    Log::Error("Physics: '{}' was given an invalid force", gameObject().path());
    return;
  }
  if (isKinematic_) return;
  if (state_->world && state_->dirty) state_->world->Sync();
  btRigidBody* rb = state_->body.get();
  if (!rb) return;
  btVector3 f = ToBt(force);
  float m = mass_;
  float dt = Time::fixedDeltaTime();
  switch (mode) {
    case ForceMode::Force:
      rb->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Bullet divides by the mass, so multiplying first makes the result independent of it: 5
      // m/s² on 2 kg is a force of 10.
      rb->applyCentralForce(f * m);
      break;
    case ForceMode::Impulse:
      rb->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      rb->applyCentralImpulse(f * m);
      break;
  }
  (void)dt;
  rb->activate(true);
}

// Follows the modes of AddForce, but an invalid torque is dropped without a log entry.
void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
  if (!physics_detail::IsFinite(torque) || isKinematic_) return;
  if (state_->world && state_->dirty) state_->world->Sync();
  btRigidBody* rb = state_->body.get();
  if (!rb) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      rb->applyTorque(t);
      break;
    case ForceMode::Acceleration:
      // Inverting the inverse inertia gives the inertia tensor, which plays the part mass has in
      // AddForce.
      rb->applyTorque(rb->getInvInertiaTensorWorld().inverse() * t);
      break;
    case ForceMode::Impulse:
      rb->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      rb->applyTorqueImpulse(rb->getInvInertiaTensorWorld().inverse() * t);
      break;
  }
  rb->activate(true);
}

Vec3 Rigidbody::position() const {
  return transform().position();
}
Quat Rigidbody::rotation() const {
  return transform().rotation();
}
// Writes the transform directly; no sweep is made here, so obstacles on the way don't stop the
// move.
void Rigidbody::MovePosition(Vec3 p) {
  transform().SetPosition(p);
}
void Rigidbody::MoveRotation(Quat q) {
  transform().SetRotation(q);
}
// False as well when there is no Bullet body.
bool Rigidbody::IsSleeping() const {
  return state_->body && !state_->body->isActive();
}
void Rigidbody::WakeUp() {
  if (state_->body) state_->body->activate(true);
}

// ---- WheelCollider ----

WheelCollider::WheelCollider() = default;

WheelCollider::~WheelCollider() {
  // The world may already be gone when a wheel is destroyed, hence the null test.
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().RemoveWheel(*this);
}

void WheelCollider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().AddWheel(*this);
}

void WheelCollider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->impl().RemoveWheel(*this);
}

Rigidbody* WheelCollider::attachedRigidbody() const {
  return body_;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  if (body_ && index_ >= 0 && body_->state_->vehicle) {
    // As of the last step (refreshing it here would clear the wheel's contact).
    btRaycastVehicle& v = *body_->state_->vehicle;
    const btTransform& t = v.getWheelInfo(index_).m_worldTransform;
    position = FromBt(t.getOrigin());
    // Normalised to remove rounding error from the matrix conversion.
    rotation = glm::normalize(FromBt(t.getRotation()));
    return;
  }
  // Without a vehicle the wheel is reported at its configured centre, with the object's own
  // rotation.
  position = transform().TransformPoint(center);
  rotation = transform().rotation();
}

bool WheelCollider::isGrounded() const {
  if (!body_ || index_ < 0 || !body_->state_->vehicle) return false;
  return body_->state_->vehicle->getWheelInfo(index_).m_raycastInfo.m_isInContact;
}

float WheelCollider::rpm() const {
  if (!body_ || index_ < 0 || !body_->state_->vehicle) return 0;
  const btWheelInfo& w = body_->state_->vehicle->getWheelInfo(index_);
  // Radians turned in the last step, divided by the step time, then converted to turns per minute:
  // 0.2 rad in 0.02 s is 10 rad/s, about 95.5 rpm. The lower limit prevents division by zero.
  return w.m_deltaRotation / std::max(Time::fixedDeltaTime(), 1e-4f) * 60.0f / (2 * math::kPi);
}

// Null when the hit has no collider, so callers must test it.
Transform* RaycastHit::transform() const {
  return collider ? &collider->transform() : nullptr;
}

}  // namespace sd
