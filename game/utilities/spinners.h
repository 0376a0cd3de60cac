#pragma once
// Spinning props: Rotate turns its object about the vertical axis at 100 degrees a second;
// Fan spins about one of its own axes at `speed` (ceiling fans, wheels), and a button can flip
// its direction; PlayCeilingFanAnimation starts a fan's clip instead. Each sets itself up when
// first enabled and turns in Update for as long as its object is enabled.

#include "platform/core/core.h"

namespace sd::game {

class Rotate final : public Component {
 public:
  Vec3 angle{0, 0, 0};  // the world rotation as Euler angles

  void OnEnable();
  void Update();

 private:
  bool started_ = false;
};

class Fan final : public Component {
 public:
  float speed = 250;                     // degrees per second
  bool x = false, y = false, z = false;  // the first set one, in that order, is the axis
  bool Clock_Wise = false;
  int32_t c = 1;  // -1 clockwise, +1 otherwise

  void OnEnable();
  void Update();
  void Change_Rotation();

 private:
  bool started_ = false;
};

class PlayCeilingFanAnimation final : public Component {
 public:
  bool TurnFanOn = false;

  void OnEnable();

 private:
  bool started_ = false;
};

}  // namespace sd::game
