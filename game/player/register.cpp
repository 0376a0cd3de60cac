#include "game/player/player.h"

namespace sd::game {

void RegisterPlayerTypes(reflect::Registry& registry) {
  (void)registry;
}

}  // namespace sd::game
