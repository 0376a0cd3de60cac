#pragma once
// The engine's clock, read by game code as Time::deltaTime() and so on. Headless runs step it
// by a fixed frame time, so runs are deterministic.

#include <cstdint>

namespace sd {

class Time {
 public:
  static float deltaTime();  // scaled; fixedDeltaTime inside FixedUpdate
  static float time();       // scaled seconds since launch
  static float unscaledDeltaTime();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float fixedDeltaTime();
  static float timeScale();
  static void SetTimeScale(float scale);  // negative values are logged and ignored
  static void SetFixedDeltaTime(float seconds);
  static uint64_t frameCount();
  static bool inFixedTimeStep();
};

}  // namespace sd
