#pragma once
// What a Description holds: the file's value tree and the objects it describes, flattened in
// pre-order with template instances expanded in place.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/reflect/content.h"

namespace sd::reflect {

namespace internal {

struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One value to apply. References in it are paths from the root of the file it was written in,
// found in that file's `resolved` table and offset by `base` (where that file's objects start).
struct FieldValue {
  const FieldInfo* field;
  const Value* value;
  const Description::Data* file;
  int base;
};

struct ComponentDesc {
  const TypeInfo* type;
  std::vector<FieldValue> fields;
};

struct ObjectDesc {
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0, 0, 0};
  Quat rotation = math::kIdentity;
  Vec3 scale{1, 1, 1};
  int parent = -1;
  std::vector<int> children;
  std::vector<FieldValue> transformFields;  // Transform overrides of template instances
  std::vector<ComponentDesc> components;
};

}  // namespace internal

struct Description::Data {
  Kind kind = Kind::Scene;
  std::string name;
  std::string file;
  Value root;
  std::vector<internal::ObjectDesc> objects;  // pre-order; a template's root is objects[0]
  std::vector<int> roots;
  // This file's reference paths -> object index.
  std::unordered_map<std::string, int, internal::NameHash, std::equal_to<>> resolved;
  std::vector<Problem> problems;
  std::vector<std::shared_ptr<const Description>> templates;  // used; keeps their values alive
};

}  // namespace sd::reflect

namespace sd::reflect::internal {

inline constexpr size_t kMaxObjects = 100000;
// Templates within templates, as deep as a file's own nesting may go.
inline constexpr size_t kMaxTemplateDepth = 64;

// Parses and checks `text` into `data` (whose kind, name and file are set), reading the
// templates it uses through `content`.
void ReadDescription(Content& content, Description::Data& data, std::string_view text);

// Children by name, for walking paths through objects with many children (built on first use,
// once the description's objects are final).
class ChildIndex {
 public:
  explicit ChildIndex(const Description::Data& data) : data_(data) {}
  struct Match {
    int first = -1;
    int count = 0;
  };
  Match Find(int parent, std::string_view name);

 private:
  const Description::Data& data_;
  std::unordered_map<int, std::unordered_map<std::string_view, Match, NameHash, std::equal_to<>>>
      byParent_;
};

// Walks a path of names from object `from` (-1: from the scene's roots; "" names `from`
// itself). Returns the object's index, or -1 with `problem` set when the path is missing or
// passes two siblings of the same name.
int WalkPath(const Description::Data& data, int from, std::string_view path, std::string* problem,
             ChildIndex* index = nullptr);

// Template and scene names are file names: no separators, not hidden.
bool ValidFileName(std::string_view name);

}  // namespace sd::reflect::internal
