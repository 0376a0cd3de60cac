#pragma once
// game/cutscenes: cutscenes, trigger volumes, the context action button, delayed events, doors and the bus.
//
// Depends on: platform animation (timelines), physics (trigger volumes), ui; game/flow, game/player.
// In the frame: trigger callbacks after each physics step; fades and delays are routines.

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterCutscenesTypes(reflect::Registry& registry);

}  // namespace sd::game
