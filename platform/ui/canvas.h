#pragma once
// Canvas: the root of a screen-covering UI, scaled to the screen from its reference
// resolution; canvases with a higher sortingOrder draw over (and take presses before) lower
// ones, and equal orders keep the order they were switched on in. A canvas inside another one
// is laid out as part of its parent canvas (its own sortingOrder is not used).
// CanvasGroup: alpha, raycast blocking and interactability for a whole subtree; nested groups
// multiply their alpha and any group that switches blocking or interaction off wins.

#include "platform/core/core.h"

namespace sd {

class Canvas final : public Component {
 public:
  int sortingOrder = 0;
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;  // 0: scale by width, 1: by height, between: blend

  // Canvas units to screen pixels for the current screen.
  float scaleFactor() const;
  // This canvas is not inside another canvas.
  bool isRootCanvas() const;

  void OnEnable();
  void OnDisable();
  ~Canvas() override;
};

class CanvasGroup final : public Component {
 public:
  float alpha = 1;
  bool blocksRaycasts = true;
  bool interactable = true;
};

namespace ui {
// The product of the alphas of the enabled groups on the object and its parents.
float GroupAlpha(const SceneObject& object);
// No enabled group on the object or its parents has blocksRaycasts off.
bool GroupsBlockRaycasts(const SceneObject& object);
// No enabled group on the object or its parents has interactable off.
bool GroupsAllowInteraction(const SceneObject& object);
}  // namespace ui

}  // namespace sd
