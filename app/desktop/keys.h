#pragma once
// SDL keys in the input module's names. Physical positions (scancodes) are used, so W A S D
// stay where the fingers expect them on every keyboard layout.

#include <SDL.h>

#ifdef SD_DESKTOP_HAS_INPUT
#include "platform/input/input.h"

namespace sd::desktop {
// KeyCode::None for keys the game has no name for.
KeyCode KeyFromScancode(SDL_Scancode code);
}  // namespace sd::desktop
#endif
