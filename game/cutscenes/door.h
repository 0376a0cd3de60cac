#pragma once
// Door: tells the door's animator which way it opens (the integer parameter "TypeOpen"),
// from an event list, before the door's open animation is triggered.

#include <cstdint>

#include "platform/core/core.h"

namespace sd {
class Animator;
}

namespace sd::game {

enum class DoorOpenType : int32_t { IN = 0, OUT = 1 };

class Door final : public Component {
 public:
  DoorOpenType openType = DoorOpenType::IN;
  Ref<Animator> animator;  // the nearest one on the door or its parents, taken on the first frame

  void SetType();

  void Start();
};

}  // namespace sd::game
