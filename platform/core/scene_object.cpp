/*
 * Keeps the tree of scene objects, the callback life of their components and the transform maths.
 * An object owns its children and components and caches in inHierarchy_ whether it is active
 * together with everything above it. Refresh, SetEnabled and Attach act on changes, waking a
 * component once and telling the engine when it becomes live or dead. World positions are not
 * stored: transforms compute them by walking up the parents. Callbacks may change the tree during
 * a walk, so the loops that call them go by index and test the state at each step.
 */
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/internal/scheduler.h"
#include "platform/core/log.h"

namespace sd {

// ---- Component ----

Component::~Component() {
  if (indexSlot_ >= 0)
    if (Engine* engine = Engine::CurrentOrNull()) engine->Unindex(*this);
}

bool ComponentType::Has(Callback c) const {
  switch (c) {
    case Callback::FixedUpdate:
      return fixedUpdate != nullptr;
    case Callback::Update:
      return update != nullptr;
    case Callback::LateUpdate:
      return lateUpdate != nullptr;
    case Callback::OnApplicationPause:
      return onApplicationPause != nullptr;
    case Callback::OnApplicationFocus:
      return onApplicationFocus != nullptr;
    case Callback::OnApplicationQuit:
      return onApplicationQuit != nullptr;
    case Callback::Count:
      break;
  }
  return false;
}

namespace detail {
uint32_t NextComponentTypeId() {
  static uint32_t next = 0;
  return next++;
}
}  // namespace detail

// With the value unchanged or the component on its way out, only the flag is stored. The same
// holds on an inactive object, where Refresh reads the flag on activation. The live_ tests keep
// the engine from being told twice.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyPending_) {
    enabled_ = enabled;
    return;
  }
  enabled_ = enabled;
  if (this == object_->transform_) return;
  Engine& engine = Engine::Current();
  if (enabled && object_->inHierarchy_ && !live_)
    engine.OnBecameLive(*this);
  else if (!enabled && live_)
    engine.OnBecameDead(*this);
}

// A component on its way out starts nothing new: it gets no further callbacks of any kind.
RoutineHandle Component::StartRoutine(Routine routine) {
  if (destroyPending_) return {};
  return Engine::Current().scheduler().Start(*this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
  Engine::Current().scheduler().Stop(handle);
}
void Component::StopAllRoutines() {
  Engine::Current().scheduler().StopAll(*this);
}

void Component::Invoke(std::function<void()> fn, float seconds) {
  if (destroyPending_) return;
  Engine::Current().scheduler().InvokeLater(this, std::move(fn), seconds);
}
void Component::CancelInvoke() {
  Engine::Current().scheduler().CancelInvokes(*this);
}
bool Component::IsInvoking() const {
  return invokes_ > 0;
}

// ---- SceneObject ----

SceneObject::SceneObject(Scene& scene, std::string name) : name_(std::move(name)), scene_(&scene) {
  // The transform is the first component, so transform_ can be relied on from here on. Marking it
  // awoken and started keeps it out of those callbacks.
  auto t = std::unique_ptr<Transform>(new Transform());
  transform_ = t.get();
  t->type_ = &ComponentTypeOf<Transform>();
  t->object_ = this;
  t->awoken_ = t->started_ = true;
  std::fill(std::begin(t->slots_), std::end(t->slots_), -1);
  // Objects built without an engine (tools reading content) are simply not indexed.
  if (Engine* engine = Engine::CurrentOrNull()) engine->Index(*t);
  components_.push_back(std::move(t));
}

// The transform was added first and so goes last: destructors of other components can still reach
// it.
SceneObject::~SceneObject() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  while (!components_.empty()) components_.pop_back();
}

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("A layer must be between 0 and 31 ('{}' was given {})", name_, layer);
    return;
  }
  layer_ = layer;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Refresh();
}

// Compares the activity this object should have with the cached value and returns at once if they
// agree. That also prunes the walk: a child switched off by its own flag stays inactive when its
// parent changes, and its subtree is not visited.
void SceneObject::Refresh() {
  const bool should = activeSelf_ && !dying_ && (parent_ ? parent_->inHierarchy_ : scene_->live_);
  if (should == inHierarchy_) return;
  // Set before any callback, so that one calling SetActive on this object starts a nested Refresh
  // from the right state. The outer loop then sees inHierarchy_ reversed and stops.
  inHierarchy_ = should;
  Engine& engine = Engine::Current();
  if (should) {
    for (size_t i = 0; i < components_.size() && inHierarchy_; ++i) {
      Component& c = *components_[i];
      if (&c == transform_ || c.destroyPending_) continue;
      if (!c.awoken_) {
        // Marked before the call, so Awake is not repeated if it throws or leads back here.
        c.awoken_ = true;
        if (c.type_->awake) {
          try {
            c.type_->awake(c);
          } catch (const std::exception& e) {
            Engine::ReportError(c, "Awake", e.what());
          }
        }
      }
      // An Awake may have destroyed this component or its object.
      if (c.enabled_ && inHierarchy_ && !c.live_ && !c.destroyPending_) engine.OnBecameLive(c);
    }
    // Children follow after the components, so a parent's Awake runs before those of its children.
    for (size_t i = 0; i < children_.size() && inHierarchy_; ++i) children_[i]->Refresh();
  } else {
    for (size_t i = 0; i < components_.size() && !inHierarchy_; ++i) {
      Component& c = *components_[i];
      // Does not depend on live_, because a disabled component can have routines too.
      if (c.routines_) engine.scheduler().StopAll(c);
      if (c.live_) engine.OnBecameDead(c);
    }
    for (size_t i = 0; i < children_.size() && !inHierarchy_; ++i) children_[i]->Refresh();
  }
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

std::vector<std::unique_ptr<SceneObject>>& SceneObject::siblings() {
  return parent_ ? parent_->children_ : scene_->roots_;
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const SceneObject* o = parent_; o; o = o->parent_) p = o->name_ + "/" + p;
  return p;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component,
                                     const ComponentType& type) {
  Component& c = *component;
  Attach(std::move(component), type);
  return c;
}

// The reference stays valid after the move, since only the owning pointer changes hands. On an
// active object Awake runs before this returns; on an inactive one Refresh runs it at activation.
void SceneObject::Attach(std::unique_ptr<Component> owned, const ComponentType& type) {
  Component& c = *owned;
  c.type_ = &type;
  c.object_ = this;
  std::fill(std::begin(c.slots_), std::end(c.slots_), -1);
  Engine* engine = Engine::CurrentOrNull();
  if (engine) engine->Index(c);
  components_.push_back(std::move(owned));
  // A component added to an object on its way out goes with it, unwoken.
  if (beingDestroyed()) c.destroyPending_ = true;
  if (!inHierarchy_ || c.destroyPending_) return;
  c.awoken_ = true;
  if (type.awake) {
    try {
      type.awake(c);
    } catch (const std::exception& e) {
      Engine::ReportError(c, "Awake", e.what());
    }
  }
  if (c.enabled_ && inHierarchy_ && !c.live_ && !c.destroyPending_) engine->OnBecameLive(c);
}

bool SceneObject::HasHandler(Message m) const {
  // Trigger messages reach disabled components too; the others only enabled ones.
  const bool toDisabled = m == Message::OnTriggerEnter || m == Message::OnTriggerExit;
  for (auto& c : components_)
    if (c->type_->Has(m) && !c->destroyPending_ && (c->live_ || (toDisabled && inHierarchy_)))
      return true;
  return false;
}

namespace {
// The table holds untyped pointers, so the caller must name the Fn type that belongs to the
// message, or the call goes through the wrong signature. Each handler has its own try block, so
// one that throws is reported and the rest still get the message.
template <class Fn, class Call>
void Send(const std::vector<std::unique_ptr<Component>>& components, Message m, bool liveOnly,
          const char* name, Call&& call) {
  // Index loop: a handler may add components.
  for (size_t i = 0; i < components.size(); ++i) {
    Component& c = *components[i];
    void* fn = c.type().messages[size_t(m)];
    if (!fn || (liveOnly && !c.isActiveAndEnabled()) || c.destroyPending()) continue;
    try {
      call(reinterpret_cast<Fn>(fn), c);
    } catch (const std::exception& e) {
      Engine::ReportError(c, name, e.what());
    }
  }
}
const char* MessageName(Message m) {
  static const char* names[] = {"OnTriggerEnter", "OnTriggerExit", "OnAnimatorMove",
                                "OnPointerDown",  "OnPointerUp",   "OnPointerClick",
                                "OnPointerEnter", "OnPointerExit", "OnBeginDrag",
                                "OnDrag",         "OnEndDrag",     "OnDrop"};
  return names[size_t(m)];
}
}  // namespace

void SceneObject::SendMessage(Message m) {
  Send<ComponentType::Fn>(components_, m, true, MessageName(m),
                          [](ComponentType::Fn f, Component& c) { f(c); });
}

// Trigger messages reach disabled components too, as long as the object is active.
void SceneObject::SendMessage(Message m, Collider& collider) {
  // Send is told to include disabled components here, so the object's own activity has to be
  // tested first.
  if (!inHierarchy_) return;
  Send<ComponentType::ColliderFn>(
      components_, m, false, MessageName(m),
      [&](ComponentType::ColliderFn f, Component& c) { f(c, collider); });
}

void SceneObject::SendMessage(Message m, PointerEventData& data) {
  Send<ComponentType::PointerFn>(components_, m, true, MessageName(m),
                                 [&](ComponentType::PointerFn f, Component& c) { f(c, data); });
}

// ---- Transform ----

void Transform::Touch() {
  // Only this transform is marked. Its descendants move in the world as well, but their counters
  // stay as they are.
  ++version_;
  ++changeCount_;
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  Touch();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Touch();
}

Transform* Transform::parent() const {
  SceneObject* p = gameObject().parent_;
  return p ? p->transform_ : nullptr;
}

Transform& Transform::root() {
  Transform* t = this;
  while (Transform* p = t->parent()) t = p;
  return *t;
}

// Scale applies first, then rotation, then translation, and then the parents' matrices from the
// left. Nothing is cached, so each call walks to the root.
Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.0f), localScale_);
  if (Transform* p = parent()) return p->localToWorldMatrix() * local;
  return local;
}
Mat4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::position() const {
  if (Transform* p = parent()) return p->TransformPoint(localPosition_);
  return localPosition_;
}
Quat Transform::rotation() const {
  if (Transform* p = parent()) return glm::normalize(p->rotation() * localRotation_);
  return localRotation_;
}
Vec3 Transform::lossyScale() const {
  if (Transform* p = parent()) return p->lossyScale() * localScale_;
  return localScale_;
}

// Applies this transform and then each parent's. With scale 2, no rotation, position (10, 0, 0)
// and no parent, the point (1, 0, 0) becomes (12, 0, 0).
Vec3 Transform::TransformPoint(Vec3 p) const {
  Vec3 w = localRotation_ * (localScale_ * p) + localPosition_;
  if (Transform* parentT = parent()) return parentT->TransformPoint(w);
  return w;
}
// Undoes the same steps in reverse, outermost parent first: (12, 0, 0) less the position is (2, 0,
// 0), and divided by 2 is (1, 0, 0). An axis with scale 0 cannot be inverted and gives 0.
Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  Vec3 local = parent() ? parent()->InverseTransformPoint(p) : p;
  local = glm::inverse(localRotation_) * (local - localPosition_);
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y),
          safeDiv(local.z, localScale_.z)};
}
Vec3 Transform::TransformVector(Vec3 v) const {
  Vec3 w = localRotation_ * (localScale_ * v);
  if (Transform* p = parent()) return p->TransformVector(w);
  return w;
}
Vec3 Transform::InverseTransformVector(Vec3 v) const {
  Vec3 local = parent() ? parent()->InverseTransformVector(v) : v;
  local = glm::inverse(localRotation_) * local;
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y),
          safeDiv(local.z, localScale_.z)};
}

void Transform::SetPosition(Vec3 p) {
  SetLocalPosition(parent() ? parent()->InverseTransformPoint(p) : p);
}
void Transform::SetRotation(Quat q) {
  SetLocalRotation(parent() ? glm::inverse(parent()->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::Translate(Vec3 delta, Space relativeTo) {
  if (relativeTo == Space::Self) delta = TransformDirection(delta);
  SetPosition(position() + delta);
}
void Transform::Rotate(Vec3 eulerDegrees, Space relativeTo) {
  const Quat r = math::Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * rotation());
}
void Transform::Rotate(Vec3 axis, float degrees, Space relativeTo) {
  const Quat r = math::AngleAxis(degrees, axis);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * rotation());
}
void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  const Vec3 d = worldPoint - position();
  // Closer than 1e-6 units, whose square is 1e-12, there is no usable direction, and the rotation
  // is left alone.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(math::LookRotation(d, worldUp));
}

// A transform counts as its own child, which lets SetParent refuse both itself and its descendants
// with one test.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  SceneObject& self = gameObject();
  // An object on its way out leaves with the subtree it was destroyed in.
  if (self.dying_ || self.beingDestroyed()) return;
  if (newParent && newParent->IsChildOf(*this)) {
    Log::Error("Cannot make '{}' a child of '{}': it would be its own parent", self.path(),
               newParent->gameObject().path());
    return;
  }
  if (newParent == parent()) return;
  // World values have to be read before the links change, because they are computed through the
  // old parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  auto& from = self.siblings();
  auto it = std::find_if(from.begin(), from.end(), [&](auto& u) { return u.get() == &self; });
  // Holds ownership while the object is in neither list; erasing the entry without this move would
  // destroy the object.
  std::unique_ptr<SceneObject> owned = std::move(*it);
  from.erase(it);
  if (newParent) {
    SceneObject& p = newParent->gameObject();
    self.parent_ = &p;
    if (self.scene_ != p.scene_) self.SetSceneRecursive(p.scene_);
    p.children_.push_back(std::move(owned));
  } else {
    self.parent_ = nullptr;
    self.scene_->roots_.push_back(std::move(owned));
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    // Solves for the local scale: world scale 2 under a parent of scale 4 gives 0.5. An axis where
    // the parent's scale is 0 gets 0.
    const Vec3 ps = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    SetLocalScale({safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)});
  }
  Touch();
  // Comes last, since the new parent may differ in activity and the callbacks should see the
  // finished links and pose.
  self.Refresh();
}

size_t Transform::childCount() const {
  return gameObject().children_.size();
}
Transform& Transform::GetChild(size_t index) const {
  auto& children = gameObject().children_;
  if (index >= children.size())
    throw MissingReference("Transform child out of bounds on '" + gameObject().name() + "'");
  return *children[index]->transform_;
}

size_t Transform::GetSiblingIndex() const {
  auto& sib = gameObject().siblings();
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == &gameObject()) return i;
  return 0;
}

// The index is the final position: in A, B, C, D, moving A to 2 first leaves B, C, D and then
// gives B, C, A, D. Values past the end are clamped to the last place.
void Transform::SetSiblingIndex(size_t index) {
  auto& sib = gameObject().siblings();
  const size_t from = GetSiblingIndex();
  index = std::min(index, sib.size() - 1);
  if (from == index) return;
  auto owned = std::move(sib[from]);
  sib.erase(sib.begin() + std::ptrdiff_t(from));
  sib.insert(sib.begin() + std::ptrdiff_t(index), std::move(owned));
  Touch();
}
void Transform::SetAsLastSibling() {
  SetSiblingIndex(gameObject().siblings().size() - 1);
}

// Goes down one name per step among direct children and takes the first match, active or not. The
// path arm/hand looks for arm here and then for hand below it. An empty path gives this transform
// itself, a missing name nullptr.
Transform* Transform::Find(std::string_view path) const {
  const SceneObject* o = &gameObject();
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& c : o->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    o = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return o->transform_;
}

void Transform::DetachChildren() {
  while (childCount() > 0) GetChild(0).SetParent(nullptr, true);
}

}  // namespace sd
