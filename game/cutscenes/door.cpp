/*
 * Finds the Animator once in Start and later writes the chosen direction to it as a number, 0 for
 * IN and 1 for OUT.
 */
#include "game/cutscenes/door.h"

#include "platform/animation/animation.h"

namespace sd::game {

void Door::Start() {
  animator = gameObject().FindComponentInParent<Animator>(true);
  if (!animator)
    Log::Error("{}: Door finds no Animator on the door or its parents", gameObject().path());
}

void Door::SetType() {
  if (!animator) {
    Log::Error("{}: Door.animator is not set", gameObject().path());
    return;
  }
  animator->SetInteger("TypeOpen", static_cast<int>(openType));
}

}  // namespace sd::game
