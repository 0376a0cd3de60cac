#pragma once
// SceneObject and Transform: the nodes of a scene. An object owns its components (the first is
// always its Transform) and its children, in sibling order. "Active in hierarchy" means the
// object and all its parents are active and its scene is live.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace sd {

class Scene;
class Engine;

class Transform final : public Component {
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return math::ToEuler(localRotation_); }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * math::kForward; }
  Vec3 right() const { return rotation() * math::kRight; }
  Vec3 up() const { return rotation() * math::kUp; }
  void SetForward(Vec3 f) { SetRotation(math::LookRotation(f)); }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
  Vec3 TransformVector(Vec3 v) const;
  Vec3 InverseTransformVector(Vec3 v) const;

  enum class Space { Self, World };
  void Translate(Vec3 delta, Space relativeTo = Space::Self);
  void Rotate(Vec3 eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(Vec3 axis, float degrees, Space relativeTo = Space::Self);
  void LookAt(Vec3 worldPoint, Vec3 worldUp = math::kUp);
  void LookAt(const Transform& target, Vec3 worldUp = math::kUp) {
    LookAt(target.position(), worldUp);
  }

  // Hierarchy. SetParent refuses (with a logged error) a parent inside this object's subtree.
  Transform* parent() const;
  Transform& root();
  void SetParent(Transform* parent, bool worldPositionStays = true);
  size_t childCount() const;
  Transform& GetChild(size_t index) const;
  size_t GetSiblingIndex() const;
  void SetSiblingIndex(size_t index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A child by "a/b/c" path of names below this transform, inactive ones included.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;
  void DetachChildren();

  // Increases whenever the local pose changes; systems that mirror poses compare it.
  uint64_t version() const { return version_; }
  // Increases whenever any transform's pose or place in the hierarchy changes: a cheap test
  // for "has anything moved since I last looked".
  static uint64_t changeCount() { return changeCount_; }

 private:
  friend class SceneObject;
  Transform() = default;
  void Touch();
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_ = math::kIdentity;
  Vec3 localScale_{1, 1, 1};
  uint64_t version_ = 0;
  static inline uint64_t changeCount_ = 0;
};

class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31; other values are logged and ignored

  // Destroy was called on this object or one of its parents: it is freed at the end of the
  // frame, is no longer found, and its components get no further callbacks.
  bool beingDestroyed() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return inHierarchy_; }
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }
  SceneObject* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  SceneObject& child(size_t i) const { return *children_[i]; }
  // "a/b/c" from the scene root, or from the template root while staged.
  std::string path() const;

  // Components. AddComponent on an active object runs Awake and OnEnable at once; Start comes
  // before its first Update.
  template <class T, class... A>
  T& AddComponent(A&&... args) {
    auto owned = std::unique_ptr<T>(new T(std::forward<A>(args)...));
    T& c = *owned;
    Attach(std::move(owned), ComponentTypeOf<T>());
    return c;
  }
  // Adds a component built elsewhere (the scene reader builds components by type name).
  Component& AddComponent(std::unique_ptr<Component> component, const ComponentType& type);

  size_t componentCount() const { return components_.size(); }
  Component& component(size_t i) const { return *components_[i]; }

  // Find* may return nothing; Get* must succeed (otherwise it throws MissingReference, which the
  // engine logs at the callback boundary).
  template <class T>
  T* FindComponent() const;
  template <class T>
  T& GetComponent() const;
  template <class T>
  std::vector<T*> FindComponents() const;
  template <class T>
  T* FindComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* FindComponentInParent(bool includeInactive = false) const;
  template <class T>
  T& GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T& GetComponentInParent(bool includeInactive = false) const;

  // Sends a message to every enabled component of this object that has it.
  void SendMessage(Message m);
  void SendMessage(Message m, Collider& collider);
  void SendMessage(Message m, PointerEventData& data);
  // True when SendMessage(m) would reach a component.
  bool HasHandler(Message m) const;

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  friend class Component;
  SceneObject(Scene& scene, std::string name);
  void Attach(std::unique_ptr<Component> c, const ComponentType& type);
  template <class T>
  static T* Cast(Component* c) {
    if constexpr (std::is_same_v<T, Component>)
      return c;
    else
      return dynamic_cast<T*>(c);
  }
  template <class T, class F>
  bool Walk(bool includeInactive, F&& f) const;
  // Brings inHierarchy_ (and the components' live state) in line with the flags.
  void Refresh();
  void SetSceneRecursive(Scene* scene);
  std::vector<std::unique_ptr<SceneObject>>& siblings();

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool inHierarchy_ = false;
  bool dying_ = false;  // being destroyed: never active again
  Scene* scene_;
  SceneObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
};

// ---- templates ----

template <class T>
T* SceneObject::FindComponent() const {
  for (auto& c : components_)
    if (T* t = Cast<T>(c.get())) return t;
  return nullptr;
}

template <class T>
T& SceneObject::GetComponent() const {
  if (T* t = FindComponent<T>()) return *t;
  throw MissingReference("There is no '" + std::string(TypeName<T>()) + "' attached to the '" +
                         name_ + "' object");
}

template <class T>
std::vector<T*> SceneObject::FindComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (T* t = Cast<T>(c.get())) out.push_back(t);
  return out;
}

template <class T, class F>
bool SceneObject::Walk(bool includeInactive, F&& f) const {
  if (!includeInactive && !inHierarchy_) return false;
  if (f(*this)) return true;
  for (auto& child : children_)
    if (child->Walk<T>(includeInactive, f)) return true;
  return false;
}

template <class T>
T* SceneObject::FindComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  Walk<T>(includeInactive, [&](const SceneObject& o) { return (found = o.FindComponent<T>()); });
  return found;
}

template <class T>
std::vector<T*> SceneObject::FindComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  Walk<T>(includeInactive, [&](const SceneObject& o) {
    for (auto& c : o.components_)
      if (T* t = Cast<T>(c.get())) out.push_back(t);
    return false;
  });
  return out;
}

template <class T>
T* SceneObject::FindComponentInParent(bool includeInactive) const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (!includeInactive && !o->inHierarchy_) continue;
    if (T* t = o->FindComponent<T>()) return t;
  }
  return nullptr;
}

template <class T>
T& SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (T* t = FindComponentInChildren<T>(includeInactive)) return *t;
  throw MissingReference("There is no '" + std::string(TypeName<T>()) + "' in the children of '" +
                         name_ + "'");
}

template <class T>
T& SceneObject::GetComponentInParent(bool includeInactive) const {
  if (T* t = FindComponentInParent<T>(includeInactive)) return *t;
  throw MissingReference("There is no '" + std::string(TypeName<T>()) + "' in the parents of '" +
                         name_ + "'");
}

inline Transform& Component::transform() const {
  return object_->transform();
}

template <class T>
T* Component::FindComponent() const {
  return object_->FindComponent<T>();
}
template <class T>
T& Component::GetComponent() const {
  return object_->GetComponent<T>();
}

}  // namespace sd
