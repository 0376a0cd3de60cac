#include "game/customisation/customisation.h"

namespace sd::game {

void RegisterCustomisationTypes(reflect::Registry& registry) {
  (void)registry;
}

}  // namespace sd::game
