#pragma once
// Tools a developer runs once on an object tree, from a script's `call:` step or the
// inspector: ShadowSetting applies one shadow setting to every mesh renderer below it;
// GenerateColliders gives every mesh renderer without a collider a mesh collider, or removes
// every collider below it. Each removes itself once its operation has run.

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace sd::game {

class ShadowSetting final : public Component {
 public:
  ShadowCastingMode shadowCasting = ShadowCastingMode::Off;
  bool ReciveShadow = false;

  void SetSettings();
};

class GenerateColliders final : public Component {
 public:
  void GanerateColliders();
  void RemoveColliders();
};

}  // namespace sd::game
