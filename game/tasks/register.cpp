#include "game/tasks/tasks.h"

namespace sd::game {

void RegisterTasksTypes(reflect::Registry& registry) {
  (void)registry;
}

}  // namespace sd::game
