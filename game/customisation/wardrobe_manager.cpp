/*
 * Turns a tap on a wardrobe object into new textures on the character. Init must run first, as it
 * fetches the camera and the tap reader. While the mode is on, Update hands the reader a callback
 * that passes the press position to SelectWarDrobe, whose ray finds the object to ask for the
 * change.
 */
#include "game/customisation/wardrobe_manager.h"

#include "game/player/camera_manager.h"
#include "game/tasks/tap_manager.h"
#include "platform/physics/physics.h"

namespace sd::game {

void Wardrobe::ChangeCloths() {
  if (CharacterMaterials.size() != CharactersTextures.size()) {
    Log::Error("Materials and Textures Size are Not Same");
    return;
  }
  // The sizes match here, so one index serves both lists; an empty material is skipped without
  // shifting the pairs after it.
  for (size_t i = 0; i < CharacterMaterials.size(); ++i)
    if (CharacterMaterials[i]) CharacterMaterials[i]->SetMainTexture(CharactersTextures[i]);
}

Ref<WardrobeManager> WardrobeManager::Instance;

void WardrobeManager::Awake() {
  if (!Instance) Instance = this;
}

void WardrobeManager::Init() {
  // The camera is copied once, so a later change of GamePlayCamera needs another Init.
  if (CameraManager::Instance) camera = CameraManager::Instance->GamePlayCamera;
  tapManager = TapManager::Instance;
  if (!camera) Log::Error("{}: no gameplay camera for the wardrobe", gameObject().path());
  if (!tapManager) Log::Error("{}: no tap reader for the wardrobe", gameObject().path());
}

void WardrobeManager::WardrobeSelect(bool status) {
  wardrobe = status;
}

void WardrobeManager::Update() {
  if (!wardrobe || !tapManager) return;
  tapManager->Tap([this](Vec3 p) { SelectWarDrobe(p); });
}

void WardrobeManager::SelectWarDrobe(Vec3 screenPosition) {
  if (!camera) return;
  RaycastHit hit;
  if (!Physics::Raycast(camera->ScreenPointToRay(screenPosition), hit, Physics::kInfinity,
                        WardrobeMask))
    return;
  if (!hit.collider) return;
  if (auto* wardrobe = hit.collider->gameObject().FindComponent<Wardrobe>())
    wardrobe->ChangeCloths();
}

}  // namespace sd::game
