#pragma once
// The wardrobe: while wardrobe mode is on, WardrobeManager takes the tap reader's presses on the
// world each frame (Update), casts a ray from the gameplay camera against its wardrobe layers
// and lets the tapped Wardrobe put its textures on the character's materials. Nothing is
// stored: the outfit lasts while the materials keep their textures. The scene calls Init once
// and WardrobeSelect to switch the mode.

#include <cstdint>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace sd::game {

class TapManager;

class Wardrobe final : public Component {
 public:
  std::vector<MaterialRef> CharacterMaterials;
  std::vector<Texture> CharactersTextures;

  void ChangeCloths();
};

class WardrobeManager final : public Component {
 public:
  static Ref<WardrobeManager> Instance;

  int32_t WardrobeMask = 0;
  Ref<Camera> camera;
  Ref<game::TapManager> tapManager;
  bool wardrobe = false;

  void Init();
  void WardrobeSelect(bool status);
  // A press at a screen position (pixels, depth ignored).
  void SelectWarDrobe(Vec3 screenPosition);

  void Awake();
  void Update();
};

}  // namespace sd::game
