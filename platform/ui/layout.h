#pragma once
// Layout groups place their active children by sibling order (so moving a child to sibling
// position 1 moves it on screen); ScrollRect moves a content rect inside its viewport by
// dragging and keeps the content covering the viewport (a content position far past the start
// shows the start).

#include "platform/core/core.h"
#include "platform/input/pointer_event.h"
#include "platform/ui/rect_transform.h"

namespace sd {

struct RectOffset {
  static constexpr bool kReflectRecord = true;
  int left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// Children are placed from the upper-left corner inside the padding, each at its own size,
// with `spacing` between them; their anchors become the upper-left corner.
class LayoutGroup : public Component {
 public:
  float spacing = 0;
  RectOffset padding;

  // The size the children take, padding included.
  Vec2 PreferredSize() const;
  // Places the children now (the layout pass does it every frame).
  void Arrange();

 protected:
  explicit LayoutGroup(bool horizontal) : horizontal_(horizontal) {}

 private:
  bool horizontal_;
};

class HorizontalLayoutGroup final : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(true) {}
};

class VerticalLayoutGroup final : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(false) {}
};

class ScrollRect final : public Component {
 public:
  Ref<RectTransform> content;
  bool horizontal = true;
  bool vertical = true;

  // Moves the content back so that it covers its parent (the viewport) along the scrolling
  // axes; a content smaller than the viewport sits at its start (left, top).
  void Clamp();

  void OnBeginDrag(PointerEventData&) {}
  void OnDrag(PointerEventData& data);
  void OnEndDrag(PointerEventData&) {}
  void LateUpdate() { Clamp(); }
};

}  // namespace sd
