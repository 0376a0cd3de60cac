#pragma once
// RectTransform: the layout of a widget in canvas units, next to the object's Transform. The
// Transform stays the truth for where the object is: the anchored position is derived from the
// local position and the anchors, so code that moves a widget's transform (a dragged piece
// following the finger) and code that sets its anchored position agree. Whichever was written
// last wins; the UI layout pass (EventSystem::Refresh) brings the transform in line with the
// anchors once per frame and whenever the screen changes.
//
// Conventions: y up; a rect is measured from its pivot; anchors are fractions of the parent's
// rect; size = parent size x (anchorMax - anchorMin) + sizeDelta.

#include <cstdint>

#include "platform/core/core.h"

namespace sd {

namespace detail {
class UiLayout;
}
class LayoutGroup;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // x, y: the minimum corner
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool Contains(Vec2 p) const {
    return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class RectTransform final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100, 100};

  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 position);
  // The lower-left and upper-right corners relative to the anchors; setting one keeps the other.
  Vec2 offsetMin() const;
  void SetOffsetMin(Vec2 offset);
  Vec2 offsetMax() const;
  void SetOffsetMax(Vec2 offset);

  // In this object's own local space, relative to the pivot.
  Rect rect() const;
  Vec2 size() const { return rect().size(); }
  // World corners (screen pixels under a canvas): lower-left, upper-left, upper-right,
  // lower-right.
  void GetWorldCorners(Vec3 corners[4]) const;
  // The bounds of the world corners.
  Rect screenRect() const;
  // Where anchoredPosition is measured from, in the parent's local space.
  Vec2 ReferencePoint() const;
  // The parent's rect in its local space (empty when the parent has no RectTransform).
  Rect ParentRect() const;

 private:
  friend class detail::UiLayout;
  friend class LayoutGroup;
  static constexpr uint64_t kNeverSynced = ~uint64_t(0);
  Vec2 ReferencePoint(const Rect& parentRect) const;
  // Takes the anchored position from the transform if the transform moved since the last sync.
  void Pull(Vec2 referencePoint) const;
  // Puts the transform where the anchored position says.
  void Push(Vec2 referencePoint);

  mutable Vec2 anchored_{0, 0};
  mutable uint64_t syncedVersion_ = kNeverSynced;
};

}  // namespace sd
