#pragma once
// The type registry: every component type, record type and enum that content can name, with
// its fields (each with a reader, a printer and an assigner for `set:` calls) and its
// operations (zero or one argument). Fields the game sets are registered with `.state(...)`.
// Built by explicit calls (RegisterCoreTypes, then each module's Register*Types, then the
// game's); tests build their own.
//
//   registry.Component<Activity>("Activity")
//       .field("Cash", &Activity::Cash)
//       .operation("ActivityComplete", overload<float>(&Activity::ActivityComplete))
//       .operation("ActivityComplete", overload<>(&Activity::ActivityComplete));

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/value.h"

namespace sd::reflect {

class Registry;
class TypeInfo;

// What values are read against. While checking, nothing exists yet: references are looked up
// in the description, and reads go into temporaries.
class Context {
 public:
  explicit Context(const Registry& registry, bool checking)
      : registry_(registry), checking_(checking) {}
  virtual ~Context() = default;
  const Registry& registry() const { return registry_; }
  bool checking() const { return checking_; }

  struct Target {
    bool found = false;
    SceneObject* object = nullptr;                // when applying
    std::vector<const TypeInfo*> componentTypes;  // when checking
  };
  // Reports a missing or ambiguous path itself.
  virtual Target ResolvePath(std::string_view path, Mark mark) = 0;
  virtual bool AssetExists(std::string_view path) const = 0;
  virtual bool TemplateExists(std::string_view name) const = 0;
  // A problem with the value at `mark`; muted while trying overloads.
  void Problem(Mark mark, std::string message);
  virtual void Report(Mark mark, const std::string& message) = 0;

  // The field being read, for the messages of empty references.
  const char* field = nullptr;
  int muted = 0;

 private:
  const Registry& registry_;
  bool checking_;
};

// A field's type is readable and printable when Codec<T> is defined for it (codec.h).
template <class T>
struct Codec;
template <class T>
concept FieldType = requires(const Value& v, T& t, Context& c, const Registry& r) {
  { Codec<T>::Read(v, t, c) } -> std::same_as<bool>;
  { Codec<T>::Print(t, r) } -> std::convertible_to<std::string>;
};

struct FieldInfo {
  std::string name;
  std::string typeName;
  // Set by the game (stored values, counters, run-time state): printed, never read from files.
  bool state = false;
  // `self` is the owner (of the registered type), or nullptr to check a value only.
  std::function<bool(void* self, const Value&, Context&)> read;
  std::function<std::string(const void* self, const Registry&)> print;
  // A `set:` call's value: read now (references resolved now), assigned when the call fires.
  // With `set` null the value is only checked.
  std::function<bool(const Value&, Context&, std::function<void(void* self)>* set)> assign;
};

struct OperationInfo {
  std::string name;
  const std::type_info* argType = nullptr;  // nullptr: no argument
  std::string argTypeName;
  // Reads the argument (nullptr when none is given) and produces the call.
  std::function<bool(const Value* arg, Context&, std::function<void(void* self)>* call)> bind;
  // Calls with an argument of argType passed by pointer (an event's own argument).
  std::function<void(void* self, const void* arg)> callWith;
};

class TypeInfo {
 public:
  enum class Category { Component, Record, Object, Transform };
  std::string name;
  std::type_index cpp = typeid(void);
  Category category = Category::Component;
  const ComponentType* componentType = nullptr;
  std::function<std::unique_ptr<Component>()> create;  // components (not Transform)
  std::function<void*(Component&)> cast;               // nullptr when not of this type
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Values an instance shows beside its fields in `print` and the inspector, named per
  // instance (an animator's parameters); null for none.
  std::function<std::vector<std::pair<std::string, std::string>>(const void* self)> shownValues;
  // What a file gives one field of a component, after its template's values and the
  // instance's overrides: null for the default; `here` when written in the file being checked.
  struct Given {
    const Value* value = nullptr;
    bool here = false;
  };
  using GivenValues = std::function<Given(std::string_view field)>;
  // Problems only a component's fields together show (a mesh its model lacks), run by a check
  // for each component whose values the checked file writes; null for none.
  std::function<void(const GivenValues&, Context&)> checkTogether;

  const FieldInfo* FindField(std::string_view field) const;
  std::vector<const OperationInfo*> FindOperations(std::string_view op) const;
  bool IsA(const TypeInfo& other) const;
  // The instance of this type on an object: the object, its transform, or a component.
  void* Resolve(SceneObject& object) const;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> values;
  // Flags combine: "A|B" in files, printed the same way (a single name when one fits).
  bool flags = false;
  const std::string* NameOf(int64_t v) const;
  const int64_t* ValueOf(std::string_view n) const;
};

// Selects one overload of a member function: overload<float>(&Activity::ActivityComplete).
template <class... A>
struct Overload {
  template <class R, class C>
  constexpr auto operator()(R (C::*m)(A...)) const {
    return m;
  }
};
template <class... A>
inline constexpr Overload<A...> overload{};

template <class T>
class TypeBuilder;

class Registry {
 public:
  Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  template <class T>
  TypeBuilder<T> Component(std::string name);
  template <class T>
  TypeBuilder<T> Record(std::string name);
  TypeBuilder<SceneObject> Object();
  TypeBuilder<Transform> TransformType();
  template <class E>
  void Enum(std::string name, std::initializer_list<std::pair<const char*, E>> values);
  // An enum whose values are bits that combine.
  template <class E>
  void Flags(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
    Enum<E>(std::move(name), values);
    enums_.back()->flags = true;
  }

  const TypeInfo* FindType(std::string_view name) const;
  const TypeInfo* FindType(std::type_index type) const;
  template <class T>
  const TypeInfo* FindType() const {
    return FindType(std::type_index(typeid(T)));
  }
  const EnumInfo* FindEnum(std::type_index type) const;
  const EnumInfo* FindEnum(std::string_view name) const;
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }
  // The registered type of a component, most derived first (nullptr when unregistered).
  const TypeInfo* TypeOf(const sd::Component& c) const;
  void Reset();

 private:
  template <class T>
  friend class TypeBuilder;
  TypeInfo& Add(std::string name, std::type_index type, TypeInfo::Category category);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  std::unordered_map<uint32_t, TypeInfo*> byComponentType_;
  std::vector<std::unique_ptr<EnumInfo>> enums_;
  std::unordered_map<std::type_index, EnumInfo*> enumByType_;
};

// The engine's own types: SceneObject (SetActive, ...) and Transform.
void RegisterCoreTypes(Registry& registry);

}  // namespace sd::reflect

#include "platform/reflect/codec.h"

namespace sd::reflect {

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(Registry& registry, TypeInfo& info) : registry_(registry), info_(info) {}

  // A data member (of T or of a base of T).
  template <class F, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, F C::*member) {
    static_assert(FieldType<F>, "this field's type has no reader: see reflect/codec.h");
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = std::string(TypeName<F>());
    f.read = [member](void* self, const Value& v, Context& c) {
      if (!self) {
        F tmp{};
        return Codec<F>::Read(v, tmp, c);
      }
      return Codec<F>::Read(v, static_cast<T*>(self)->*member, c);
    };
    f.print = [member](const void* self, const Registry& r) {
      return Codec<F>::Print(static_cast<const T*>(self)->*member, r);
    };
    f.assign = Assigner<F>([member](T& self, const F& value) { self.*member = value; });
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A number that scene files and `set:` calls may give only within [lo, hi], for values that
  // are refused later at run time (a check reports them at their place in the file).
  template <class F, class C>
  requires std::is_base_of_v<C, T> && std::is_arithmetic_v<F> TypeBuilder& field(std::string name,
                                                                                 F C::*member, F lo,
                                                                                 F hi) {
    field(std::move(name), member);
    FieldInfo& f = info_.fields.back();
    auto within = [lo, hi](const Value& v, Context& c) {
      F x{};
      if (!Codec<F>::Read(v, x, c)) return false;
      if (x >= lo && x <= hi) return true;
      c.Problem(v.mark, fmt::format("{} is out of range ({} to {})", v.scalar, lo, hi));
      return false;
    };
    f.read = [read = std::move(f.read), within](void* self, const Value& v, Context& c) {
      return within(v, c) && read(self, v, c);
    };
    f.assign = [assign = std::move(f.assign), within](const Value& v, Context& c,
                                                      std::function<void(void*)>* set) {
      return within(v, c) && assign(v, c, set);
    };
    return *this;
  }

  // A value read and written through functions (derived values such as offsets).
  template <class G, class S>
  TypeBuilder& property(std::string name, G getter, S setter) {
    using F = std::decay_t<std::invoke_result_t<G, const T&>>;
    static_assert(FieldType<F>, "this property's type has no reader: see reflect/codec.h");
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = std::string(TypeName<F>());
    f.read = [getter, setter](void* self, const Value& v, Context& c) {
      F tmp = self ? std::invoke(getter, *static_cast<const T*>(self)) : F{};
      if (!Codec<F>::Read(v, tmp, c)) return false;
      if (self) std::invoke(setter, *static_cast<T*>(self), tmp);
      return true;
    };
    f.print = [getter](const void* self, const Registry& r) {
      return Codec<F>::Print(std::invoke(getter, *static_cast<const T*>(self)), r);
    };
    f.assign = Assigner<F>([setter](T& self, const F& value) { std::invoke(setter, self, value); });
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A field the game sets: printed by `print` and the inspector, refused in scene files and
  // `set:` calls.
  template <class F, class C>
  requires std::is_base_of_v<C, T> &&
      (!std::is_function_v<F>)TypeBuilder& state(std::string name, F C::*member) {
    field(std::move(name), member);
    info_.fields.back().state = true;
    return *this;
  }

  // A state value shown through a getter (static counters, stored values, derived values).
  template <class G>
  requires std::is_invocable_v<G, const T&> TypeBuilder& state(std::string name, G getter) {
    using F = std::decay_t<std::invoke_result_t<G, const T&>>;
    property(std::move(name), getter, [](T&, const F&) {});
    info_.fields.back().state = true;
    return *this;
  }

  template <class R, class C>
  requires std::is_base_of_v<C, T> TypeBuilder& operation(std::string name, R (C::*method)()) {
    OperationInfo op;
    op.name = std::move(name);
    op.bind = [method](const Value* arg, Context& c, std::function<void(void*)>* call) {
      if (arg && !arg->isNull()) {
        c.Problem(arg->mark, "this operation takes no argument");
        return false;
      }
      if (call) *call = [method](void* self) { (static_cast<T*>(self)->*method)(); };
      return true;
    };
    info_.operations.push_back(std::move(op));
    return *this;
  }

  template <class R, class C, class A>
  requires std::is_base_of_v<C, T> TypeBuilder& operation(std::string name, R (C::*method)(A)) {
    using P = std::decay_t<A>;
    static_assert(FieldType<P>, "this operation's argument type has no reader");
    OperationInfo op;
    op.name = std::move(name);
    op.argType = &typeid(P);
    op.argTypeName = std::string(TypeName<P>());
    op.bind = [method](const Value* arg, Context& c, std::function<void(void*)>* call) {
      P value{};
      if (!arg) {
        c.Problem({}, "this operation needs an argument");
        return false;
      }
      if (!Codec<P>::Read(*arg, value, c)) return false;
      if (call) *call = [method, value](void* self) { (static_cast<T*>(self)->*method)(value); };
      return true;
    };
    op.callWith = [method](void* self, const void* arg) {
      (static_cast<T*>(self)->*method)(*static_cast<const P*>(arg));
    };
    info_.operations.push_back(std::move(op));
    return *this;
  }

  // A check of the component's fields together (TypeInfo::checkTogether).
  TypeBuilder& checkTogether(std::function<void(const TypeInfo::GivenValues&, Context&)> check) {
    info_.checkTogether = std::move(check);
    return *this;
  }

  // Inherits the fields and operations registered for a base class (registered earlier).
  template <class B>
  requires std::is_base_of_v<B, T> TypeBuilder& base() {
    const TypeInfo* b = registry_.FindType<B>();
    SD_ASSERT(b, "a base type must be registered before its derived types");
    info_.base = b;
    for (const FieldInfo& f : b->fields) {
      if (info_.FindField(f.name)) continue;  // "enabled" is already there
      FieldInfo copy = f;
      copy.read = [r = f.read](void* self, const Value& v, Context& c) {
        return r(self ? static_cast<B*>(static_cast<T*>(self)) : nullptr, v, c);
      };
      copy.print = [p = f.print](const void* self, const Registry& reg) {
        return p(static_cast<const B*>(static_cast<const T*>(self)), reg);
      };
      copy.assign = [a = f.assign](const Value& v, Context& c, std::function<void(void*)>* set) {
        std::function<void(void*)> inner;
        if (!a(v, c, set ? &inner : nullptr)) return false;
        if (set) *set = [inner](void* self) { inner(static_cast<B*>(static_cast<T*>(self))); };
        return true;
      };
      info_.fields.push_back(std::move(copy));
    }
    for (const OperationInfo& o : b->operations) {
      OperationInfo copy = o;
      copy.bind = [bind = o.bind](const Value* arg, Context& c, std::function<void(void*)>* call) {
        std::function<void(void*)> inner;
        if (!bind(arg, c, call ? &inner : nullptr)) return false;
        if (call) *call = [inner](void* self) { inner(static_cast<B*>(static_cast<T*>(self))); };
        return true;
      };
      if (o.callWith)
        copy.callWith = [cw = o.callWith](void* self, const void* arg) {
          cw(static_cast<B*>(static_cast<T*>(self)), arg);
        };
      info_.operations.push_back(std::move(copy));
    }
    return *this;
  }

  TypeInfo& info() { return info_; }

 private:
  // A set call's value is read whole: a record given to `set:` replaces every field of it.
  template <class F, class Store>
  static auto Assigner(Store store) {
    return [store](const Value& v, Context& c, std::function<void(void*)>* set) {
      if constexpr (std::is_copy_constructible_v<F>) {
        F value{};
        if (!Codec<F>::Read(v, value, c)) return false;
        if (set) *set = [store, value](void* self) { store(*static_cast<T*>(self), value); };
        return true;
      } else {
        c.Problem(v.mark, "a value of this type cannot be set by a call");
        return false;
      }
    };
  }

  Registry& registry_;
  TypeInfo& info_;
};

template <class T>
TypeBuilder<T> Registry::Component(std::string name) {
  static_assert(std::is_base_of_v<sd::Component, T>);
  TypeInfo& info = Add(std::move(name), typeid(T), TypeInfo::Category::Component);
  info.componentType = &ComponentTypeOf<T>();
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
    info.create = [] { return std::unique_ptr<sd::Component>(new T()); };
  info.cast = [](sd::Component& c) -> void* { return dynamic_cast<T*>(&c); };
  byComponentType_[info.componentType->id] = &info;
  TypeBuilder<T> builder(*this, info);
  builder.property(
      "enabled", [](const T& c) { return c.enabled(); }, [](T& c, bool v) { c.SetEnabled(v); });
  return builder;
}

template <class T>
TypeBuilder<T> Registry::Record(std::string name) {
  TypeInfo& info = Add(std::move(name), typeid(T), TypeInfo::Category::Record);
  return TypeBuilder<T>(*this, info);
}

template <class E>
void Registry::Enum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
  auto e = std::make_unique<EnumInfo>();
  e->name = std::move(name);
  for (auto& [n, v] : values) e->values.emplace_back(n, int64_t(v));
  enumByType_[std::type_index(typeid(E))] = e.get();
  enums_.push_back(std::move(e));
}

}  // namespace sd::reflect
