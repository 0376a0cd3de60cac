#pragma once
// ButtonEventsAssign binds the HUD's shared context action button to one interaction: armed
// by AssignEvents (usually from a volume's enter list) it shows the button with its picture,
// and one press fires its events and disarms it. ButtonInvoker lets an event list press a
// button as a player would. Presses arrive from the UI event system at the start of a frame.

#include "game/flow/button_sprite_type.h"
#include "platform/core/core.h"

namespace sd {
class Button;
}

namespace sd::game {

class ConditionalTriggerEvents;

class ButtonEventsAssign final : public Component {
 public:
  Ref<sd::Button> Button;
  ButtonSpriteType Sprite = ButtonSpriteType::None;
  EventList<> OnButtonClick;
  Ref<ConditionalTriggerEvents> ConditionalEvents;

  void AssignEvents();
  void AddConditionalEvent(const Ref<ConditionalTriggerEvents>& events);
  void RemoveConditionalEvent();

 private:
  void Events();
  // The listener this component put on the shared button; other components' stay.
  ListenerId listener_;
};

class ButtonInvoker final : public Component {
 public:
  Ref<sd::Button> Button;

  void OnClickInvokeButtton();
};

}  // namespace sd::game
