#include "game/characters/characters.h"

namespace sd::game {

void RegisterCharactersTypes(reflect::Registry& registry) {
  (void)registry;
}

}  // namespace sd::game
