#pragma once
// load: a curtain over a scene's opening that takes itself away after 5 s. Only one lives at a
// time: a later one goes at once, with its parent unless that parent is named "1". With adverts
// removed ("adspur" = 1) there is nothing to cover and it goes on its first frame. An object
// without a parent counts as its own parent.

#include "platform/core/core.h"

namespace sd::game {

class load final : public Component {
 public:
  static constexpr float kLifetime = 5;
  static Ref<load> instance;

  void Start();

 private:
  // The object a removal takes: the parent, unless it is named "1" or missing.
  SceneObject& Covered();
};

}  // namespace sd::game
