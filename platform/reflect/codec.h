/*
 * Turns parsed Values into typed C++ fields, and typed fields back into text. Apart from the
 * vector codec, which recurses into the codec of its element, Read hands the Value to a detail
 * function that sees T only as bounds, a type_index or a void*, and converts what comes back. Read
 * returns false on failure, and the Context goes along to collect the problem. In checking mode
 * object references come out null and event lists stay as they were, so a true result then means
 * valid, not bound.
 */
#pragma once
// Part of registry.h (include that). Readers and printers of field values, one Codec<T> per field
// type. A field of a type with no codec fails to compile at its registration. Printing follows the
// runner's `print` format: floats %.6g, bools true/false, enums by name, strings JSON-quoted,
// vectors and colours as [x, y, z], lists as [a, b], references as paths or `none`, event lists as
// their number of persistent calls.

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/value.h"

namespace sd::reflect {

// An asset under content/assets, by path ("animators/teacher.yaml"); empty for none.
struct AssetPath {
  // Equality compares the text as written, so two spellings of the same file count as different
  // assets.
  std::string path;
  bool empty() const { return path.empty(); }
  friend bool operator==(const AssetPath&, const AssetPath&) = default;
};

// A template under content/templates, by name; empty for none.
struct TemplateRef {
  std::string name;
  bool empty() const { return name.empty(); }
  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;
};

// Plain structs read as nested maps declare `static constexpr bool kReflectRecord = true;` and
// are registered with Registry::Record.
template <class T>
concept RecordType = requires {
  T::kReflectRecord;
};

// Six significant digits are kept, so printing can lose precision: 0.1f comes out as 0.1, but
// 1234567 as 1.23457e+06.
std::string FormatFloat(double v);
using ::sd::QuoteJson;  // platform/core/text.h
std::string PrintPath(const SceneObject* o);

// ---- shared helpers (codec.cpp) ----
namespace detail {
// lo and hi are inclusive; the integer codec passes a type's own minimum and maximum. Callers
// leave `out` uninitialised, so it must be set whenever the result is true.
bool ReadInt(const Value& v, int64_t lo, int64_t hi, int64_t& out, Context& c);
bool ReadFloat(const Value& v, double& out, Context& c);
// A number that fits a float: larger ones would become infinities.
bool ReadFloat(const Value& v, float& out, Context& c);
bool ReadBool(const Value& v, bool& out, Context& c);
bool ReadString(const Value& v, std::string& out, Context& c);
// Writes n floats starting at `out`, so the caller must have that many in a row. `what` words the
// expected shape.
bool ReadFloats(const Value& v, size_t n, float* out, Context& c, const char* what);
bool ReadColor(const Value& v, Color& out, Context& c);
bool ReadEnum(const Value& v, std::type_index type, int64_t& out, Context& c);
std::string PrintEnum(std::type_index type, int64_t v, const Registry& r);
// self must point to a live object of exactly the type named by `type`, because the void* takes
// away the compiler's check.
bool ReadRecord(const Value& v, std::type_index type, void* self, Context& c);
std::string PrintRecord(std::type_index type, const void* self, const Registry& r);
// The object a {ref: path} names; `out` stays null while checking.
bool ReadObjectRef(const Value& v, SceneObject*& out, Context& c,
                   std::vector<const class TypeInfo*>* checkTypes);
bool ReadComponentRef(const Value& v, std::type_index type, Component*& out, Context& c,
                      std::string_view typeName);
bool ReadAsset(const Value& v, std::string& out, Context& c);
bool ReadTemplate(const Value& v, std::string& out, Context& c);

// One persistent call as read from the file, before the event list codec makes a PersistentCall of
// it. The void* in both functions is what ResolveCallTarget returns, not the SceneObject. The
// codec takes `fixed` when it is set and turns to withEventArg only for events with one argument.
struct BoundCall {
  SceneObject* target = nullptr;
  std::string targetPath;
  std::string call;
  const class TypeInfo* type = nullptr;
  std::function<void(void*)> fixed;                      // argument from the file (or none)
  std::function<void(void*, const void*)> withEventArg;  // the event's own argument
};
// Reads an event list's calls; eventArg is the event's argument type (nullptr for none).
bool ReadCalls(const Value& v, const std::type_info* eventArg, Context& c,
               std::vector<BoundCall>* out);
}  // namespace detail

// bool is integral too but has its own codec below. Character types do match here, so a char 'A'
// prints as 65.
template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct Codec<T> {
  static bool Read(const Value& v, T& out, Context& c) {
    int64_t x;
    // The range is T's own: 0 to 255 for uint8_t, -32768 to 32767 for int16_t. The maximum of
    // uint64_t does not fit an int64_t and would turn into -1, so the upper bound is capped at
    // INT64_MAX. Within these bounds T(x) cannot wrap.
    if (!detail::ReadInt(v, int64_t(std::numeric_limits<T>::min()),
                         std::numeric_limits<T>::max() > INT64_MAX
                             ? INT64_MAX
                             : int64_t(std::numeric_limits<T>::max()),
                         x, c))
      return false;
    out = T(x);
    return true;
  }
  static std::string Print(const T& v, const Registry&) { return std::to_string(v); }
};

template <class T>
requires std::is_floating_point_v<T>
struct Codec<T> {
  static bool Read(const Value& v, T& out, Context& c) {
    // Going through double here would skip the range check of the float overload: 1e39 fits a
    // double but not a float, whose maximum is about 3.4e38.
    if constexpr (std::is_same_v<T, float>) {
      return detail::ReadFloat(v, out, c);
    } else {
      double x;
      if (!detail::ReadFloat(v, x, c)) return false;
      out = T(x);
      return true;
    }
  }
  static std::string Print(const T& v, const Registry&) { return FormatFloat(v); }
};

template <>
struct Codec<bool> {
  static bool Read(const Value& v, bool& out, Context& c) { return detail::ReadBool(v, out, c); }
  static std::string Print(const bool& v, const Registry&) { return v ? "true" : "false"; }
};

template <>
struct Codec<std::string> {
  static bool Read(const Value& v, std::string& out, Context& c) {
    return detail::ReadString(v, out, c);
  }
  static std::string Print(const std::string& v, const Registry&) { return QuoteJson(v); }
};

template <>
struct Codec<Vec2> {
  static bool Read(const Value& v, Vec2& out, Context& c) {
    // The address of x serves as the start of an array, so x and y must stay adjacent floats in
    // this order. The Vec3 and Euler reads below depend on the same layout.
    return detail::ReadFloats(v, 2, &out.x, c, "a 2-vector [x, y]");
  }
  static std::string Print(const Vec2& v, const Registry&) {
    return "[" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + "]";
  }
};

template <>
struct Codec<Vec3> {
  static bool Read(const Value& v, Vec3& out, Context& c) {
    return detail::ReadFloats(v, 3, &out.x, c, "a 3-vector [x, y, z]");
  }
  static std::string Print(const Vec3& v, const Registry&) {
    return "[" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ", " + FormatFloat(v.z) + "]";
  }
};

// Rotations are written as Euler degrees [x, y, z].
template <>
struct Codec<Quat> {
  static bool Read(const Value& v, Quat& out, Context& c) {
    // Read into a local, so that a malformed list leaves the old rotation in place.
    Vec3 e;
    if (!detail::ReadFloats(v, 3, &e.x, c, "a rotation in Euler degrees [x, y, z]")) return false;
    out = math::Euler(e);
    return true;
  }
  // The angles are worked back from the quaternion and may differ from those in the file, since
  // several Euler triples describe one rotation, as [0, 0, 370] and [0, 0, 10] do.
  static std::string Print(const Quat& q, const Registry& r) {
    return Codec<Vec3>::Print(math::ToEuler(q), r);
  }
};

template <>
struct Codec<Color> {
  static bool Read(const Value& v, Color& out, Context& c) { return detail::ReadColor(v, out, c); }
  static std::string Print(const Color& v, const Registry&) {
    return "[" + FormatFloat(v.r) + ", " + FormatFloat(v.g) + ", " + FormatFloat(v.b) + ", " +
           FormatFloat(v.a) + "]";
  }
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
  // Values travel as int64_t and the enum as its type_index, so one non-template function serves
  // all enums.
  static bool Read(const Value& v, E& out, Context& c) {
    int64_t x;
    if (!detail::ReadEnum(v, typeid(E), x, c)) return false;
    out = E(x);
    return true;
  }
  static std::string Print(const E& v, const Registry& r) {
    return detail::PrintEnum(typeid(E), int64_t(v), r);
  }
};

// The concept tests only that kReflectRecord exists, not its value, so a type that sets it to
// false would still land here.
template <RecordType T>
struct Codec<T> {
  static bool Read(const Value& v, T& out, Context& c) {
    return detail::ReadRecord(v, typeid(T), &out, c);
  }
  static std::string Print(const T& v, const Registry& r) {
    return detail::PrintRecord(typeid(T), &v, r);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static bool Read(const Value& v, std::vector<T>& out, Context& c) {
    // A null value means an empty list: the field is cleared and the read succeeds.
    if (v.isNull()) {
      out.clear();
      return true;
    }
    if (!v.isList()) {
      c.Problem(v.mark, "expected a list");
      return false;
    }
    // Elements go into a fresh list, and `out` is replaced only when all of them were read. T must
    // be default-constructible for this.
    std::vector<T> items(v.list.size());
    bool ok = true;
    for (size_t i = 0; i < v.list.size(); ++i) {
      // std::vector<bool> packs its elements, so items[i] is a proxy that cannot bind to bool&; a
      // local carries the value instead.
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        ok = Codec<bool>::Read(v.list[i], b, c) && ok;
        items[i] = b;
      } else {
        // Read stands left of && so that it still runs after an earlier failure. For [1, x, 3]
        // read as ints, x fails, 3 is still checked, and `out` keeps its former content.
        ok = Codec<T>::Read(v.list[i], items[i], c) && ok;
      }
    }
    if (ok) out = std::move(items);
    return ok;
  }
  static std::string Print(const std::vector<T>& v, const Registry& r) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) s += ", ";
      if constexpr (std::is_same_v<T, bool>)
        s += Codec<bool>::Print(bool(v[i]), r);
      else
        s += Codec<T>::Print(v[i], r);
    }
    return s + "]";
  }
};

template <>
struct Codec<AssetPath> {
  static bool Read(const Value& v, AssetPath& out, Context& c) {
    return detail::ReadAsset(v, out.path, c);
  }
  static std::string Print(const AssetPath& v, const Registry&) { return QuoteJson(v.path); }
};

template <>
struct Codec<TemplateRef> {
  static bool Read(const Value& v, TemplateRef& out, Context& c) {
    return detail::ReadTemplate(v, out.name, c);
  }
  static std::string Print(const TemplateRef& v, const Registry&) { return QuoteJson(v.name); }
};

template <>
struct Codec<Ref<SceneObject>> {
  static bool Read(const Value& v, Ref<SceneObject>& out, Context& c) {
    SceneObject* o = nullptr;
    // In checking mode a successful read leaves o null, so `out` becomes null as well.
    if (!detail::ReadObjectRef(v, o, c, nullptr)) return false;
    out = o;
    out.SetFieldName(c.field);
    return true;
  }
  static std::string Print(const Ref<SceneObject>& v, const Registry&) {
    return PrintPath(v.get());
  }
};

template <class T>
requires std::is_base_of_v<Component, T>
struct Codec<Ref<T>> {
  static bool Read(const Value& v, Ref<T>& out, Context& c) {
    Component* comp = nullptr;
    if (!detail::ReadComponentRef(v, typeid(T), comp, c, TypeName<T>())) return false;
    // comp is typed only as Component, so T is recovered with dynamic_cast, which gives null for a
    // null comp or for an object of another type.
    if constexpr (std::is_same_v<T, Component>)
      out = comp;
    else
      out = dynamic_cast<T*>(comp);
    out.SetFieldName(c.field);
    return true;
  }
  // Prints the path of the owning object, so two components on one object print alike.
  static std::string Print(const Ref<T>& v, const Registry&) {
    return PrintPath(v ? &v->gameObject() : nullptr);
  }
};

// Operation arguments may also be plain pointers to objects and components.
template <>
struct Codec<SceneObject*> {
  static bool Read(const Value& v, SceneObject*& out, Context& c) {
    return detail::ReadObjectRef(v, out, c, nullptr);
  }
  static std::string Print(SceneObject* const& v, const Registry&) { return PrintPath(v); }
};

template <class... Args>
struct Codec<EventList<Args...>> {
  static bool Read(const Value& v, EventList<Args...>& out, Context& c) {
    const std::type_info* eventArg = nullptr;
    // Only a single-argument event can pass its argument on; with none, or with two or more,
    // eventArg stays null. Decay strips reference and const, so const std::string& is described as
    // std::string.
    if constexpr (sizeof...(Args) == 1)
      eventArg = &typeid(std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>);
    std::vector<detail::BoundCall> calls;
    // Checking passes no vector, so the calls are validated without being collected.
    if (!detail::ReadCalls(v, eventArg, c, c.checking() ? nullptr : &calls)) return false;
    if (c.checking()) return true;
    // Reached only after the whole list was read, so a bad list leaves the former calls in place.
    // Clearing makes a second read replace the calls instead of adding to them.
    out.ClearPersistentCalls();
    for (auto& b : calls) {
      typename EventList<Args...>::PersistentCall pc;
      pc.target = b.target;
      pc.targetPath = b.targetPath;
      pc.call = b.call;
      const TypeInfo* type = b.type;
      std::string call = b.call;
      if (b.fixed) {
        // type, call and the function are copied because `calls` is gone once Read returns. type
        // is a raw pointer, so its TypeInfo must outlive the event list. The target is resolved at
        // each firing from the object passed in, and the event's own arguments are ignored.
        pc.invoke = [type, call, f = b.fixed](SceneObject& o, Args...) {
          f(Resolve(type, o, call));
        };
      } else if constexpr (sizeof...(Args) == 1) {
        pc.invoke = [type, call, f = b.withEventArg](SceneObject& o, Args... a) {
          // arg refers to the lambda's own parameter, so the pointer given to f is valid only
          // during the call; f must copy what it wants to keep.
          const auto& arg = std::get<0>(std::forward_as_tuple(a...));
          f(Resolve(type, o, call), &arg);
        };
      }
      out.AddPersistentCall(std::move(pc));
    }
    return true;
  }
  static std::string Print(const EventList<Args...>& v, const Registry&) {
    return std::to_string(v.persistentCallCount());
  }

 private:
  static void* Resolve(const TypeInfo* type, SceneObject& o, const std::string& call);
};

namespace detail {
// Finds the address that the bound functions expect for `type` and `call`. It is no template, so
// one body serves every argument list.
void* ResolveCallTarget(const TypeInfo* type, SceneObject& o, const std::string& call);
}
template <class... Args>
void* Codec<EventList<Args...>>::Resolve(const TypeInfo* type, SceneObject& o,
                                         const std::string& call) {
  return detail::ResolveCallTarget(type, o, call);
}

}  // namespace sd::reflect
