#include "game/cutscenes/button_events_assign.h"

#include "game/cutscenes/trigger_events.h"
#include "game/flow/ui_manager.h"
#include "platform/ui/ui.h"

namespace sd::game {

void ButtonEventsAssign::AssignEvents() {
  if (!Button) {
    Log::Error("Button Not Assigned");
    return;
  }
  Button->gameObject().SetActive(true);
  // Arming takes the shared button over: the last armed interaction wins.
  Button->onClick.RemoveAllListeners();
  listener_ = Button->onClick.AddListener([self = Ref<ButtonEventsAssign>(this)] {
    if (self) self->Events();
  });
  if (Sprite == ButtonSpriteType::None) return;
  UIManager* ui = UIManager::Instance.get();
  const size_t index = size_t(Sprite);
  if (!ui || index >= ui->ActionButtonSprite.size()) {
    Log::Error("{}: ButtonEventsAssign finds no picture {} in UIManager.ActionButtonSprite",
               gameObject().path(), index);
    return;
  }
  if (Image* image = Button->gameObject().FindComponent<Image>())
    image->sprite = ui->ActionButtonSprite[index];
  else
    Log::Error("{}: ButtonEventsAssign's button '{}' has no Image for its picture",
               gameObject().path(), Button->gameObject().path());
}

void ButtonEventsAssign::AddConditionalEvent(const Ref<ConditionalTriggerEvents>& events) {
  ConditionalEvents = events;
}

void ButtonEventsAssign::RemoveConditionalEvent() {
  ConditionalEvents = nullptr;
}

void ButtonEventsAssign::Events() {
  OnButtonClick.Invoke();
  if (ConditionalEvents) ConditionalEvents->OnEvent();
  if (!Button) return;
  // The events just fired may have armed the button for the next interaction: only this
  // component's own listener goes, and the button stays up if someone else is listening.
  Button->onClick.RemoveListener(listener_);
  listener_ = {};
  if (Button->onClick.listenerCount() == 0) Button->gameObject().SetActive(false);
}

void ButtonInvoker::OnClickInvokeButtton() {
  if (!Button) {
    Log::Error("{}: ButtonInvoker.Button is not set", gameObject().path());
    return;
  }
  Button->onClick.Invoke();
}

}  // namespace sd::game
