/*
 * Compares each collider that enters or leaves with the volume's tag list and, per match, fires
 * the volume's own event list first and the attached conditional block second. The Add and Remove
 * methods only swap that block, which is read after the list has run, so a listener that swaps it
 * decides what fires next.
 */
#include "game/cutscenes/trigger_events.h"

#include "game/cutscenes/button_events_assign.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace sd::game {

void ConditionalTriggerEvents::OnEvent() {
  OnTriggerEvent.Invoke();
}

// There is one slot per direction, so a second call replaces the earlier block instead of adding
// to it.
void TriggerEvents::AddOnEnterConditionalEvent(const Ref<ConditionalTriggerEvents>& events) {
  OnEnterConditionalEvents = events;
}

void TriggerEvents::AddOnExitConditionalEvent(const Ref<ConditionalTriggerEvents>& events) {
  OnExitConditionalEvents = events;
}

void TriggerEvents::RemoveOnEnterConditionalEvent() {
  OnEnterConditionalEvents = nullptr;
}

void TriggerEvents::RemoveOnExitConditionalEvent() {
  OnExitConditionalEvents = nullptr;
}

void TriggerEvents::OnTriggerEnter(Collider& other) {
  // One round per matching tag: a tag listed twice fires everything twice.
  for (const std::string& tag : TriggerTags) {
    if (!other.gameObject().CompareTag(tag)) continue;
    OnTriggerEnterEvent.Invoke();
    if (OnEnterConditionalEvents) OnEnterConditionalEvents->OnEvent();
  }
}

void TriggerEvents::OnTriggerExit(Collider& other) {
  for (const std::string& tag : TriggerTags) {
    if (!other.gameObject().CompareTag(tag)) continue;
    OnTriggerExitEvent.Invoke();
    if (OnExitConditionalEvents) OnExitConditionalEvents->OnEvent();
    // Looked up on each matching exit; a volume without this component skips the step.
    if (ButtonEventsAssign* action = FindComponent<ButtonEventsAssign>()) {
      // Leaving only hides the button; the armed listener stays until a press or a re-arm.
      if (action->Button)
        action->Button->gameObject().SetActive(false);
      else
        Log::Error("{}: ButtonEventsAssign.Button is not set", gameObject().path());
    }
  }
}

}  // namespace sd::game
