/*
 * Keeps the list of switched-on canvases, works out the canvas scale, and answers what the groups
 * on and above an object add up to. Canvases join the list in OnEnable and leave it in OnDisable
 * or the destructor. The layout pass reads that list, so its order decides between canvases of
 * equal sortingOrder. The group queries share one upward walk that stops at the first group its
 * callback accepts.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/input/screen.h"
#include "platform/ui/internal/ui_internal.h"

namespace sd {

namespace detail {
std::vector<Canvas*>& LiveCanvases() {
  static std::vector<Canvas*> canvases;
  return canvases;
}
}  // namespace detail

float Canvas::scaleFactor() const {
  const float rw = referenceResolution.x > 0 ? referenceResolution.x : 1.0f;
  const float rh = referenceResolution.y > 0 ? referenceResolution.y : 1.0f;
  const float byWidth = std::log2(float(Screen::width()) / rw);
  const float byHeight = std::log2(float(Screen::height()) / rh);
  // Blending logarithms gives a geometric mean: a 3840x1080 screen with a 1920x1080 reference
  // gives 1 and 0, so a match of 0.5 yields 2^0.5, about 1.41.
  return std::exp2(math::LerpUnclamped(byWidth, byHeight, math::Clamp01(matchWidthOrHeight)));
}

bool Canvas::isRootCanvas() const {
  for (const SceneObject* o = gameObject().parent(); o; o = o->parent())
    for (const Canvas* c : o->FindComponents<Canvas>())
      if (c->enabled()) return false;
  return true;
}

void Canvas::OnEnable() {
  auto& live = detail::LiveCanvases();
  if (std::find(live.begin(), live.end(), this) == live.end()) live.push_back(this);
}

void Canvas::OnDisable() {
  std::erase(detail::LiveCanvases(), this);
}

Canvas::~Canvas() {
  std::erase(detail::LiveCanvases(), this);
}

namespace ui {

namespace {
template <class F>
bool AnyGroup(const SceneObject& object, F&& f) {
  for (const SceneObject* o = &object; o; o = o->parent())
    for (size_t i = 0; i < o->componentCount(); ++i)
      if (auto* g = dynamic_cast<const CanvasGroup*>(&o->component(i)); g && g->enabled() && f(*g))
        return true;
  return false;
}
}  // namespace

float GroupAlpha(const SceneObject& object) {
  float alpha = 1;
  // Returning false keeps the walk going up to the root, so a group of 0.5 inside another of 0.5
  // gives 0.25.
  AnyGroup(object, [&](const CanvasGroup& g) {
    alpha *= g.alpha;
    return false;
  });
  return alpha;
}

bool GroupsBlockRaycasts(const SceneObject& object) {
  return !AnyGroup(object, [](const CanvasGroup& g) { return !g.blocksRaycasts; });
}

bool GroupsAllowInteraction(const SceneObject& object) {
  return !AnyGroup(object, [](const CanvasGroup& g) { return !g.interactable; });
}

}  // namespace ui
}  // namespace sd
