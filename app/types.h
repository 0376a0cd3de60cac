#pragma once
// Every type content can name: the engine's, each platform module's, then the game's.

#include "platform/reflect/registry.h"

namespace sd::app {

void RegisterPlatformTypes(reflect::Registry& registry);
void RegisterGameTypes(reflect::Registry& registry);

}  // namespace sd::app
