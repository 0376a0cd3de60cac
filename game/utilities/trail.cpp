/*
 * Chains waves of alternating colour as overlapping routines that share Pair.
 */
#include "game/utilities/trail.h"

namespace sd::game {

void Trail::OnEnable() {
  if (started_) return;
  started_ = true;
  Pair.clear();
  for (SpriteRenderer* light : gameObject().FindComponentsInChildren<SpriteRenderer>(true))
    Pair.emplace_back(light);
  StartRoutine(Sweep(false));
}

Routine Trail::Sweep(bool lit) {
  for (size_t i = 0; i < Pair.size(); ++i) {
    // With the defaults, eight waits of 0.5 seconds put the next wave 4 seconds behind.
    if (int64_t(i) == NextRound) StartRoutine(Sweep(!lit));
    if (Pair[i]) Pair[i]->color = lit ? MainColor : Alpha;
    co_await Wait{Speed};
  }
}

}  // namespace sd::game
