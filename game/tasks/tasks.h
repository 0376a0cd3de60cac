#pragma once
// game/tasks: tap tasks, the maths and picture quizzes, and the drag-and-drop picture puzzle.
//
// Depends on: platform ui, input, audio, animation; game/flow, game/player (the camera manager).
// In the frame: taps are read in Update; completions and advances are routines.

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterTasksTypes(reflect::Registry& registry);

}  // namespace sd::game
