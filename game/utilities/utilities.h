#pragma once
// game/utilities: small scene tools: spinning fans, the sprite trail, the frame-rate counter, the
// sound-effect player, the shadow and collider tools, the props a
// character holds while her animator says so.
//
// Depends on: platform render, audio, ui, physics only.
// In the frame: Update (HeldProps: LateUpdate).

#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterUtilitiesTypes(reflect::Registry& registry);

}  // namespace sd::game
