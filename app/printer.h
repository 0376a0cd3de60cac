#pragma once
// The `print` step's formats: `store: KEY = VALUE` sorted by key, `scene: PATH active|inactive`
// in hierarchy order, and for one object `object: PATH active|inactive` followed by
// `  Type.field = value` for every registered field of every component on it.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {
class Store;
}

namespace sd::app {

std::vector<std::string> PrintStore(const Store& store);
std::vector<std::string> PrintScene(Engine& engine);
std::vector<std::string> PrintObject(const SceneObject& object, const reflect::Registry& registry);

}  // namespace sd::app
