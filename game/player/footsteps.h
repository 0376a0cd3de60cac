#pragma once
// Footsteps: the teacher's steps. While she is on the ground and moving it plays one of its
// clips every stride on its source, taking the next clip each time, with shorter strides when
// she runs. Runs in Update, after the movement of the frame's physics steps.

#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"

namespace sd::game {

class PlayerMovement;

class Footsteps final : public Component {
 public:
  Ref<AudioSource> Source;
  std::vector<AudioClipRef> Steps;
  Ref<PlayerMovement> Movement;
  float WalkStride = 0.5f;  // seconds between steps at walking speed
  float RunStride = 0.32f;  // ... and when running
  float RunSpeed = 2.5f;    // metres a second from which she counts as running
  float MinSpeed = 0.3f;    // below this she is standing
  int32_t played = 0;       // steps played so far

  void Update();

 private:
  float untilNext_ = 0;
};

}  // namespace sd::game
