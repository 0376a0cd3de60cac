#pragma once
// TapManager: turns a new press on the game world (a touch or a mouse click that is not on a
// UI element) into a callback with its screen position. The wardrobe calls Tap every frame
// from its Update while it is open and casts its selection ray from the position.

#include <functional>

#include "platform/core/core.h"

namespace sd::game {

enum class Device : int32_t { DeskTop = 0, Mobile = 1 };

class TapManager final : public Component {
 public:
  static Ref<TapManager> Instance;

  Device CurrentDevices = Device::DeskTop;

  // Follows the running platform: a phone reads touches, a desktop the mouse.
  void Init();
  // Calls `onTap` once for every press that began this frame and is not over the UI, in touch
  // order; screen pixels, depth 0.
  void Tap(const std::function<void(Vec3)>& onTap) const;

  void Awake();

 private:
  void MousePoll(const std::function<void(Vec3)>& onTap) const;
  void TouchPoll(const std::function<void(Vec3)>& onTap) const;
};

}  // namespace sd::game
