#pragma once
// Every type a game fixture can name: the platform's modules, then the game's folders through
// the one registration the app uses.

#include "game/register.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/reflect/registry.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sd::game::test {

inline void RegisterAllTypes(reflect::Registry& r) {
  RegisterRenderTypes(r);
  RegisterAudioTypes(r);
  RegisterAnimationTypes(r);
  RegisterPhysicsTypes(r);
  RegisterNavigationTypes(r);
  RegisterInputTypes(r);
  RegisterUiTypes(r);
  RegisterGameTypes(r);
}

}  // namespace sd::game::test
