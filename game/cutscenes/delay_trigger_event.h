#pragma once
// DelayTriggerEvent: fires an event list after a delay of game time, optionally counting down
// on a label and pointing the camera at a focus point meanwhile. Each TriggerEvent call runs
// its own routine on this object.

#include <vector>

#include "platform/core/core.h"

namespace sd {
class Text;
}

namespace sd::game {

class DelayTriggerEvent final : public Component {
 public:
  EventList<> Events;
  Ref<SceneObject> FocusPoint;
  bool foucsAuto = false;
  Ref<Text> TimerText;

  // A negative time counts as 0.
  void TriggerEvent(float time);

  // A delay cut short by switching its object off hides its label and releases the camera
  // focus it would have released at its end, so the chapter is not left without controls.
  void OnDisable();

 private:
  Routine Delay(float time);
  int running_ = 0;  // delays started and not yet over
};

}  // namespace sd::game
