#pragma once
// game/characters: the dialogue box, non-player characters at queued spots playing queued actions, and the characters who run from the player.
//
// Depends on: platform animation, navigation, ui; game/flow, game/player (the camera manager's focus).
// In the frame: typing and action changes are routines; the chase steers in Update.

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterCharactersTypes(reflect::Registry& registry);

}  // namespace sd::game
