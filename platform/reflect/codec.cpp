/*
 * Turns parsed YAML values into C++ values and prints some of them back as text: scalars, colours,
 * enums, records, references, asset and template names, and lists of calls. The readers take a
 * Value and a Context, report a problem at the value's mark and return whether the read succeeded;
 * on false, out may still have been written by some of them. ReadRecord reaches other types
 * through the read function of each FieldInfo, and ReadCalls binds arguments through the
 * registered operations. A Context that is checking judges a target by its described component
 * types instead of a live object.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/reflect/assets.h"
#include "platform/reflect/registry.h"

namespace sd::reflect {

// ---- scalars ----

bool ParseInt(const Value& v, int64_t& out) {
  // A quoted "5" is a string, not a number, so it is refused here and in ParseFloat.
  if (!v.isScalar() || v.quoted || v.scalar.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long x = std::strtoll(v.scalar.c_str(), &end, 10);
  // Text left over refuses the whole scalar: "12abc" stops at 'a' and "1.5" at the point.
  if (errno || *end != '\0') return false;
  out = x;
  return true;
}

bool ParseFloat(const Value& v, double& out) {
  if (!v.isScalar() || v.quoted || v.scalar.empty()) return false;
  // Plain decimals only: no hex, "inf" or "nan", no spaces.
  for (char ch : v.scalar)
    if (!(std::isdigit(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '+' ||
          ch == 'e' || ch == 'E'))
      return false;
  const char* at = v.scalar.data();
  const char* end = at + v.scalar.size();
  // from_chars takes no leading '+', so it is skipped by hand. A second sign after it is refused,
  // or "+-5" would read as -5, and so is a lone "+".
  if (*at == '+' && (++at == end || *at == '-' || *at == '+')) return false;
  double x = 0;
  // from_chars does not depend on the locale, so the decimal separator is a point everywhere. It
  // stops at the first character it cannot use: "1.2.3" stops at the second point and "1e" at the
  // 'e', and stop != end then refuses both.
  const auto [stop, error] = std::from_chars(at, end, x);
  // Out of range, and too small to hold its precision, are refused as a number too large is.
  if (error != std::errc() || stop != end || !std::isfinite(x) ||
      (x != 0 && std::abs(x) < std::numeric_limits<double>::min()))
    return false;
  out = x;
  return true;
}

bool ParseBool(const Value& v, bool& out) {
  if (!v.isScalar() || v.quoted) return false;
  if (v.scalar == "true")
    out = true;
  else if (v.scalar == "false")
    out = false;
  else
    return false;
  return true;
}

std::string FormatFloat(double v) {
  if (v == 0) v = 0;  // no "-0"
  // Six significant digits hide the noise of a float widened to double: 0.1f prints as "0.1".
  // Larger numbers are rounded too, so 1234567 gives "1.23457e+06".
  return fmt::format("{:.6g}", v);
}

std::string PrintPath(const SceneObject* o) {
  return o ? o->path() : "none";
}

namespace detail {

namespace {
std::string Shown(const Value& v) {
  if (v.isScalar()) return "'" + v.scalar + "'";
  if (v.isList()) return "a list";
  if (v.isMap()) return "a map";
  return "nothing";
}
}  // namespace

bool ReadInt(const Value& v, int64_t lo, int64_t hi, int64_t& out, Context& c) {
  // ParseInt writes straight into out, so after a range failure out holds the refused number;
  // callers go by the return value.
  if (!ParseInt(v, out)) {
    c.Problem(v.mark, "expected a whole number, found " + Shown(v));
    return false;
  }
  if (out < lo || out > hi) {
    c.Problem(v.mark, fmt::format("{} is out of range ({} to {})", out, lo, hi));
    return false;
  }
  return true;
}

bool ReadFloat(const Value& v, double& out, Context& c) {
  if (!ParseFloat(v, out)) {
    c.Problem(v.mark, "expected a number, found " + Shown(v));
    return false;
  }
  return true;
}

bool ReadFloat(const Value& v, float& out, Context& c) {
  double x;
  if (!ReadFloat(v, x, c)) return false;
  constexpr double kMax = std::numeric_limits<float>::max();
  // The range is tested on the double, before narrowing, because converting a value outside
  // float's range is undefined. The message quotes the scalar as it was written.
  if (std::abs(x) > kMax) {
    c.Problem(v.mark, fmt::format("{} is out of range ({} to {})", v.scalar, FormatFloat(-kMax),
                                  FormatFloat(kMax)));
    return false;
  }
  out = float(x);
  return true;
}

bool ReadBool(const Value& v, bool& out, Context& c) {
  if (!ParseBool(v, out)) {
    c.Problem(v.mark, "expected true or false, found " + Shown(v));
    return false;
  }
  return true;
}

bool ReadString(const Value& v, std::string& out, Context& c) {
  // Null reads as the empty string. Other scalars are taken as their text, so an unquoted 12 gives
  // "12".
  if (v.isNull()) {
    out.clear();
    return true;
  }
  if (!v.isScalar()) {
    c.Problem(v.mark, "expected a string, found " + Shown(v));
    return false;
  }
  out = v.scalar;
  return true;
}

bool ReadFloats(const Value& v, size_t n, float* out, Context& c, const char* what) {
  if (!v.isList() || v.list.size() != n) {
    c.Problem(v.mark, std::string("expected ") + what + ", found " + Shown(v));
    return false;
  }
  bool ok = true;
  // A bad element does not end the loop, so one pass reports them all. The good ones are already
  // stored in out by then, even when the result is false.
  for (size_t i = 0; i < n; ++i)
    if (!ReadFloat(v.list[i], out[i], c)) ok = false;
  return ok;
}

bool ReadColor(const Value& v, Color& out, Context& c) {
  if (v.isScalar() && !v.scalar.empty() && v.scalar[0] == '#') {
    const std::string& s = v.scalar;
    // Reads the two hex digits at i as a component from 0 to 1: in "#FF8000", hex(1) gives 255/255
    // = 1, hex(3) gives 128/255, about 0.502, and hex(5) gives 0.
    auto hex = [&](size_t i, float& f) {
      char* end = nullptr;
      const std::string part = s.substr(i, 2);
      const long x = std::strtol(part.c_str(), &end, 16);
      if (part.size() != 2 || *end != '\0') return false;
      f = float(x) / 255.0f;
      return true;
    };
    Color col;
    // The length is tested first, since substr throws when it starts past the end. With seven
    // characters alpha is not read and col.a keeps the value Color starts with. Parsing into col
    // leaves out alone on failure.
    const bool ok = (s.size() == 7 || s.size() == 9) && hex(1, col.r) && hex(3, col.g) &&
                    hex(5, col.b) && (s.size() == 7 || hex(7, col.a));
    if (!ok) {
      c.Problem(v.mark, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + Shown(v));
      return false;
    }
    out = col;
    return true;
  }
  if (!v.isList() || (v.list.size() != 4 && v.list.size() != 3)) {
    c.Problem(v.mark, "expected a colour [r, g, b, a] or \"#RRGGBB\", found " + Shown(v));
    return false;
  }
  // A list of three leaves the fourth component at 1, so [1, 0, 0] is opaque red.
  float f[4] = {1, 1, 1, 1};
  bool ok = true;
  for (size_t i = 0; i < v.list.size(); ++i) {
    double x;
    if (!ReadFloat(v.list[i], x, c)) {
      ok = false;
      continue;
    }
    if (x < 0 || x > 1) {
      c.Problem(v.list[i].mark, "colour components are between 0 and 1");
      ok = false;
      continue;
    }
    f[i] = float(x);
  }
  if (ok) out = {f[0], f[1], f[2], f[3]};
  return ok;
}

// Accepts a number, a single name or, for flags, names joined with '|'. Each form that does not
// fit falls through to the one problem at the end, which lists the known names.
bool ReadEnum(const Value& v, std::type_index type, int64_t& out, Context& c) {
  const EnumInfo* e = c.registry().FindEnum(type);
  if (!e) {
    c.Problem(v.mark, "this enum type is not registered");
    return false;
  }
  auto names = [&] {
    std::string s;
    for (auto& [n, x] : e->values) s += (s.empty() ? "" : ", ") + n;
    return s;
  };
  if (!v.isScalar()) {
    c.Problem(v.mark, "expected a value of " + e->name + " (" + names() + ")");
    return false;
  }
  int64_t x;
  if (ParseInt(v, x)) {
    // A number without a name of its own passes only for flags, and only if its bits all occur in
    // named values. With values 1, 2 and 4, known is 7: 5 is accepted, 8 is not.
    int64_t known = 0;
    for (auto& [n, bits] : e->values) known |= bits;
    if (e->NameOf(x) || (e->flags && (x & ~known) == 0)) {
      out = x;
      return true;
    }
  } else if (const int64_t* p = e->ValueOf(v.scalar)) {
    out = *p;
    return true;
  } else if (e->flags && v.scalar.find('|') != std::string::npos) {
    // "FreezePositionY|FreezeRotation": every part must be a name of the enum.
    int64_t bits = 0;
    std::string_view rest = v.scalar;
    bool ok = true;
    while (ok) {
      // Each turn takes the text up to the next bar, or all that is left when there is none, and
      // trims its spaces, so "A | B" reads like "A|B". The loop ends at the last part or at the
      // first unknown name.
      const size_t bar = rest.find('|');
      std::string_view part = rest.substr(0, bar);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
      const int64_t* named = e->ValueOf(part);
      ok = named != nullptr;
      if (named) bits |= *named;
      if (bar == std::string_view::npos) break;
      rest.remove_prefix(bar + 1);
    }
    if (ok) {
      out = bits;
      return true;
    }
  }
  c.Problem(v.mark, "unknown value '" + v.scalar + "' of " + e->name + " (" + names() +
                        (e->flags ? ", joined with |" : "") + ")");
  return false;
}

// An exact name wins, which also covers a named zero. Otherwise flags are split into names, and
// the plain number is printed when the names cannot account for every bit.
std::string PrintEnum(std::type_index type, int64_t v, const Registry& r) {
  const EnumInfo* e = r.FindEnum(type);
  if (!e) return std::to_string(v);
  if (const std::string* n = e->NameOf(v)) return *n;
  if (!e->flags || v <= 0) return std::to_string(v);
  // The widest names first, so FreezePosition|FreezeRotationY rather than three bits.
  std::vector<const std::pair<std::string, int64_t>*> byWidth;
  for (auto& entry : e->values)
    if (entry.second > 0) byWidth.push_back(&entry);
  // The sort is stable, so names of equal width keep the order of e->values and the same value
  // prints the same way each time.
  std::stable_sort(byWidth.begin(), byWidth.end(), [](auto* a, auto* b) {
    return __builtin_popcountll(uint64_t(a->second)) > __builtin_popcountll(uint64_t(b->second));
  });
  std::string s;
  int64_t left = v;
  // Taking a name clears its bits, so a narrower name inside it no longer matches. With A=1, B=2,
  // AB=3 and C=4, the value 7 takes AB, leaves 4, skips A and B, then takes C: "AB|C". The value 9
  // leaves 8 over and prints as "9".
  for (auto* entry : byWidth)
    if ((left & entry->second) == entry->second) {
      s += (s.empty() ? "" : "|") + entry->first;
      left &= ~entry->second;
    }
  return left == 0 ? s : std::to_string(v);
}

// Writes into an existing object: fields the map does not mention, and all of them when the value
// is null, keep what self already holds. Fields read before a problem stay written.
bool ReadRecord(const Value& v, std::type_index type, void* self, Context& c) {
  const TypeInfo* info = c.registry().FindType(type);
  if (!info) {
    c.Problem(v.mark, "this record type is not registered");
    return false;
  }
  if (v.isNull()) return true;
  if (!v.isMap()) {
    c.Problem(v.mark, "expected the fields of " + info->name + ", found " + Shown(v));
    return false;
  }
  bool ok = true;
  // A nested record sets c.field to its own fields while it is read, so the caller's name is kept
  // here and put back after the loop.
  const char* outerField = c.field;
  for (size_t i = 0; i < v.map.size(); ++i) {
    const auto& [key, value] = v.map[i];
    const FieldInfo* f = info->FindField(key);
    if (!f) {
      c.Problem(v.KeyMark(i), "unknown field '" + key + "' of " + info->name);
      ok = false;
      continue;
    }
    if (f->state) {
      c.Problem(v.KeyMark(i), info->name + "." + key + " is set by the game, not by scene files");
      ok = false;
      continue;
    }
    c.field = f->name.c_str();
    // The read stands before && so that it runs even after an earlier field failed, and its
    // problems are reported in the same pass.
    ok = f->read(self, value, c) && ok;
  }
  c.field = outerField;
  return ok;
}

std::string PrintRecord(std::type_index type, const void* self, const Registry& r) {
  const TypeInfo* info = r.FindType(type);
  if (!info) return "{}";
  std::string s = "{";
  // State fields are printed as well, although ReadRecord refuses them, so the text of a record
  // that has any does not read back whole.
  for (size_t i = 0; i < info->fields.size(); ++i) {
    if (i) s += ", ";
    s += info->fields[i].name + ": " + info->fields[i].print(self, r);
  }
  return s + "}";
}

// out is null unless a path resolves to an object. True with a null out is a valid result: the
// value was null, or the path was found without a live object behind it. checkTypes, when given,
// receives the component types described for the target.
bool ReadObjectRef(const Value& v, SceneObject*& out, Context& c,
                   std::vector<const TypeInfo*>* checkTypes) {
  out = nullptr;
  if (v.isNull()) return true;
  // The map must hold ref and nothing else; an extra key makes the whole value an invalid
  // reference.
  const Value* path = v.isMap() && v.map.size() == 1 ? v.Find("ref") : nullptr;
  if (!path || !path->isScalar()) {
    c.Problem(v.mark, "expected a reference {ref: \"Path/To/Object\"}, found " + Shown(v));
    return false;
  }
  Context::Target t = c.ResolvePath(path->scalar, path->mark);
  if (!t.found) return false;
  out = t.object;
  if (checkTypes) *checkTypes = std::move(t.componentTypes);
  return true;
}

bool ReadComponentRef(const Value& v, std::type_index type, Component*& out, Context& c,
                      std::string_view typeName) {
  out = nullptr;
  std::vector<const TypeInfo*> types;
  SceneObject* o = nullptr;
  if (!ReadObjectRef(v, o, c, &types)) return false;
  if (v.isNull()) return true;
  const TypeInfo* want = c.registry().FindType(type);
  const bool isTransform = type == std::type_index(typeid(Transform));
  // Find cannot return null here: ReadObjectRef succeeded on a value that is not null, so the ref
  // key is there.
  const std::string& path = v.Find("ref")->scalar;
  // Checking compares described types only and leaves out null, even when the component is there.
  if (c.checking()) {
    // These have nothing to compare: an unregistered type has no TypeInfo to test against, a
    // Transform comes from the object itself rather than from its component list, and any
    // component will do for Component.
    if (!want || isTransform || type == std::type_index(typeid(Component))) return true;
    for (const TypeInfo* t : types)
      if (t->IsA(*want)) return true;
    // A component type registered without its base may still match at run time.
    if (!types.empty() && !want->base) {
      bool anyUnrelated = true;
      for (const TypeInfo* t : types)
        if (t->base) anyUnrelated = false;
      if (!anyUnrelated) return true;
    }
    c.Problem(v.mark, "'" + path + "' has no " + std::string(typeName) + " component");
    return false;
  }
  if (!o) return true;
  if (isTransform) {
    out = &o->transform();
    return true;
  }
  // The first match in component order wins. With a registered type its cast decides; without one,
  // only a reference to plain Component can be met, by the object's first component.
  for (size_t i = 0; i < o->componentCount(); ++i) {
    Component& comp = o->component(i);
    if (want ? want->cast(comp) != nullptr : type == std::type_index(typeid(Component))) {
      out = &comp;
      return true;
    }
  }
  c.Problem(v.mark, "'" + path + "' has no " + std::string(typeName) + " component");
  return false;
}

bool ReadAsset(const Value& v, std::string& out, Context& c) {
  std::string p;
  if (!ReadString(v, p, c)) return false;
  if (p.empty()) {
    out.clear();
    return true;
  }
  // A leading '/' would make Assets::FilePath drop the content folder. The search for ".." covers
  // the whole text, so a name such as "a..b.png" is refused too.
  if (p.front() == '/' || p.find("..") != std::string::npos || p.find('\\') != std::string::npos) {
    c.Problem(v.mark, "an asset path is relative to content/assets: '" + p + "'");
    return false;
  }
  if (!c.AssetExists(p)) {
    c.Problem(v.mark, "missing asset '" + p + "'");
    return false;
  }
  // The deeper look opens the file, so it is left to checking; a normal load stops at the
  // existence test above.
  if (c.checking()) {
    if (std::string why = Assets::Validate(p); !why.empty()) {
      c.Problem(v.mark, why);
      return false;
    }
  }
  out = std::move(p);
  return true;
}

bool ReadTemplate(const Value& v, std::string& out, Context& c) {
  std::string n;
  if (!ReadString(v, n, c)) return false;
  // An empty name, which is also what null reads as, means no template and is not looked up.
  if (!n.empty() && !c.TemplateExists(n)) {
    c.Problem(v.mark, "missing template '" + n + "'");
    return false;
  }
  out = std::move(n);
  return true;
}

// Returns a pointer that is not null, or throws; this is where a target without the component
// shows up when nothing was checked beforehand.
void* ResolveCallTarget(const TypeInfo* type, SceneObject& o, const std::string& call) {
  void* self = type->Resolve(o);
  if (!self) throw MissingReference("'" + o.path() + "' has no " + type->name + " for " + call);
  return self;
}

namespace {

// While checking, whether the target described has a component of `type` (reported if not).
bool TargetHas(const Context::Target& t, const TypeInfo& type, const Value& target, Context& c) {
  // Only component types can be looked for in the described list. Outside checking the answer is
  // true, and ResolveCallTarget throws if the component is not there.
  if (!c.checking() || type.category != TypeInfo::Category::Component) return true;
  for (const TypeInfo* ct : t.componentTypes)
    if (ct->IsA(type)) return true;
  c.Problem(target.mark, fmt::format("'{}' has no {} component", target.scalar, type.name));
  return false;
}

// {target: ..., set: "Type.field", arg: value}: assigns a field or property that scene files
// may write, with the value read (and its references resolved) when the list is read.
bool ReadSet(const Value& item, const Value& target, const Value& set, const Value* arg, Context& c,
             std::vector<BoundCall>* out) {
  // The last dot splits the name, so "a.b.c" means field c of type "a.b".
  const size_t dot = set.isScalar() ? set.scalar.rfind('.') : std::string::npos;
  if (dot == std::string::npos) {
    c.Problem(set.mark, "a set needs `set: \"Type.field\"`");
    return false;
  }
  const std::string& setName = set.scalar;
  const std::string_view typeName = std::string_view(setName).substr(0, dot);
  const std::string_view fieldName = std::string_view(setName).substr(dot + 1);
  const TypeInfo* type = c.registry().FindType(typeName);
  if (!type) {
    c.Problem(set.mark, fmt::format("unknown type '{}' in set '{}'", typeName, setName));
    return false;
  }
  if (type->category == TypeInfo::Category::Record) {
    c.Problem(set.mark, fmt::format("'{}' is a record type; a set names a component", typeName));
    return false;
  }
  const FieldInfo* field = type->FindField(fieldName);
  if (!field) {
    c.Problem(set.mark, fmt::format("unknown field '{}' of {}", fieldName, type->name));
    return false;
  }
  if (field->state) {
    c.Problem(set.mark,
              fmt::format("{}.{} is set by the game, not by scene files", type->name, field->name));
    return false;
  }
  // Only a missing arg is refused here; an explicit null goes on to the field's assign, which
  // decides whether it fits.
  if (!arg) {
    c.Problem(item.mark, fmt::format("'{}' needs the value to set in `arg`", setName));
    return false;
  }
  Context::Target t = c.ResolvePath(target.scalar, target.mark);
  if (!t.found) return false;
  // The result is held back until the value has been read, so a missing component and a bad value
  // are both reported in one pass.
  const bool has = TargetHas(t, *type, target, c);
  const char* outerField = c.field;
  c.field = field->name.c_str();
  BoundCall b;
  // With a null last argument the value is only tested; otherwise the assignment is stored in
  // b.fixed. Nothing is stored for a target that lacks the component.
  const bool read = field->assign(*arg, c, out && has ? &b.fixed : nullptr);
  c.field = outerField;
  if (!has || !read) return false;
  if (!out) return true;
  b.target = t.object;
  b.targetPath = target.scalar;
  b.call = setName;
  b.type = type;
  out->push_back(std::move(b));
  return true;
}

}  // namespace

// Checks each item and, when out is given, appends the calls that pass. A bad item does not stop
// the others, so false can come with some calls already in out. A null out asks for the checks
// alone, and eventArg is the type of the event's own argument, or null if it has none.
bool ReadCalls(const Value& v, const std::type_info* eventArg, Context& c,
               std::vector<BoundCall>* out) {
  if (v.isNull()) return true;
  if (!v.isList()) {
    c.Problem(v.mark, "expected a list of calls {target: ..., call: \"Type.Operation\"}");
    return false;
  }
  bool ok = true;
  for (const Value& item : v.list) {
    if (!item.isMap()) {
      c.Problem(item.mark, "expected a call {target: ..., call: \"Type.Operation\", arg: ...}");
      ok = false;
      continue;
    }
    // itemOk marks problems that still let the rest of the item be checked, such as an unknown
    // key; ok covers the whole list. An item whose itemOk is false is never added.
    bool itemOk = true;
    for (size_t i = 0; i < item.map.size(); ++i)
      if (const std::string& k = item.map[i].first;
          k != "target" && k != "call" && k != "set" && k != "arg") {
        c.Problem(item.KeyMark(i), "unknown key '" + k + "' in a call (target, call, set, arg)");
        itemOk = false;
      }
    const Value* target = item.Find("target");
    const Value* call = item.Find("call");
    const Value* set = item.Find("set");
    const Value* arg = item.Find("arg");
    if (!target || !target->isScalar()) {
      c.Problem(item.mark, "a call needs a target path");
      ok = false;
      continue;
    }
    if (call && set) {
      c.Problem(set->mark, "a call either calls an operation or sets a field, not both");
      ok = false;
      continue;
    }
    if (set) {
      // After an unknown key the set is still checked, but with a null out so that it is not
      // added. ReadSet stands first because && would skip it once ok is false.
      ok = ReadSet(item, *target, *set, arg, c, itemOk ? out : nullptr) && itemOk && ok;
      continue;
    }
    if (!call || !call->isScalar() || call->scalar.find('.') == std::string::npos) {
      c.Problem(call ? call->mark : item.mark,
                "a call needs `call: \"Type.Operation\"` or `set: \"Type.field\"`");
      ok = false;
      continue;
    }
    const std::string& callName = call->scalar;
    const size_t dot = callName.rfind('.');
    const std::string_view typeName = std::string_view(callName).substr(0, dot);
    const std::string_view opName = std::string_view(callName).substr(dot + 1);
    const TypeInfo* type = c.registry().FindType(typeName);
    if (!type) {
      c.Problem(call->mark, fmt::format("unknown type '{}' in call '{}'", typeName, callName));
      ok = false;
      continue;
    }
    // The overloads of the operation, with and without an argument.
    const OperationInfo* noArg = nullptr;
    const OperationInfo* firstWithArg = nullptr;
    size_t withArg = 0;
    for (const OperationInfo& op : type->operations) {
      if (op.name != opName) continue;
      if (op.argType) {
        // The count before the increment is zero only at the first overload with an argument, so
        // firstWithArg keeps that one while withArg counts them all.
        if (!withArg++) firstWithArg = &op;
      } else if (!noArg) {
        noArg = &op;
      }
    }
    if (!noArg && !withArg) {
      c.Problem(call->mark, "unknown operation '" + callName + "'");
      ok = false;
      continue;
    }
    Context::Target t = c.ResolvePath(target->scalar, target->mark);
    if (!t.found) {
      ok = false;
      continue;
    }
    if (!TargetHas(t, *type, *target, c)) itemOk = false;
    // Choose the overload: one that takes the given argument, or none, or the event's own.
    const OperationInfo* chosen = nullptr;
    bool dynamic = false;
    if (arg && !arg->isNull()) {
      if (withArg == 1) {
        chosen = firstWithArg;  // bound below, which reports why the argument does not fit
      } else {
        for (const OperationInfo& op : type->operations) {
          if (op.name != opName || !op.argType) continue;
          // Trying an overload that does not fit would report a problem for each wrong guess, so
          // reports are muted during the trial. The first overload that fits wins, in the order of
          // type->operations.
          ++c.muted;
          const bool fits = op.bind(arg, c, nullptr);
          --c.muted;
          if (fits) {
            chosen = &op;
            break;
          }
        }
      }
      if (!chosen) {
        if (withArg == 0)
          c.Problem(arg->mark, "'" + callName + "' takes no argument");
        else
          c.Problem(arg->mark, "no overload of '" + callName + "' takes " + Shown(*arg));
        ok = false;
        continue;
      }
      // A lone overload was chosen without a trial, and the bind at the end runs only when out is
      // given, so a pure check has to test the argument here.
      if (withArg == 1 && !out && !chosen->bind(arg, c, nullptr)) {
        ok = false;
        continue;
      }
    } else {
      // Without an argument, or with a null one, the overload that takes none comes first, even if
      // the event carries a value. Failing that, an overload whose argument type is exactly the
      // event's is used: an event with a float can reach an operation taking float, but not one
      // taking double.
      chosen = noArg;
      if (!chosen && eventArg)
        for (const OperationInfo& op : type->operations)
          if (op.name == opName && op.argType && *op.argType == *eventArg) {
            chosen = &op;
            dynamic = true;
          }
      if (!chosen) {
        c.Problem(call->mark, "'" + callName + "' needs an argument");
        ok = false;
        continue;
      }
    }
    if (!itemOk) {
      ok = false;
      continue;
    }
    if (!out) continue;
    BoundCall b;
    b.target = t.object;
    b.targetPath = target->scalar;
    b.call = callName;
    b.type = type;
    // A dynamic call has no value to fix yet, so it keeps the function that takes the event's
    // argument. Other calls bind their argument, or none, into b.fixed now.
    if (dynamic) {
      b.withEventArg = chosen->callWith;
    } else if (!chosen->bind(arg && !arg->isNull() ? arg : nullptr, c, &b.fixed)) {
      ok = false;
      continue;
    }
    out->push_back(std::move(b));
  }
  return ok;
}

}  // namespace detail
}  // namespace sd::reflect
