#include "app/types.h"

namespace sd::app {

void RegisterPlatformTypes(reflect::Registry& registry) {
  reflect::RegisterCoreTypes(registry);
}

void RegisterGameTypes(reflect::Registry&) {}

}  // namespace sd::app
