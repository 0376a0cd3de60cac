/*
 * Reports new presses on the game world through a callback, from touches or the mouse depending on
 * CurrentDevices. Init sets that from the platform, Tap picks the matching poll, and both polls
 * drop presses that are over the UI.
 */
#include "game/tasks/tap_manager.h"

#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace sd::game {

Ref<TapManager> TapManager::Instance;

void TapManager::Awake() {
  if (!Instance) Instance = this;
}

void TapManager::Init() {
  switch (Input::platform()) {
    case RuntimePlatform::Phone:
      CurrentDevices = Device::Mobile;
      break;
    case RuntimePlatform::Desktop:
      CurrentDevices = Device::DeskTop;
      break;
  }
}

void TapManager::Tap(const std::function<void(Vec3)>& onTap) const {
  // Calling an empty std::function would throw.
  if (!onTap) return;
  switch (CurrentDevices) {
    case Device::Mobile:
      TouchPoll(onTap);
      break;
    case Device::DeskTop:
      MousePoll(onTap);
      break;
  }
}

void TapManager::MousePoll(const std::function<void(Vec3)>& onTap) const {
  if (!Input::GetMouseButtonDown(0)) return;
  // A click on a button must not also select what lies behind it in the world.
  const EventSystem* events = EventSystem::current();
  if (events && events->IsPointerOverGameObject()) return;
  onTap(Input::mousePosition());
}

void TapManager::TouchPoll(const std::function<void(Vec3)>& onTap) const {
  // Without an event system nothing counts as UI, so each new touch is reported.
  const EventSystem* events = EventSystem::current();
  const int count = Input::touchCount();
  for (int i = 0; i < count; ++i) {
    const Touch touch = Input::GetTouch(i);
    if (touch.phase != TouchPhase::Began) continue;
    // Skips just this finger: if two touches begin together and one is on a button, the other
    // still reaches onTap.
    if (events && events->IsPointerOverGameObject(touch.fingerId)) continue;
    onTap({touch.position.x, touch.position.y, 0});
  }
}

}  // namespace sd::game
