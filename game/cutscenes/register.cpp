#include "game/cutscenes/cutscenes.h"

namespace sd::game {

void RegisterCutscenesTypes(reflect::Registry& registry) {
  (void)registry;
}

}  // namespace sd::game
