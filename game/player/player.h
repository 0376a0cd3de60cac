#pragma once
// game/player: the teacher the player walks, runs, jumps and crouches with, the cameras that follow
// and orbit her, pull in at walls and glide to what a chapter shows, and the bicycle.
//
// Depends on: platform physics, input, animation, render; game/flow (the game manager's start-up
// table). In the frame: input and movement in Update and FixedUpdate; the rig and the wall
// protector in LateUpdate.

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterPlayerTypes(reflect::Registry& registry);

}  // namespace sd::game
