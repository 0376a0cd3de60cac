#pragma once
// Ref<T>: a reference to a scene object or component that reads as empty once its target is
// destroyed ("an instance whose object was destroyed counts as none"). Dereferencing an empty
// Ref throws MissingReference naming the field when the scene reader told it the field's name.

#include <memory>
#include <string>

#include "platform/core/error.h"

namespace sd {

class Object;

namespace detail {
// Shared between an object and every Ref to it; the object clears `target` when destroyed.
struct Anchor {
  Object* target;
};
[[noreturn]] void ThrowMissingReference(const char* field, const char* typeName);
}  // namespace detail

// Base of SceneObject and Component: identity and destruction state.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  // True once Destroy was called on it (it is removed at the end of the frame).
  bool destroyPending() const { return destroyPending_; }
  // Shared anchor, created on first use so objects nobody references cost nothing.
  const std::shared_ptr<detail::Anchor>& anchor() const;

 protected:
  friend class Engine;
  friend class Scene;
  bool destroyPending_ = false;

 private:
  mutable std::shared_ptr<detail::Anchor> anchor_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }  // NOLINT: implicit, as a plain reference would be
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : anchor_(other.anchor_), ptr_(other.ptr_), field_(other.field_) {}

  void Reset(T* target = nullptr) {
    ptr_ = target;
    anchor_ = target ? static_cast<const Object*>(target)->anchor() : nullptr;
  }
  Ref& operator=(T* target) {
    Reset(target);
    return *this;
  }

  // The target, or nullptr when none or destroyed.
  T* get() const { return anchor_ && anchor_->target ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T& operator*() const { return *checked(); }
  T* operator->() const { return checked(); }

  // The field this reference was read into (for error messages).
  void SetFieldName(const char* field) { field_ = field; }
  const char* fieldName() const { return field_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  template <class U>
  friend class Ref;
  T* checked() const {
    T* p = get();
    if (!p) detail::ThrowMissingReference(field_, nullptr);
    return p;
  }
  std::shared_ptr<detail::Anchor> anchor_;
  T* ptr_ = nullptr;
  const char* field_ = nullptr;
};

}  // namespace sd
