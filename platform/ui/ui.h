#pragma once
// platform/ui: the game's screens as widgets on scene objects.
// Owns: RectTransform layout in canvas units, canvases scaled to the screen, canvas groups,
// graphics (Image, Text), widgets (Button, Slider, InputField), layout groups and scroll
// rects, and the UI event system: raycasts, pointer enter/exit, presses and clicks, drag and
// drop, and the script steps `click` and `type`.
// Depends on: platform/core, platform/input (pointer data, touches, mouse, the screen),
// platform/reflect for registration.
// In the frame: EventSystem::OnInput, right after the input system's, lays the canvases out
// and delivers this frame's pointer events before any Start or Update; widgets' own
// callbacks (InputField typing, ScrollRect clamping) run in Update and LateUpdate.

#include "platform/input/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace sd {
namespace reflect {
class Registry;
}

// Every widget component with its fields, the RectOffset record and the TextAnchor enum.
void RegisterUiTypes(reflect::Registry& registry);

}  // namespace sd
