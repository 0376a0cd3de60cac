#pragma once
// Trigger volumes for the story's wiring. ConditionalTriggerEvents is an exchangeable block of
// events that a volume or an action button fires while it is attached to them; TriggerEvents
// fires its lists when an object with one of its tags enters or leaves its volume, and hides
// the action button of a ButtonEventsAssign on its own object on the way out. Trigger
// callbacks arrive after each physics step.

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::game {

class ConditionalTriggerEvents final : public Component {
 public:
  EventList<> OnTriggerEvent;

  void OnEvent();
};

class TriggerEvents final : public Component {
 public:
  std::vector<std::string> TriggerTags{"Player"};
  EventList<> OnTriggerEnterEvent;
  EventList<> OnTriggerExitEvent;
  Ref<ConditionalTriggerEvents> OnEnterConditionalEvents;
  Ref<ConditionalTriggerEvents> OnExitConditionalEvents;

  void AddOnEnterConditionalEvent(const Ref<ConditionalTriggerEvents>& events);
  void AddOnExitConditionalEvent(const Ref<ConditionalTriggerEvents>& events);
  void RemoveOnEnterConditionalEvent();
  void RemoveOnExitConditionalEvent();

  void OnTriggerEnter(Collider& other);
  void OnTriggerExit(Collider& other);
};

}  // namespace sd::game
