#pragma once
// platform/input: what the player's fingers, mouse and keys do, one frame at a time.
// Owns: the screen (size, density), touches with their phases, mouse buttons and position, the
// keyboard, the named virtual axes and buttons ("Horizontal", "Vertical", "Horizontal2",
// "Vertical2", "Run", "Jump", ...), the pointer event data the UI delivers, and the on-screen
// controls that write virtual input (Joystick, TouchButton, AxisButton).
// Depends on: platform/core; platform/reflect for registration.
// In the frame: InputSystem::OnInput, first of the frame (add it to the engine before the UI
// event system), applies everything queued since the last frame; Input:: reads it all frame.

#include "platform/input/input_system.h"
#include "platform/input/on_screen_controls.h"
#include "platform/input/pointer_event.h"
#include "platform/input/screen.h"

namespace sd {
namespace reflect {
class Registry;
}

// Joystick, TouchButton, AxisButton and their enum.
void RegisterInputTypes(reflect::Registry& registry);

}  // namespace sd
