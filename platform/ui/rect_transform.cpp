/*
 * Converts between anchors, anchored position and the object's local position. Sizes come down the
 * parent chain from the root canvas, whose size is the screen divided by its scale. The anchored
 * position is cached with the transform version it matches: reads go through Pull, which refreshes
 * it if the transform has moved since, and writes go through Push, which moves the transform and
 * records the new version.
 */
#include "platform/ui/rect_transform.h"

#include "platform/input/screen.h"
#include "platform/ui/canvas.h"

namespace sd {

Rect RectTransform::ParentRect() const {
  const SceneObject* parent = gameObject().parent();
  if (!parent) return {};
  const RectTransform* prt = parent->FindComponent<RectTransform>();
  return prt ? prt->rect() : Rect{};
}

Rect RectTransform::rect() const {
  Vec2 size;
  const Canvas* canvas = FindComponent<Canvas>();
  if (canvas && canvas->isRootCanvas()) {
    const float s = canvas->scaleFactor();
    size = {float(Screen::width()) / s, float(Screen::height()) / s};
  } else {
    size = ParentRect().size() * (anchorMax - anchorMin) + sizeDelta;
  }
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// With a parent from -100 to 100, anchors 0 and 1 and pivot 0.25, the point is -100 + 200 x 0.25 =
// -50.
Vec2 RectTransform::ReferencePoint(const Rect& parentRect) const {
  return parentRect.min() + parentRect.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
}

Vec2 RectTransform::ReferencePoint() const {
  return ReferencePoint(ParentRect());
}

void RectTransform::Pull(Vec2 referencePoint) const {
  // Never synced: the anchored position (set or default) is the truth, as for a new widget.
  if (syncedVersion_ == kNeverSynced) return;
  const Transform& t = transform();
  if (t.version() == syncedVersion_) return;
  const Vec3 p = t.localPosition();
  anchored_ = Vec2(p.x, p.y) - referencePoint;
  syncedVersion_ = t.version();
}

void RectTransform::Push(Vec2 referencePoint) {
  Transform& t = transform();
  const Vec2 target = referencePoint + anchored_;
  const Vec3 p = t.localPosition();
  if (p.x != target.x || p.y != target.y) t.SetLocalPosition({target.x, target.y, p.z});
  // Recorded after the write, so that Pull does not take this move for an outside one and
  // recompute the position.
  syncedVersion_ = t.version();
}

Vec2 RectTransform::anchoredPosition() const {
  Pull(ReferencePoint());
  return anchored_;
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
  anchored_ = position;
  Push(ReferencePoint());
}

Vec2 RectTransform::offsetMin() const {
  return anchoredPosition() - sizeDelta * pivot;
}

Vec2 RectTransform::offsetMax() const {
  return anchoredPosition() + sizeDelta * (Vec2(1, 1) - pivot);
}

void RectTransform::SetOffsetMin(Vec2 offset) {
  // Must be read before sizeDelta changes, since it depends on it. With pivot 0.5 and offsets -50
  // and 50, a new minimum of -70 gives size 120 and position -10, which leaves the maximum at 50.
  const Vec2 max = offsetMax();
  sizeDelta = max - offset;
  SetAnchoredPosition(offset + sizeDelta * pivot);
}

void RectTransform::SetOffsetMax(Vec2 offset) {
  const Vec2 min = offsetMin();
  sizeDelta = offset - min;
  SetAnchoredPosition(min + sizeDelta * pivot);
}

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
  const Rect r = rect();
  const Transform& t = transform();
  corners[0] = t.TransformPoint({r.x, r.y, 0});
  corners[1] = t.TransformPoint({r.x, r.y + r.height, 0});
  corners[2] = t.TransformPoint({r.x + r.width, r.y + r.height, 0});
  corners[3] = t.TransformPoint({r.x + r.width, r.y, 0});
}

Rect RectTransform::screenRect() const {
  Vec3 c[4];
  GetWorldCorners(c);
  // Rotation can put any corner at an extreme, so the bounds are taken over all four.
  Vec2 lo(c[0].x, c[0].y), hi = lo;
  for (const Vec3& p : c) {
    lo = glm::min(lo, Vec2(p.x, p.y));
    hi = glm::max(hi, Vec2(p.x, p.y));
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace sd
