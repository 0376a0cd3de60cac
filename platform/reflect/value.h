#pragma once
// A value as written in a scene file, before it is given a type: the reader turns YAML into
// these (keeping each one's position for messages), checks them against the registered field
// types, and keeps them as the scene's description; the instantiator applies them to new
// components.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sd::reflect {

struct Mark {
  int line = 0;    // 1-based; 0 when unknown
  int column = 0;  // 1-based
};

struct Value {
  enum class Type : uint8_t { Null, Scalar, List, Map };
  // Declared here and defaulted below the class: a value holds values, and some compilers
  // would otherwise need the complete type while instantiating the map's element type.
  Value();
  ~Value();
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;

  Type type = Type::Null;
  bool quoted = false;                             // a scalar written in quotes is always a string
  uint8_t tag = 0;                                 // 1 + its index in YamlOptions::tags; 0: none
  std::string scalar;                              // the text of a scalar
  std::vector<Value> list;                         // a sequence
  std::vector<std::pair<std::string, Value>> map;  // a mapping, in file order
  std::vector<Mark> keyMarks;                      // where each key of `map` is written
  Mark mark;

  bool isNull() const { return type == Type::Null; }
  bool isScalar() const { return type == Type::Scalar; }
  bool isList() const { return type == Type::List; }
  bool isMap() const { return type == Type::Map; }
  const Value* Find(std::string_view key) const {
    for (auto& [k, v] : map)
      if (k == key) return &v;
    return nullptr;
  }
  // Where the i-th key is written (the value's own position when the key's is unknown).
  Mark KeyMark(size_t i) const { return i < keyMarks.size() ? keyMarks[i] : map[i].second.mark; }
  static Value Scalar(std::string text, bool quoted = false) {
    Value v;
    v.type = Type::Scalar;
    v.scalar = std::move(text);
    v.quoted = quoted;
    return v;
  }
};

inline Value::Value() = default;
inline Value::~Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;

// Scalar conversions shared by the codecs; false when the text is not of that kind.
bool ParseInt(const Value& v, int64_t& out);
bool ParseFloat(const Value& v, double& out);
bool ParseBool(const Value& v, bool& out);

}  // namespace sd::reflect
