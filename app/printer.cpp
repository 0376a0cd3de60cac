/*
 * Turns the state of a running game into text lines and hands them back; writing them out is left
 * to the caller. Each function gathers into a fresh vector, so the order of the walk is the order
 * of the output.
 */
#include "app/printer.h"

#include <functional>

#include "platform/store/store.h"

namespace sd::app {

namespace {
const char* State(const SceneObject& o) {
  return o.activeSelf() ? "active" : "inactive";
}
}  // namespace

std::vector<std::string> PrintStore(const Store& store) {
  std::vector<std::string> lines;
  for (auto& [key, value] : store.Entries())
    lines.push_back("store: " + key + " = " + std::to_string(value));
  return lines;
}

std::vector<std::string> PrintScene(Engine& engine) {
  std::vector<std::string> lines;
  // Held in a std::function so that the lambda can call itself. Each object is listed before its
  // children, depth first.
  std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
    lines.push_back("scene: " + o.path() + " " + State(o));
    for (size_t i = 0; i < o.childCount(); ++i) walk(o.child(i));
  };
  for (Scene* s : {&engine.activeScene(), &engine.persistentScene()})
    for (size_t i = 0; i < s->rootCount(); ++i) walk(s->root(i));
  return lines;
}

std::vector<std::string> PrintObject(const SceneObject& o, const reflect::Registry& registry) {
  std::vector<std::string> lines;
  lines.push_back("object: " + o.path() + " " + State(o));
  for (size_t i = 0; i < o.componentCount(); ++i) {
    const Component& c = o.component(i);
    const reflect::TypeInfo* type = registry.TypeOf(c);
    // A component whose type is not registered gives no lines.
    if (!type) continue;
    // Fields are read through the most derived registered type.
    void* self = type->cast(const_cast<Component&>(c));
    for (const reflect::FieldInfo& f : type->fields)
      lines.push_back("  " + type->name + "." + f.name + " = " + f.print(self, registry));
    // Optional hook for values beyond the registered fields; they follow the fields in the same
    // format.
    if (type->shownValues)
      for (auto& [name, value] : type->shownValues(self))
        lines.push_back("  " + type->name + "." + name + " = " + value);
  }
  return lines;
}

}  // namespace sd::app
