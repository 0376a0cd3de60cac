// The instantiator: objects and components first, then values, so that references can point
// anywhere in the description.

#include <fmt/format.h>

#include "platform/reflect/internal/description.h"

namespace sd::reflect {

namespace {

// Values were checked when read: paths are looked up in the tables the check filled.
class ApplyContext final : public Context {
 public:
  ApplyContext(const Registry& registry, const std::vector<SceneObject*>& objects)
      : Context(registry, false), objects_(objects) {}

  // Has to run before each field is read: path lookup and error positions both depend on the value
  // set here.
  void Use(const internal::FieldValue& v) {
    file_ = v.file;
    base_ = v.base;
    value_ = v.value;
    field = v.field->name.c_str();
  }

  // Paths resolve to an index within their own file, and base shifts it to the whole description:
  // with base 5, a path resolved to 2 means object 7. An unknown path becomes SIZE_MAX and a
  // negative sum wraps to a huge index, so the one bounds check catches both.
  Target ResolvePath(std::string_view path, Mark mark) override {
    Target t;
    auto it = file_->resolved.find(path);
    const size_t index = it == file_->resolved.end() ? SIZE_MAX : size_t(base_ + it->second);
    if (index >= objects_.size() || !objects_[index]) {
      Problem(mark, fmt::format("no object '{}'", path));
      return t;
    }
    t.found = true;
    t.object = objects_[index];
    return t;
  }
  bool AssetExists(std::string_view) const override { return true; }
  bool TemplateExists(std::string_view) const override { return true; }
  // Only what the check could not know (a component type registered without its base, say).
  void Report(Mark mark, const std::string& message) override {
    // A mark without a line falls back to the position of the value being applied.
    if (!mark.line) mark = value_->mark;
    Log::Error("{}:{}:{}: {}", file_->file, mark.line, mark.column, message);
  }

 private:
  const std::vector<SceneObject*>& objects_;
  const Description::Data* file_ = nullptr;
  const Value* value_ = nullptr;
  int base_ = 0;
};

}  // namespace

Instantiator::Instantiator(const Registry& registry, std::shared_ptr<const Description> description,
                           Scene& scene, SceneObject* parent)
    : registry_(registry), description_(std::move(description)), scene_(scene), parent_(parent) {
  SD_ASSERT(description_->ok(), "only a description without problems is instantiated");
  // One slot for each object, null until Step creates it. The slots share their indices with the
  // description's objects.
  objects_.resize(description_->objectCount(), nullptr);
}

Instantiator::~Instantiator() = default;

// Each object counts twice, once created and once filled: with 4 objects created and 2 filled,
// this is 6/8 = 0.75. An empty description is complete from the start.
float Instantiator::progress() const {
  const size_t n = objects_.size();
  return n ? float(created_ + filled_) / float(2 * n) : 1.0f;
}

// One unit of budget creates or fills one object, and both can happen in one call. With 3 objects
// and a budget of 4, all are created and one is filled; a further call with 2 finishes and returns
// true.
bool Instantiator::Step(size_t budget) {
  const Description::Data& d = description_->data();
  const size_t n = d.objects.size();
  for (; budget > 0 && created_ < n; --budget, ++created_) {
    const internal::ObjectDesc& od = d.objects[created_];
    // Needs parents to come before their children in the description, so that the parent's slot is
    // already set. A negative index hangs the object under the parent given to the constructor.
    SceneObject* parent = od.parent < 0 ? parent_ : objects_[size_t(od.parent)];
    SceneObject& o = scene_.CreateObject(od.name, parent);
    if (od.tag != "Untagged") o.SetTag(od.tag);
    if (od.layer) o.SetLayer(od.layer);
    if (!od.active) o.SetActive(false);
    Transform& t = o.transform();
    if (od.position != Vec3{0, 0, 0}) t.SetLocalPosition(od.position);
    if (od.rotation != math::kIdentity) t.SetLocalRotation(od.rotation);
    if (od.scale != Vec3{1, 1, 1}) t.SetLocalScale(od.scale);
    // Added in the description's order, which the index arithmetic in the fill loop depends on.
    for (const internal::ComponentDesc& c : od.components)
      o.AddComponent(c.type->create(), *c.type->componentType);
    objects_[created_] = &o;
    if (od.parent < 0) roots_.push_back(&o);
  }
  ApplyContext ctx(registry_, objects_);
  // Waits for the last object to be created, since a field may refer to one that comes later.
  for (; budget > 0 && created_ == n && filled_ < n; --budget, ++filled_) {
    const internal::ObjectDesc& od = d.objects[filled_];
    SceneObject& o = *objects_[filled_];
    for (const internal::FieldValue& f : od.transformFields) {
      ctx.Use(f);
      f.field->read(&o.transform(), *f.value, ctx);
    }
    for (size_t i = 0; i < od.components.size(); ++i) {
      const internal::ComponentDesc& c = od.components[i];
      if (c.fields.empty()) continue;
      void* self = c.type->cast(o.component(i + 1));  // component 0 is the Transform
      for (const internal::FieldValue& f : c.fields) {
        ctx.Use(f);
        f.field->read(self, *f.value, ctx);
      }
    }
  }
  return filled_ == n;
}

}  // namespace sd::reflect
