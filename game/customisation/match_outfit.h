#pragma once
// MatchOutfit: dresses a stand-in figure (a cutscene's copy of the player) in what the player
// wears at the moment the figure comes on. Each name in `Parts` is both one of the wearer's item
// containers (Hair, Shirt, Pant, Shoes: the worn item is the active child) and a slot below the
// figure with a SkinnedMeshRenderer; the slot takes the worn item's model, mesh and materials,
// and the figure's body takes the wearer's body shape weights (a sweater's bulk). A slot whose
// container wears nothing is switched off. Runs in OnEnable: timelines switch their figures on as
// they start, after any change of clothes.

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::game {

class MatchOutfit final : public Component {
 public:
  Ref<SceneObject> Wearer;
  std::vector<std::string> Parts;

  void OnEnable();
};

}  // namespace sd::game
