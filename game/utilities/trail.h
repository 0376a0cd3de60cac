#pragma once
// Trail: running lights. When first enabled it collects the sprite renderers below it and
// sends a dark wave along them, one light every `Speed` seconds; when a wave reaches
// `NextRound` a wave of the other colour starts again from the first light behind it, for as
// long as the object stays enabled (enabling it again does not restart the waves). Waves are
// routines on the game clock.

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace sd::game {

class Trail final : public Component {
 public:
  std::vector<Ref<SpriteRenderer>> Pair;  // the lights, in hierarchy order
  Color MainColor{1, 1, 1, 1};
  Color Alpha{0, 0, 0, 0};
  float Speed = 0.5f;
  int32_t NextRound = 8;

  void OnEnable();

 private:
  Routine Sweep(bool lit);
  bool started_ = false;
};

}  // namespace sd::game
