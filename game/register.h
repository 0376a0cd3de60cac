#pragma once
// The game's types, every folder in folder order. The app and every test fixture register the
// game through this one function, after the platform's types.

#include "platform/reflect/registry.h"

namespace sd::game {

void RegisterGameTypes(reflect::Registry& registry);

}  // namespace sd::game
