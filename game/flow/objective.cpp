/*
 * Keeps one shared current objective, which Show and Hide change and ObjectiveDisplay polls each
 * frame to update the HUD line and the marker.
 */
#include "game/flow/objective.h"

#include <cmath>

#include "platform/ui/ui.h"

namespace sd::game {

Ref<Objective> Objective::Current;

void Objective::Show() {
  Current = this;
  Log::Info("Objective: " + text);
}

void Objective::Hide() {
  // Only the objective on show clears the slot: if A is shown and then B, a late Hide from A
  // leaves B in place.
  if (Current.get() == this) Current = {};
}

void Objective::OnDisable() {
  Hide();
}

void ObjectiveDisplay::LateUpdate() {
  const Objective* current = Objective::Current.get();
  const bool shown = current && current->gameObject().activeInHierarchy();
  if (Panel && Panel->activeSelf() != shown) Panel->SetActive(shown);
  if (shown && Label && Label->text != current->text) Label->text = current->text;
  if (!Marker) return;
  const SceneObject* target = shown ? current->target.get() : nullptr;
  const bool marked = target && target->activeInHierarchy();
  if (Marker->activeSelf() != marked) Marker->SetActive(marked);
  if (!marked) return;
  // A slow bob, so the marker reads as something to walk to rather than part of the world.
  const float bob = 0.15f * std::sin(float(sd::Time::time()) * 2.5f);
  // With the default Height of 2.4 the marker floats between 2.25 and 2.55 above the target.
  Marker->transform().SetPosition(target->transform().position() + Vec3{0, Height + bob, 0});
  Marker->transform().Rotate(Vec3{0, 1, 0}, 90 * sd::Time::deltaTime());
}

}  // namespace sd::game
