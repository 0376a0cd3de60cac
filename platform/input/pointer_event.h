#pragma once
// What a pointer (a finger, a mouse button, or a scripted press) carries to the UI handlers
// OnPointerDown/Up/Click/Enter/Exit and OnBeginDrag/OnDrag/OnEndDrag/OnDrop. The UI event
// system fills it; it lives here so that on-screen controls, which are input components, can
// take pointer events without depending on the widget module.

#include "platform/core/core.h"

namespace sd {

enum class PointerButton { Left, Right, Middle };

struct RaycastResult {
  Ref<SceneObject> gameObject;  // the top-most widget hit, or empty
  Vec2 screenPosition{0, 0};
  int depth = 0;  // position in drawing order (higher draws later, on top)
  bool isValid() const { return gameObject.get() != nullptr; }
};

struct PointerEventData {
  // Fingers use their finger id (0, 1, ...); the mouse uses -1 (left), -2 (right), -3
  // (middle); presses made by scripts use kScriptPointerId.
  static constexpr int kScriptPointerId = -10;

  int pointerId = 0;
  PointerButton button = PointerButton::Left;
  Vec2 position{0, 0};       // screen pixels
  Vec2 delta{0, 0};          // movement since the last event of this pointer
  Vec2 pressPosition{0, 0};  // where the press began
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  Ref<SceneObject> pointerEnter;     // the widget the pointer is over
  Ref<SceneObject> pointerPress;     // the object that took the press
  Ref<SceneObject> rawPointerPress;  // the widget under the press, handler or not
  Ref<SceneObject> pointerDrag;      // the object being dragged (its drag handler)
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
  float clickTime = 0;  // unscaled time of the last click
  bool used = false;

  void Use() { used = true; }
  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

}  // namespace sd
