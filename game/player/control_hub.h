#pragma once
// controlHub: the bicycle's riding controls and sounds. Reads the riding axes "Vertical2"
// (pedalling) and "Horizontal2" (steering) each frame for the CycleController, and switches
// between the riding loop (pedalling faster than 5 km/h), the free-wheel chain loop (coasting
// faster than 1 km/h) and silence, starting each loop once per change.
// In the frame: Update.

#include "platform/core/core.h"

namespace sd {
class AudioSource;
}

namespace sd::game {

class controlHub final : public Component {
 public:
  float Vertical = 0;
  float Horizontal = 0;
  bool reverse = false;
  float biCycleSpeed = 0;  // km/h, fed by the CycleController from the body's speed
  bool crashed = false;
  Ref<AudioSource> bikeRideLoop;
  Ref<AudioSource> bikeChainLoop;
  bool call1 = true;
  bool call2 = true;

  void Update();

 private:
  void Sounds();
};

}  // namespace sd::game
