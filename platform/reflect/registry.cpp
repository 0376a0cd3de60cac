/*
 * Holds the non-template half of the type registry: storing and looking up descriptions of
 * components, records and enums, and finding the instance a description applies to on a scene
 * object. Add creates an entry and indexes it by name and C++ type; component types and Transform
 * are also indexed by component type id. The registry owns its entries, and the lookups hand out
 * raw pointers into them, which stay valid until Reset.
 */
#include "platform/reflect/registry.h"

namespace sd::reflect {

// A muted problem never reaches Report, so it leaves no trace in a context that records failure
// there, such as AssetContext with its `ok`.
void Context::Problem(Mark mark, std::string message) {
  if (muted > 0) return;
  Report(mark, message);
}

// Doesn't walk `base`, because TypeBuilder::base() has already copied the inherited fields in. The
// pointer goes into a vector, so registering another field can invalidate it.
const FieldInfo* TypeInfo::FindField(std::string_view field) const {
  for (const FieldInfo& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

std::vector<const OperationInfo*> TypeInfo::FindOperations(std::string_view op) const {
  std::vector<const OperationInfo*> out;
  for (const OperationInfo& o : operations)
    if (o.name == op) out.push_back(&o);
  return out;
}

// Compares addresses, so both types must come from the same registry. A type is also its own kind.
bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

void* TypeInfo::Resolve(SceneObject& object) const {
  switch (category) {
    case Category::Object:
      return &object;
    case Category::Transform:
      return &object.transform();
    case Category::Record:
      return nullptr;
    case Category::Component:
      break;
  }
  // The first component that casts wins, so a derived component also answers for its base type.
  for (size_t i = 0; i < object.componentCount(); ++i)
    if (void* p = cast(object.component(i))) return p;
  return nullptr;
}

// Matches whole values: with A=1 and B=2, the value 3 gives null unless 3 has its own name.
const std::string* EnumInfo::NameOf(int64_t v) const {
  for (auto& [n, x] : values)
    if (x == v) return &n;
  return nullptr;
}

const int64_t* EnumInfo::ValueOf(std::string_view n) const {
  for (auto& [name, x] : values)
    if (name == n) return &x;
  return nullptr;
}

Registry::Registry() = default;

TypeInfo& Registry::Add(std::string name, std::type_index type, TypeInfo::Category category) {
  SD_ASSERT(!byName_.count(name), "a type name is registered twice");
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->cpp = type;
  info->category = category;
  // `name` has been moved from, so the key is read from the entry. The entry lives on the heap, so
  // its address survives growth of `types_`.
  TypeInfo& ref = *info;
  byName_[ref.name] = &ref;
  byType_[type] = &ref;
  types_.push_back(std::move(info));
  return ref;
}

TypeBuilder<SceneObject> Registry::Object() {
  TypeInfo* info = byType_.count(typeid(SceneObject)) ? byType_[typeid(SceneObject)] : nullptr;
  if (!info) info = &Add("SceneObject", typeid(SceneObject), TypeInfo::Category::Object);
  return TypeBuilder<SceneObject>(*this, *info);
}

TypeBuilder<Transform> Registry::TransformType() {
  TypeInfo* info = byType_.count(typeid(Transform)) ? byType_[typeid(Transform)] : nullptr;
  if (!info) {
    info = &Add("Transform", typeid(Transform), TypeInfo::Category::Transform);
    info->componentType = &ComponentTypeOf<Transform>();
    info->cast = [](sd::Component& c) -> void* { return dynamic_cast<Transform*>(&c); };
    byComponentType_[info->componentType->id] = info;
  }
  return TypeBuilder<Transform>(*this, *info);
}

const TypeInfo* Registry::FindType(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::FindType(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const EnumInfo* Registry::FindEnum(std::type_index type) const {
  auto it = enumByType_.find(type);
  return it == enumByType_.end() ? nullptr : it->second;
}

const EnumInfo* Registry::FindEnum(std::string_view name) const {
  for (auto& e : enums_)
    if (e->name == name) return e.get();
  return nullptr;
}

// Looks up the component's own type id without trying base classes.
const TypeInfo* Registry::TypeOf(const sd::Component& c) const {
  auto it = byComponentType_.find(c.type().id);
  return it == byComponentType_.end() ? nullptr : it->second;
}

void Registry::Reset() {
  types_.clear();
  byName_.clear();
  byType_.clear();
  byComponentType_.clear();
  enums_.clear();
  enumByType_.clear();
}

void RegisterCoreTypes(Registry& r) {
  r.Object().operation("SetActive", &SceneObject::SetActive);
  r.TransformType()
      .property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .operation("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .operation("SetAsLastSibling", &Transform::SetAsLastSibling);
}

}  // namespace sd::reflect
