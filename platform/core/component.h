#pragma once
// Component: behaviour attached to a SceneObject. A component type declares a callback by
// having a member function of that name (Awake, OnEnable, Start, FixedUpdate, Update,
// LateUpdate, OnDisable, OnDestroy, messages such as OnTriggerEnter); ComponentTypeOf<T>()
// detects each with a `requires` check and stores a thunk. Only components whose type has a
// callback are visited for it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/type_name.h"

namespace sd {

class Component;
class SceneObject;
class Transform;
class Collider;           // platform/physics
struct PointerEventData;  // platform/ui
class Routine;
struct RoutineHandle;
namespace detail {
struct RoutineState;
class CallbackList;
class Scheduler;
}  // namespace detail

// Callbacks broadcast by the engine to every live component of a type that has them.
enum class Callback : uint8_t {
  FixedUpdate,
  Update,
  LateUpdate,
  OnApplicationPause,
  OnApplicationFocus,
  OnApplicationQuit,
  Count
};

// Messages sent to the components of one object (the physics, animation and UI systems
// send them).
enum class Message : uint8_t {
  OnTriggerEnter,
  OnTriggerExit,
  OnAnimatorMove,
  OnPointerDown,
  OnPointerUp,
  OnPointerClick,
  OnPointerEnter,
  OnPointerExit,
  OnBeginDrag,
  OnDrag,
  OnEndDrag,
  OnDrop,
  Count
};

struct ComponentType {
  using Fn = void (*)(Component&);
  using BoolFn = void (*)(Component&, bool);
  using ColliderFn = void (*)(Component&, Collider&);
  using PointerFn = void (*)(Component&, PointerEventData&);

  std::string_view name;
  uint32_t id = 0;
  Fn awake = nullptr, onEnable = nullptr, start = nullptr, onDisable = nullptr, onDestroy = nullptr;
  Fn fixedUpdate = nullptr, update = nullptr, lateUpdate = nullptr, onApplicationQuit = nullptr;
  BoolFn onApplicationPause = nullptr, onApplicationFocus = nullptr;
  // Indexed by Message; cast to ColliderFn / Fn / PointerFn by the sender.
  void* messages[size_t(Message::Count)] = {};

  bool Has(Callback c) const;
  bool Has(Message m) const { return messages[size_t(m)] != nullptr; }
};

namespace detail {
uint32_t NextComponentTypeId();

template <class T>
ComponentType MakeComponentType() {
  ComponentType t;
  t.name = TypeName<T>();
  t.id = NextComponentTypeId();
#define SD_THUNK(field, member)                  \
  if constexpr (requires(T & c) { c.member(); }) \
    t.field = [](Component& c) { static_cast<T&>(c).member(); };
  SD_THUNK(awake, Awake)
  SD_THUNK(onEnable, OnEnable)
  SD_THUNK(start, Start)
  SD_THUNK(onDisable, OnDisable)
  SD_THUNK(onDestroy, OnDestroy)
  SD_THUNK(fixedUpdate, FixedUpdate)
  SD_THUNK(update, Update)
  SD_THUNK(lateUpdate, LateUpdate)
  SD_THUNK(onApplicationQuit, OnApplicationQuit)
#undef SD_THUNK
  if constexpr (requires(T & c) { c.OnApplicationPause(true); })
    t.onApplicationPause = [](Component& c, bool v) { static_cast<T&>(c).OnApplicationPause(v); };
  if constexpr (requires(T & c) { c.OnApplicationFocus(true); })
    t.onApplicationFocus = [](Component& c, bool v) { static_cast<T&>(c).OnApplicationFocus(v); };
#define SD_MESSAGE(name, Arg)                                                             \
  if constexpr (requires(T & c, Arg & a) { c.name(a); }) {                                \
    ComponentType::Arg##Fn fn = [](Component& c, Arg& a) { static_cast<T&>(c).name(a); }; \
    t.messages[size_t(Message::name)] = reinterpret_cast<void*>(fn);                      \
  }
#define SD_POINTER(name)                                                  \
  if constexpr (requires(T & c, PointerEventData & a) { c.name(a); }) {   \
    ComponentType::PointerFn fn = [](Component& c, PointerEventData& a) { \
      static_cast<T&>(c).name(a);                                         \
    };                                                                    \
    t.messages[size_t(Message::name)] = reinterpret_cast<void*>(fn);      \
  }
  SD_MESSAGE(OnTriggerEnter, Collider)
  SD_MESSAGE(OnTriggerExit, Collider)
  SD_POINTER(OnPointerDown)
  SD_POINTER(OnPointerUp)
  SD_POINTER(OnPointerClick)
  SD_POINTER(OnPointerEnter)
  SD_POINTER(OnPointerExit)
  SD_POINTER(OnBeginDrag)
  SD_POINTER(OnDrag)
  SD_POINTER(OnEndDrag)
  SD_POINTER(OnDrop)
#undef SD_MESSAGE
#undef SD_POINTER
  if constexpr (requires(T & c) { c.OnAnimatorMove(); }) {
    ComponentType::Fn fn = [](Component& c) { static_cast<T&>(c).OnAnimatorMove(); };
    t.messages[size_t(Message::OnAnimatorMove)] = reinterpret_cast<void*>(fn);
  }
  return t;
}
}  // namespace detail

template <class T>
const ComponentType& ComponentTypeOf() {
  static const ComponentType type = detail::MakeComponentType<T>();
  return type;
}

class Component : public Object {
 public:
  ~Component() override;

  SceneObject& gameObject() const { return *object_; }
  Transform& transform() const;
  const ComponentType& type() const { return *type_; }
  std::string_view typeName() const { return type_->name; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  // Look-ups on the object of this component (see SceneObject).
  template <class T>
  T* FindComponent() const;
  template <class T>
  T& GetComponent() const;

  // Timed routines. Starting one on an inactive object is refused with a logged error and
  // returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Delayed calls on the game clock; cancelled by CancelInvoke or destruction.
  void Invoke(std::function<void()> fn, float seconds);
  template <class T>
  void Invoke(void (T::*method)(), float seconds) {
    T* self = static_cast<T*>(this);
    Invoke([self, method] { (self->*method)(); }, seconds);
  }
  void CancelInvoke();
  bool IsInvoking() const;

 protected:
  Component() = default;

 private:
  friend class SceneObject;
  friend class Engine;
  friend class Transform;
  friend class detail::CallbackList;
  friend class detail::Scheduler;
  const ComponentType* type_ = nullptr;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool live_ = false;  // receives callbacks: enabled and active in hierarchy
  bool awoken_ = false;
  bool started_ = false;
  int32_t startSlot_ = -1;
  int32_t indexSlot_ = -1;                    // position in the engine's index by type
  int32_t slots_[size_t(Callback::Count)];    // positions in the engine's callback lists
  detail::RoutineState* routines_ = nullptr;  // routines owned by this component (a list)
  uint32_t invokes_ = 0;                      // pending delayed calls
};

}  // namespace sd
