#pragma once
// The developer inspector (F1): the scene tree of the live scenes, the registered fields of the
// selected object's components as the registry prints them, and the stored keys. Built only
// while open.

#include "platform/core/core.h"

namespace sd {
namespace reflect {
class Registry;
}
}  // namespace sd

namespace sd::desktop {

class Inspector {
 public:
  void Draw(Engine& engine, const reflect::Registry& registry, int width, int height);
  SceneObject* selected() const { return selected_.get(); }
  void Select(SceneObject* object) { selected_ = object; }

 private:
  void Tree(SceneObject& object);
  Ref<SceneObject> selected_;
};

}  // namespace sd::desktop
