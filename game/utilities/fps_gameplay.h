#pragma once
// FPSGameplay: the frame-rate counter. Every `updateInterval` seconds of game time it shows
// the mean rate of the frames since the last display in `guiText` ("59.87 FPS"), red below 10,
// yellow below 30, green otherwise. Runs in Update.

#include "platform/core/core.h"
#include "platform/ui/ui.h"

namespace sd::game {

class FPSGameplay final : public Component {
 public:
  float updateInterval = 0.5f;
  float accum = 0;
  int32_t frames = 0;
  float timeleft = 0;
  Ref<Text> guiText;

  void OnEnable();
  void Update();

 private:
  bool started_ = false;
};

}  // namespace sd::game
