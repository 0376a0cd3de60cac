#include "game/utilities/fps_gameplay.h"

#include <fmt/format.h>

namespace sd::game {

void FPSGameplay::OnEnable() {
  if (started_) return;
  started_ = true;
  if (!guiText) {
    Log::Error("UtilityFramesPerSecond needs a GUIText component!");
    SetEnabled(false);
    return;
  }
  timeleft = updateInterval;
}

void FPSGameplay::Update() {
  const float dt = sd::Time::deltaTime();
  // A frame of no game time (the first frame, or a paused game) has no rate: it is left out
  // rather than dividing by zero.
  if (!(dt > 0)) return;
  timeleft -= dt;
  accum += sd::Time::timeScale() / dt;
  ++frames;
  if (timeleft > 0) return;
  const float fps = accum / float(frames);
  if (guiText) {
    guiText->text = fmt::format("{:.2f} FPS", fps);
    guiText->color = fps < 10   ? Color{1, 0, 0, 1}
                     : fps < 30 ? Color{1, 0.92f, 0.016f, 1}
                                : Color{0, 1, 0, 1};
  }
  accum = 0;
  frames = 0;
  timeleft = updateInterval;
}

}  // namespace sd::game
