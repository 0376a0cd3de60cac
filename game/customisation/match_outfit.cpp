/*
 * Copies the wearer's current look onto another figure each time that figure is enabled: the body
 * shape weights first, then one slot for each name in Parts. A part that lacks a slot or a
 * container is logged and skipped, so the remaining parts are still dressed. Nothing keeps the two
 * in step afterwards.
 */
#include "game/customisation/match_outfit.h"

#include "platform/render/render.h"

namespace sd::game {

namespace {

SceneObject* Child(SceneObject& parent, const std::string& name) {
  for (size_t i = 0; i < parent.childCount(); ++i)
    if (parent.child(i).name() == name) return &parent.child(i);
  return nullptr;
}

// The worn item's renderer: the first active child of the container that draws something.
SkinnedMeshRenderer* Worn(SceneObject& container) {
  for (size_t i = 0; i < container.childCount(); ++i) {
    SceneObject& item = container.child(i);
    // Inactive items are the ones not worn. An active child without a renderer is passed over too,
    // so the search goes on to the next child.
    if (!item.activeSelf()) continue;
    if (auto* renderer = item.FindComponent<SkinnedMeshRenderer>()) return renderer;
  }
  return nullptr;
}

}  // namespace

void MatchOutfit::OnEnable() {
  if (!Wearer) {
    Log::Error("{}: MatchOutfit has no Wearer", gameObject().path());
    return;
  }
  auto* body = gameObject().FindComponent<SkinnedMeshRenderer>();
  const auto* wearerBody = Wearer->FindComponent<SkinnedMeshRenderer>();
  if (body && wearerBody) {
    // Shapes are paired by index and the smaller count ends the loop: with 5 shapes here and 3 on
    // the wearer, only 0 to 2 are copied.
    for (int i = 0; i < body->blendShapeCount() && i < wearerBody->blendShapeCount(); ++i)
      body->SetBlendShapeWeight(i, wearerBody->GetBlendShapeWeight(i));
  }
  for (const std::string& part : Parts) {
    SceneObject* slot = Child(gameObject(), part);
    auto* target = slot ? slot->FindComponent<SkinnedMeshRenderer>() : nullptr;
    if (!target) {
      Log::Error("{}: MatchOutfit finds no slot '{}' with a SkinnedMeshRenderer",
                 gameObject().path(), part);
      continue;
    }
    SceneObject* container = Child(*Wearer, part);
    if (!container) {
      Log::Error("{}: MatchOutfit's wearer '{}' has no item container '{}'", gameObject().path(),
                 Wearer->path(), part);
      continue;
    }
    const SkinnedMeshRenderer* worn = Worn(*container);
    // Set both ways, so a slot switched off by an earlier run comes back once its container has a
    // worn item.
    slot->SetActive(worn != nullptr);
    if (!worn) continue;
    target->model = worn->model;
    target->SetMeshField(worn->meshField());
    target->sharedMaterials = worn->sharedMaterials;
    target->BuildSkeleton();
  }
}

}  // namespace sd::game
