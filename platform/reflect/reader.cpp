// The reader: a file's value tree -> objects, components and field values, each value checked
// against its registered type with references looked up among the objects described.

#include <fmt/format.h>

#include <algorithm>

#include "platform/reflect/internal/description.h"
#include "platform/reflect/internal/yaml_text.h"

namespace sd::reflect {

using internal::ComponentDesc;
using internal::FieldValue;
using internal::ObjectDesc;

namespace internal {

// Used on a name from a file before it is asked for as a template. The leading-dot test also
// refuses "." and "..", and an empty name is refused before front() is called, which needs at
// least one character.
bool ValidFileName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The first call for a parent groups its children by name in one pass; later calls only look up.
// Children A, B, A at indices 4, 7, 9 give A as first 4, count 2, so the caller can tell a unique
// name from a shared one. A name not found gives first -1, count 0. Objects added or renamed after
// that first call are not seen.
ChildIndex::Match ChildIndex::Find(int parent, std::string_view name) {
  auto [it, added] = byParent_.try_emplace(parent);
  auto& byName = it->second;
  if (added) {
    const std::vector<int>& children =
        parent < 0 ? data_.roots : data_.objects[size_t(parent)].children;
    for (int c : children) {
      Match& m = byName[data_.objects[size_t(c)].name];
      // The old count is tested before it goes up, so first keeps the earliest child of that name.
      if (!m.count++) m.first = c;
    }
  }
  auto found = byName.find(name);
  return found == byName.end() ? Match{} : found->second;
}

// Goes down one name per turn of the loop. From object 0, "Desk/Lamp" finds the child Desk, then
// looks for Lamp among Desk's children. A name shared by siblings stops the walk at whichever
// level it occurs, not only at the last. An empty part, as in "Desk//Lamp", is looked up like a
// name and not skipped. The problem text quotes the whole path.
int WalkPath(const Description::Data& data, int from, std::string_view path, std::string* problem,
             ChildIndex* index) {
  if (path.empty() && from >= 0) return from;
  int at = from;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view name = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    const std::vector<int>& candidates = at < 0 ? data.roots : data.objects[size_t(at)].children;
    ChildIndex::Match m;
    // Up to 8 candidates are compared one by one, even when an index was passed. Both ways count
    // same-named siblings alike, so the result does not depend on which one runs.
    if (index && candidates.size() > 8) {
      m = index->Find(at, name);
    } else {
      for (int c : candidates)
        if (data.objects[size_t(c)].name == name && !m.count++) m.first = c;
    }
    if (m.count == 0) {
      if (problem) *problem = fmt::format("no object '{}'", path);
      return -1;
    }
    if (m.count > 1) {
      if (problem)
        *problem =
            fmt::format("ambiguous path '{}': {} objects are named '{}'", path, m.count, name);
      return -1;
    }
    at = m.first;
    if (slash == std::string_view::npos) return at;
    start = slash + 1;
  }
}

}  // namespace internal

namespace {

using Data = Description::Data;

// Values are checked against the objects of the file being read: nothing exists yet.
class CheckContext final : public Context {
 public:
  CheckContext(const Registry& registry, Content& content, Data& data)
      : Context(registry, true), content_(content), data_(data), index_(data) {}

  // Paths start at the root object in a template and among the root objects in a scene, so in a
  // template "" names the root itself. On failure the problem is reported at the value and the
  // returned target keeps its defaults.
  Target ResolvePath(std::string_view path, Mark mark) override {
    Target t;
    std::string why;
    const int from = data_.kind == Description::Kind::Template ? 0 : -1;
    // A template whose root could not be read has no object 0, and walking from 0 would index an
    // empty vector. In that case `why` stays empty and the general message is used.
    const int index = data_.objects.empty() && from == 0
                          ? -1
                          : internal::WalkPath(data_, from, path, &why, &index_);
    if (index < 0) {
      Problem(mark, why.empty() ? fmt::format("no object '{}'", path) : why);
      return t;
    }
    // Keyed by the path as written, which is how a FieldValue of this file finds its object later.
    // The objects are final by now, so a repeated path leads to the same index and one entry is
    // enough.
    if (!data_.resolved.contains(path)) data_.resolved.emplace(std::string(path), index);
    t.found = true;
    for (const ComponentDesc& c : data_.objects[size_t(index)].components)
      t.componentTypes.push_back(c.type);
    return t;
  }
  bool AssetExists(std::string_view path) const override { return content_.AssetExists(path); }
  bool TemplateExists(std::string_view name) const override {
    return content_.TemplateExists(name);
  }
  void Report(Mark mark, const std::string& message) override {
    if (!mark.line) mark = fallback;
    data_.problems.push_back({data_.file, mark.line, mark.column, message});
  }

  Mark fallback;  // where the value being read is written, for messages without a position

 private:
  Content& content_;
  Data& data_;
  // It holds views of the objects' names and the children as first seen. Adding to `objects` can
  // move those names, so a lookup made while objects are still being read would leave the index
  // stale.
  internal::ChildIndex index_;  // used only once the objects are final, while checking values
};

}  // namespace

// Works in two passes. The first walks the value tree, builds all objects and queues each field
// value; the second checks the queued values. They cannot be merged, because a reference may name
// an object written further down the file. Name, tag, layer, active and the transform are read at
// once, in the first pass.
class Reader {
 public:
  Reader(Content& content, Data& data)
      : content_(content),
        registry_(content.registry()),
        data_(data),
        check_(content.registry(), content, data) {}

  // Text that fails to parse gives only the text problems: no objects are read. Problems such as a
  // duplicate key still leave a tree, which is read as usual.
  void Read(std::string_view text) {
    std::vector<internal::TextProblem> textProblems;
    const bool parsed = internal::ParseYaml(text, data_.root, textProblems);
    for (auto& p : textProblems) Problem(p.mark, std::move(p.message));
    if (parsed) {
      if (data_.kind == Description::Kind::Scene)
        ReadScene(data_.root);
      else
        ReadTemplateFile(data_.root);
      CheckValues();
    }
    // Problems of the two passes arrive mixed, so they are put in file order. The stable sort
    // keeps those at the same position in the order they were reported.
    std::stable_sort(data_.problems.begin(), data_.problems.end(),
                     [](const reflect::Problem& a, const reflect::Problem& b) {
                       return std::tie(a.line, a.column) < std::tie(b.line, b.column);
                     });
  }

 private:
  // A value written in this file and waiting for CheckValues. The pointer leads into data_.root,
  // which must stay unchanged after parsing. Values that come from a template are not queued here.
  struct Pending {
    const FieldInfo* field;
    const Value* value;
    Mark mark;
  };

  void Problem(Mark mark, std::string message) {
    data_.problems.push_back({data_.file, mark.line, mark.column, std::move(message)});
  }

  static const char* Shown(const Value& v) {
    return v.isList() ? "a list" : v.isMap() ? "a map" : v.isNull() ? "nothing" : "a scalar";
  }

  // Reports keys outside `allowed`; returns false when the value is not a map.
  bool Keys(const Value& v, std::initializer_list<std::string_view> allowed, const char* what) {
    if (!v.isMap()) {
      Problem(v.mark, fmt::format("expected {}, found {}", what, Shown(v)));
      return false;
    }
    for (size_t i = 0; i < v.map.size(); ++i) {
      const std::string& k = v.map[i].first;
      if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) {
        std::string list;
        for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        Problem(v.KeyMark(i), fmt::format("unknown key '{}' of {} ({})", k, what, list));
      }
    }
    // True even when unknown keys were reported, so the caller goes on to read the known ones.
    return true;
  }

  // Asks before adding, and callers add nothing on false. With 99990 objects, an instance of 20 is
  // refused while a later one of 5 still fits. The problem is reported once per file, however many
  // objects are turned away.
  bool Room(Mark mark, size_t more) {
    if (data_.objects.size() + more <= internal::kMaxObjects) return true;
    if (!tooMany_) Problem(mark, fmt::format("more than {} objects", internal::kMaxObjects));
    tooMany_ = true;
    return false;
  }

  // An empty file, or one whose `objects` is missing or null, is a scene without objects and no
  // problem.
  void ReadScene(const Value& root) {
    if (root.isNull()) return;
    if (!Keys(root, {"objects"}, "a scene (a map with 'objects')")) return;
    const Value* objects = root.Find("objects");
    if (!objects || objects->isNull()) return;
    if (!objects->isList()) {
      Problem(objects->mark, fmt::format("expected a list of objects, found {}", Shown(*objects)));
      return;
    }
    for (const Value& o : objects->list) ReadNode(o, -1, false);
  }

  // Accepts the root object written directly, or a list under `objects` holding exactly that one
  // object. Either way it is read first and so becomes objects[0], where path lookups in a
  // template start.
  void ReadTemplateFile(const Value& root) {
    const Value* object = &root;
    if (root.isMap() && root.Find("objects")) {
      Keys(root, {"objects"}, "a template");
      const Value* list = root.Find("objects");
      if (!list->isList() || list->list.size() != 1) {
        Problem(list->mark, "a template has exactly one root object");
        return;
      }
      object = &list->list[0];
    }
    if (object->isNull()) {
      Problem({}, "a template needs a root object");
      return;
    }
    ReadNode(*object, -1, true);
  }

  // An object or a template instance.
  void ReadNode(const Value& v, int parent, bool templateRoot) {
    // A template's root may itself be an instance. The templateRoot flag is not passed on then, so
    // the root keeps the name it has in the inner template unless `name` is given.
    if (v.isMap() && v.Find("template"))
      ReadInstance(v, parent);
    else
      ReadObject(v, parent, templateRoot);
  }

  // Adds an empty object and enters it in its parent's children, or in the roots for parent -1. It
  // returns an index because a reference into `objects` would not survive the next object added.
  int Link(int parent) {
    const int index = int(data_.objects.size());
    data_.objects.emplace_back();
    data_.objects.back().parent = parent;
    if (parent < 0)
      data_.roots.push_back(index);
    else
      data_.objects[size_t(parent)].children.push_back(index);
    return index;
  }

  // name, tag, layer, active and the transform: shared by objects and instances.
  void ReadObjectKeys(const Value& v, ObjectDesc& o, bool nameRequired) {
    const Value* name = v.Find("name");
    if (name) {
      std::string n;
      if (detail::ReadString(*name, n, check_)) {
        // Paths are split at '/', so WalkPath could not reach an object with one in its name.
        if (n.find('/') != std::string::npos)
          Problem(name->mark, fmt::format("a name cannot contain '/': '{}'", n));
        else if (!n.empty())
          o.name = std::move(n);
        else if (nameRequired)
          Problem(name->mark, "an object needs a name");
      }
    } else if (nameRequired) {
      Problem(v.mark, "an object needs a name");
    }
    if (const Value* tag = v.Find("tag")) {
      std::string t;
      if (detail::ReadString(*tag, t, check_) && !t.empty()) o.tag = std::move(t);
    }
    if (const Value* layer = v.Find("layer")) {
      int64_t l = 0;
      if (detail::ReadInt(*layer, 0, 31, l, check_)) o.layer = int(l);
    }
    if (const Value* active = v.Find("active")) detail::ReadBool(*active, o.active, check_);
    if (const Value* p = v.Find("position")) Codec<Vec3>::Read(*p, o.position, check_);
    if (const Value* r = v.Find("rotation")) Codec<Quat>::Read(*r, o.rotation, check_);
    if (const Value* s = v.Find("scale")) Codec<Vec3>::Read(*s, o.scale, check_);
  }

  // The object is linked before its children are read, which gives pre-order: a parent's index is
  // lower than those of its children. A refused object takes its whole subtree with it.
  void ReadObject(const Value& v, int parent, bool templateRoot) {
    if (!Keys(v,
              {"name", "tag", "layer", "active", "position", "rotation", "scale", "components",
               "children"},
              "an object"))
      return;
    if (!Room(v.mark, 1)) return;
    const int index = Link(parent);
    ObjectDesc& o = data_.objects[size_t(index)];
    if (templateRoot) o.name = data_.name;
    // This is the last use of `o`. Reading the children adds to `objects` and may move it, so the
    // steps below go by index.
    ReadObjectKeys(v, o, !templateRoot);
    if (const Value* components = v.Find("components")) ReadComponents(*components, index);
    if (const Value* children = v.Find("children"); children && !children->isNull()) {
      if (!children->isList()) {
        Problem(children->mark,
                fmt::format("expected a list of children, found {}", Shown(*children)));
        return;
      }
      for (const Value& child : children->list) ReadNode(child, index, false);
    }
  }

  // An item without a usable type is reported and skipped, and the rest of the list is still read.
  // When only some fields of an item are refused, the component is kept with the others.
  void ReadComponents(const Value& list, int object) {
    if (list.isNull()) return;
    if (!list.isList()) {
      Problem(list.mark, fmt::format("expected a list of components, found {}", Shown(list)));
      return;
    }
    for (const Value& item : list.list) {
      // `component: Name` may stand for `type: Name`, which leaves `type` free for a field of
      // that name (a light's type, for one).
      const Value* named = item.isMap() ? item.Find("component") : nullptr;
      const char* typeKey = named ? "component" : "type";
      const Value* typeValue = named ? named : item.isMap() ? item.Find("type") : nullptr;
      if (!typeValue || !typeValue->isScalar()) {
        Problem(typeValue ? typeValue->mark : item.mark, "a component needs `type: Name`");
        continue;
      }
      const std::string& typeName = typeValue->scalar;
      const TypeInfo* type = registry_.FindType(typeName);
      if (!type) {
        Problem(typeValue->mark, fmt::format("unknown component type '{}'", typeName));
        continue;
      }
      if (type->category == TypeInfo::Category::Transform) {
        Problem(typeValue->mark, "the Transform is given by position, rotation and scale");
        continue;
      }
      if (type->category != TypeInfo::Category::Component) {
        Problem(typeValue->mark, fmt::format("'{}' is not a component type", typeName));
        continue;
      }
      if (!type->create) {
        Problem(typeValue->mark,
                fmt::format("component type '{}' cannot be created from a file", typeName));
        continue;
      }
      ComponentDesc c{type, {}};
      for (size_t i = 0; i < item.map.size(); ++i) {
        const auto& [key, value] = item.map[i];
        // Only the key that named the type is skipped. With `component` present, `type` goes on to
        // AddField as an ordinary field.
        if (key == typeKey) continue;
        AddField(c.fields, *type, key, value, item.KeyMark(i));
      }
      data_.objects[size_t(object)].components.push_back(std::move(c));
    }
  }

  // Appends to what the component already has, so an override follows the template's value for the
  // same field and wins as the later one. The value itself is not looked at here; it is queued for
  // CheckValues.
  void AddField(std::vector<FieldValue>& fields, const TypeInfo& type, const std::string& key,
                const Value& value, Mark keyMark) {
    const FieldInfo* field = type.FindField(key);
    if (!field) {
      Problem(keyMark, fmt::format("unknown field '{}' of {}", key, type.name));
      return;
    }
    if (field->state) {
      Problem(keyMark, fmt::format("{}.{} is set by the game, not by scene files", type.name, key));
      return;
    }
    // The base is 0 because paths in this file resolve to indices of this file's own objects.
    // ReadInstance raises it in the copies when this file is used as a template. The entry points
    // at data_ and into its tree, so data_ must stay at its address as long as the entry is used.
    fields.push_back({field, &value, &data_, 0});
    pending_.push_back({field, &value, keyMark});
  }

  // Copies the template's objects into this file, then applies the instance's own keys and last
  // its `set` overrides. The overrides must come after the copy because their paths are walked
  // through the copied objects.
  void ReadInstance(const Value& v, int parent) {
    if (!Keys(
            v,
            {"template", "name", "tag", "layer", "active", "position", "rotation", "scale", "set"},
            "a template instance"))
      return;
    const Value& nameValue = *v.Find("template");
    std::string name;
    if (!detail::ReadString(nameValue, name, check_)) return;
    if (!internal::ValidFileName(name) || !content_.TemplateExists(name)) {
      Problem(nameValue.mark, fmt::format("missing template '{}'", name));
      return;
    }
    // The names of the templates being read now, outermost first. With Room, A and B open, a use
    // of A inside B is reported as "A -> B -> A"; Room is not part of the loop and is left out.
    auto& reading = content_.reading_;
    if (auto it = std::find(reading.begin(), reading.end(), name); it != reading.end()) {
      std::string chain;
      for (; it != reading.end(); ++it) chain += *it + " -> ";
      Problem(nameValue.mark,
              fmt::format("template '{}' includes itself ({}{})", name, chain, name));
      return;
    }
    // Each level is read while its parents are still open, so a chain must end somewhere.
    if (reading.size() >= internal::kMaxTemplateDepth) {
      Problem(nameValue.mark, fmt::format("template '{}' nests more than {} templates deep", name,
                                          internal::kMaxTemplateDepth));
      return;
    }
    std::shared_ptr<const Description> used = content_.ReadTemplate(name);
    data_.templates.push_back(used);
    const Data& t = used->data();
    if (t.objects.empty()) return;  // its own problems say why
    if (!Room(v.mark, t.objects.size())) return;

    const int base = int(data_.objects.size());
    // Enters the index `base` in the parent's children or in the roots. The empty object is
    // removed again so that the template's root lands on exactly that index.
    Link(parent);
    data_.objects.pop_back();  // Link reserved the index; the copy below fills it
    for (const ObjectDesc& src : t.objects) {
      ObjectDesc o = src;
      // Indices in the template count from 0 and are moved by `base`. With base 5, a child whose
      // parent was 0 gets parent 5, and the template's root, whose parent was -1, gets the
      // instance's parent.
      o.parent = o.parent < 0 ? parent : o.parent + base;
      for (int& c : o.children) c += base;
      // Added and not assigned, since values from deeper templates already carry a base. A value
      // with base 2 inside this template, copied to base 5, ends at 7, where its own file's
      // objects now start.
      for (FieldValue& f : o.transformFields) f.base += base;
      for (ComponentDesc& c : o.components)
        for (FieldValue& f : c.fields) f.base += base;
      data_.objects.push_back(std::move(o));
    }
    ReadObjectKeys(v, data_.objects[size_t(base)], false);
    if (const Value* set = v.Find("set")) ReadOverrides(*set, base, name);
  }

  // set: { "Path/In/Instance": { Type: { field: value } } }
  void ReadOverrides(const Value& set, int root, const std::string& templateName) {
    if (set.isNull()) return;
    if (!set.isMap()) {
      Problem(set.mark, "expected a map of object paths to component values");
      return;
    }
    for (size_t i = 0; i < set.map.size(); ++i) {
      const auto& [path, components] = set.map[i];
      std::string why;
      // The walk starts at the instance's root, so the path "" means the root itself. No index is
      // passed, because objects are still being added and an index would go stale.
      const int target = internal::WalkPath(data_, root, path, &why);
      if (target < 0) {
        Problem(set.KeyMark(i), fmt::format("{} in template '{}'", why, templateName));
        continue;
      }
      if (!components.isMap()) {
        Problem(components.mark, "expected a map of component types to field values");
        continue;
      }
      for (size_t j = 0; j < components.map.size(); ++j) {
        const auto& [typeName, fields] = components.map[j];
        const Mark typeMark = components.KeyMark(j);
        const TypeInfo* type = registry_.FindType(typeName);
        if (!type) {
          Problem(typeMark, fmt::format("unknown component type '{}'", typeName));
          continue;
        }
        std::vector<FieldValue>* into = nullptr;
        const TypeInfo* concrete = type;
        // This reference and `into` stay valid through the loop body, as nothing in it adds
        // objects or components.
        ObjectDesc& o = data_.objects[size_t(target)];
        if (type->category == TypeInfo::Category::Transform) {
          into = &o.transformFields;
        } else if (type->category == TypeInfo::Category::Component) {
          // The named type may be a base of the component's type, and the first match in the
          // object's order is taken. Fields are then looked up in the component's own type, so
          // those that the base lacks can be set too.
          for (ComponentDesc& c : o.components)
            if (c.type->IsA(*type)) {
              into = &c.fields;
              concrete = c.type;
              break;
            }
        }
        if (!into) {
          const std::string shown = path.empty() ? templateName : templateName + "/" + path;
          Problem(typeMark, fmt::format("'{}' has no {} component", shown, typeName));
          continue;
        }
        if (!fields.isMap()) {
          Problem(fields.mark, fmt::format("expected the fields of {}", typeName));
          continue;
        }
        for (size_t k = 0; k < fields.map.size(); ++k)
          AddField(*into, *concrete, fields.map[k].first, fields.map[k].second, fields.KeyMark(k));
      }
    }
  }

  // Runs once the objects are final, since references are looked up among them. Each value is read
  // with a null target: there is no component to write to, only problems and resolved paths to
  // record.
  void CheckValues() {
    for (const Pending& p : pending_) {
      check_.field = p.field->name.c_str();
      check_.fallback = p.mark;
      p.field->read(nullptr, *p.value, check_);
    }
    // The checks below concern several fields at once and must not run under the name of the last
    // field read.
    check_.field = nullptr;
    for (const ObjectDesc& o : data_.objects)
      for (const ComponentDesc& c : o.components) CheckTogether(c);
  }

  // A component none of whose values this file writes was checked with the file that did.
  void CheckTogether(const ComponentDesc& c) {
    if (!c.type->checkTogether) return;
    const bool written = std::any_of(c.fields.begin(), c.fields.end(),
                                     [&](const FieldValue& f) { return f.file == &data_; });
    if (!written) return;
    c.type->checkTogether(
        [&](std::string_view field) {
          TypeInfo::Given given;
          for (const FieldValue& f : c.fields)  // the last value given wins
            if (f.field->name == field) given = {f.value, f.file == &data_};
          return given;
        },
        check_);
  }

  Content& content_;
  const Registry& registry_;
  Data& data_;
  CheckContext check_;
  std::vector<Pending> pending_;
  bool tooMany_ = false;
};

namespace internal {
// The reader lasts for this call only, but the field values it leaves in `data` point back into
// `data` and its tree. Moving or copying `data` afterwards would leave them pointing at the old
// place.
void ReadDescription(Content& content, Description::Data& data, std::string_view text) {
  Reader(content, data).Read(text);
}
}  // namespace internal

}  // namespace sd::reflect
