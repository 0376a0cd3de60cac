#pragma once
// The UI event system: lays the canvases out, raycasts screen points to the top-most widget
// that accepts them, and turns this frame's touches and mouse into pointer events.
//
// Raycast rules: a widget is hit when its object is active in hierarchy, it has an enabled
// Graphic with raycastTarget on, the point is inside its rect, and no enabled CanvasGroup above
// it has blocksRaycasts off. Of several hits the one drawn last wins: canvases by sortingOrder,
// then depth-first sibling order (later siblings draw over earlier ones).
//
// Events go to the first object from the hit upward with an enabled component that handles
// them. A press sends OnPointerDown; a release sends OnPointerUp to the pressed object and
// OnPointerClick when it is also the click handler under the pointer. Moving more than
// dragThreshold pixels from the press begins a drag of the first drag handler above the hit:
// OnBeginDrag, then OnDrag per move, and on release OnDrop to the drop handler under the
// pointer, then OnEndDrag. Pointer enter and exit follow the widget under each pointer; a
// lifted finger exits everything. When fingers are down the mouse is ignored (touch input
// also moves the emulated mouse); the real mouse hovers every frame.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/input/pointer_event.h"

namespace sd {

class Graphic;
class Canvas;
class InputSystem;
namespace detail {
class UiLayout;
}

// One graphic to draw, in drawing order (for the renderer).
struct UiDrawItem {
  const Graphic* graphic = nullptr;
  SceneObject* object = nullptr;
  Vec2 corners[4];  // screen pixels: lower-left, upper-left, upper-right, lower-right
  float alpha = 1;  // the CanvasGroups' alpha product (the graphic's own colour not included)
  int sortingOrder = 0;
};

class EventSystem final : public System {
 public:
  EventSystem();
  ~EventSystem() override;
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;
  // The most recently created event system still alive, or nullptr.
  static EventSystem* current();

  // Pixels a pointer must move from its press before a drag begins.
  float dragThreshold = 10;

  // Lays every canvas out and rebuilds the drawing order. Runs at the start of each frame's
  // input; call it after changing the UI outside a frame.
  void Refresh();
  const std::vector<UiDrawItem>& drawList() const { return draw_; }

  // The top-most widget accepting a raycast at a screen point (empty result when none).
  RaycastResult Raycast(Vec2 screenPosition) const;
  // Every widget accepting it, top-most first.
  void RaycastAll(Vec2 screenPosition, std::vector<RaycastResult>& out) const;

  // Is the mouse (no argument, or a negative id) or the finger with this id over a widget?
  bool IsPointerOverGameObject() const { return IsPointerOverGameObject(-1); }
  bool IsPointerOverGameObject(int pointerId) const;

  SceneObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(SceneObject* object) { selected_ = object; }

  // A whole press at a screen point, in one call (enter, down, up, click, exit).
  void Click(Vec2 screenPosition);

  void OnInput() override;
  void OnFrameEnd() override { listValid_ = false; }
  void OnSceneUnloaded(Scene&) override;

 private:
  struct Pointer {
    PointerEventData data;
    std::vector<Ref<SceneObject>> hovered;  // the enter target and its parents
    bool down = false;
    bool seen = false;  // still reported by the input this frame
  };
  Pointer& PointerFor(int id);
  void ProcessTouches(const InputSystem& input);
  void ProcessMouse(const InputSystem& input);
  void Hover(Pointer& p, SceneObject* target);
  void Press(Pointer& p, Vec2 position);
  void Move(Pointer& p, Vec2 position, Vec2 delta);
  void Release(Pointer& p, bool cancelled);
  void Prepare(Pointer& p, Vec2 position, Vec2 delta);
  void EnsureList() const;

  static EventSystem* current_;
  EventSystem* previous_ = nullptr;
  detail::UiLayout* layout_;
  std::vector<UiDrawItem> draw_;
  std::vector<Pointer> pointers_;
  Ref<SceneObject> selected_;
  bool listValid_ = false;
  bool warnedOrder_ = false;
};

namespace ui {

// The script's `click`: presses the button at `objectPath` (from the scene root) through the
// event system at the centre of its screen rectangle, completing the press in this call.
// Fails, with the reason in `error`, when the object is missing, has no click handler, is
// inactive or fully transparent, is not interactable, lies off the screen, or when another
// widget would take the press (the error names it).
bool ClickButton(std::string_view objectPath, std::string* error);

// The script's `type`: replaces the text of the InputField at `objectPath` (onValueChanged
// when it changes, then onEndEdit). Fails like ClickButton when the field is missing, hidden
// or not interactable.
bool TypeText(std::string_view objectPath, std::string text, std::string* error);

// An object by path in the active scene, then in the persistent one (inactive ones included).
SceneObject* FindByPath(std::string_view objectPath);

}  // namespace ui
}  // namespace sd
