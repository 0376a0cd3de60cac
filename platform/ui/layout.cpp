/*
 * Places a group's children in a row or column and holds scrolled content over its viewport.
 * Arrange writes the children's anchored positions directly, while a drag goes through
 * SetAnchoredPosition and then Clamp. Clamp measures the content by its group's preferred size
 * where that is larger than its rect.
 */
#include "platform/ui/layout.h"

#include <cmath>

namespace sd {

namespace {
template <class F>
void ForEachLaidOutChild(const SceneObject& o, F&& f) {
  for (size_t i = 0; i < o.childCount(); ++i) {
    SceneObject& child = o.child(i);
    if (!child.activeSelf()) continue;
    if (RectTransform* rt = child.FindComponent<RectTransform>()) f(*rt);
  }
}
}  // namespace

Vec2 LayoutGroup::PreferredSize() const {
  float along = 0, across = 0;
  int n = 0;
  ForEachLaidOutChild(gameObject(), [&](RectTransform& rt) {
    const Vec2 s = rt.sizeDelta;
    along += horizontal_ ? s.x : s.y;
    across = std::max(across, horizontal_ ? s.y : s.x);
    ++n;
  });
  // Gaps lie between children, so three children get two gaps, and an empty group is just its
  // padding.
  if (n > 1) along += spacing * float(n - 1);
  const float padX = float(padding.left + padding.right);
  const float padY = float(padding.top + padding.bottom);
  return horizontal_ ? Vec2(along + padX, across + padY) : Vec2(across + padX, along + padY);
}

void LayoutGroup::Arrange() {
  float cursor = horizontal_ ? float(padding.left) : float(padding.top);
  ForEachLaidOutChild(gameObject(), [&](RectTransform& rt) {
    rt.anchorMin = rt.anchorMax = Vec2(0, 1);
    const Vec2 s = rt.sizeDelta;
    Vec2 p;
    if (horizontal_) {
      // y points up from the upper-left anchor, so down is negative: pivot 0.5, height 40 and top
      // padding 10 give -10 - 20 = -30.
      p = {cursor + s.x * rt.pivot.x, -float(padding.top) - s.y * (1 - rt.pivot.y)};
      cursor += s.x + spacing;
    } else {
      p = {float(padding.left) + s.x * rt.pivot.x, -cursor - s.y * (1 - rt.pivot.y)};
      cursor += s.y + spacing;
    }
    // Driven: whatever moved the child's transform, its place in the row wins.
    rt.anchored_ = p;
    // Marks the transform as already read, so Pull keeps the position just written; the transform
    // itself is not moved here.
    rt.syncedVersion_ = rt.transform().version();
  });
}

void ScrollRect::Clamp() {
  RectTransform* c = content.get();
  if (!c) return;
  const Rect view = c->ParentRect();
  Vec2 size = c->size();
  if (const LayoutGroup* group = c->FindComponent<LayoutGroup>())
    size = glm::max(size, group->PreferredSize());
  const Vec2 anchored = c->anchoredPosition();
  const Vec2 min = c->ReferencePoint() + anchored - size * c->pivot;
  const Vec2 max = min + size;
  Vec2 shift{0, 0};
  if (horizontal) {
    // With a view from -50 to 50, content 300 wide at min.x = -300 ends at 0, so it shifts right
    // by 50.
    if (size.x <= view.width || min.x > view.x)
      shift.x = view.x - min.x;
    else if (max.x < view.x + view.width)
      shift.x = view.x + view.width - max.x;
  }
  if (vertical) {
    const float top = view.y + view.height;
    if (size.y <= view.height || max.y < top)
      shift.y = top - max.y;
    else if (min.y > view.y)
      shift.y = view.y - min.y;
  }
  if (shift.x != 0 || shift.y != 0) c->SetAnchoredPosition(anchored + shift);
}

void ScrollRect::OnDrag(PointerEventData& data) {
  RectTransform* c = content.get();
  if (!c) return;
  // The delta is divided by the scale: at scale 2, a delta of 10 moves the content 5 units. A zero
  // scale is replaced by 1 to avoid dividing by zero.
  const float scale = std::abs(c->transform().lossyScale().x);
  Vec2 move = data.delta / (scale > 0 ? scale : 1.0f);
  if (!horizontal) move.x = 0;
  if (!vertical) move.y = 0;
  c->SetAnchoredPosition(c->anchoredPosition() + move);
  Clamp();
}

}  // namespace sd
