#pragma once
// game/characters: the dialogue box, non-player characters at queued spots playing queued
// actions, and the characters who run from the player.
//
// Depends on: platform animation, navigation, physics, ui; game/flow, game/player (the camera
// manager's focus).
// In the frame: typing, action changes and placements are routines; the chase steers in Update.

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations, and enlists the
// dialogue manager's Init and the reset of the catch count in the gameplay start-up.
void RegisterCharactersTypes(reflect::Registry& registry);

}  // namespace sd::game
