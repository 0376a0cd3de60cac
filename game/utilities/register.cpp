#include "game/utilities/utilities.h"

namespace sd::game {

void RegisterUtilitiesTypes(reflect::Registry& registry) {
  (void)registry;
}

}  // namespace sd::game
