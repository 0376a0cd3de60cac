#pragma once
// game/customisation: the teacher's hair and clothes, the wardrobe and the weapon shop.
//
// Depends on: platform render, physics, ui; game/flow and the folders before it.
// In the frame: everything runs on button presses and taps, from Update.

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterCustomisationTypes(reflect::Registry& registry);

}  // namespace sd::game
