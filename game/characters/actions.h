#pragma once
// Actions: what a character is doing. Dialogue speakers and non-player characters write one to
// their animator's integer "ActionType" while the bool "Action" is on; the controllers have one
// action state per value. Cutscene and task components may name them too.

#include <cstdint>

namespace sd::game {

enum class Actions : int32_t {
  Thinking = 0,
  Shout = 1,
  Sleeping = 2,
  Dizzy = 3,
  Happy = 4,
  Sitting = 5,
  Walking = 6,
  Convo = 7,
  Giving = 8,
  Brushing = 9,
  Eating = 10,
  Writing = 11,
  HavingMeeting = 12,
};

}  // namespace sd::game
