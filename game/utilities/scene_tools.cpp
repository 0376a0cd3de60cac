/*
 * Runs one-shot edits over an object tree; an operation finishes by destroying its own component,
 * so running it again needs the component added anew.
 */
#include "game/utilities/scene_tools.h"

#include "platform/physics/physics.h"

namespace sd::game {

void ShadowSetting::SetSettings() {
  for (MeshRenderer* renderer : gameObject().FindComponentsInChildren<MeshRenderer>(true)) {
    renderer->shadowCastingMode = shadowCasting;
    renderer->receiveShadows = ReciveShadow;
  }
  Engine::Current().Destroy(this);
}

void GenerateColliders::GanerateColliders() {
  for (MeshRenderer* renderer : gameObject().FindComponentsInChildren<MeshRenderer>(true)) {
    SceneObject& object = renderer->gameObject();
    // Looks for the general Collider type, so an object that already has another kind of collider
    // keeps it and gains no second one.
    if (object.FindComponent<Collider>()) continue;
    object.AddComponent<MeshCollider>();
    Log::Info("Add MeshCollider To Object Named " + object.name());
  }
  Engine::Current().Destroy(this);
}

void GenerateColliders::RemoveColliders() {
  // Collected first: removing while walking the tree would skip colliders.
  const std::vector<Collider*> colliders = gameObject().FindComponentsInChildren<Collider>(true);
  for (Collider* collider : colliders) Engine::Current().Destroy(collider);
  // Passes the component, not its object, so the tree itself stays.
  Engine::Current().Destroy(this);
}

}  // namespace sd::game
