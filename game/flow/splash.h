#pragma once
// Splash and splash: the two timers of the first scene (a scene uses one of them). On their
// first frame they keep the screen awake and, after a wait of game time, load "MainMenu":
// Splash after 10 s in a routine, splash after 3 s in a delayed call.

#include "platform/core/core.h"

namespace sd::game {

class Splash final : public Component {
 public:
  static constexpr float kWait = 10;
  void Start();

 private:
  Routine LoadMenu();
};

class splash final : public Component {
 public:
  static constexpr float kWait = 3;
  void Start();
};

// Keeps the device's screen from dimming while the app runs (nothing without the services).
void KeepScreenAwake();

}  // namespace sd::game
