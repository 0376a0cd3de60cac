#include "app/types.h"

#include "app/modules.h"

#ifdef SD_HAS_GAME
#include "game/register.h"
#endif

namespace sd::app {

// Order matters where a module's types refer to another's (a renderer field naming a
// material, a UI field naming an audio clip): the referred module registers first.
void RegisterPlatformTypes(reflect::Registry& registry) {
  reflect::RegisterCoreTypes(registry);
#ifdef SD_HAS_RENDER
  RegisterRenderTypes(registry);
#endif
#ifdef SD_HAS_AUDIO
  RegisterAudioTypes(registry);
#endif
#ifdef SD_HAS_ANIMATION
  RegisterAnimationTypes(registry);
#endif
#ifdef SD_HAS_PHYSICS
  RegisterPhysicsTypes(registry);
#endif
#ifdef SD_HAS_NAVIGATION
  RegisterNavigationTypes(registry);
#endif
#ifdef SD_HAS_INPUT
  RegisterInputTypes(registry);
#endif
#ifdef SD_HAS_UI
  RegisterUiTypes(registry);
#endif
}

void RegisterGameTypes(reflect::Registry& registry) {
#ifdef SD_HAS_GAME
  game::RegisterGameTypes(registry);
#else
  (void)registry;
#endif
}

}  // namespace sd::app
