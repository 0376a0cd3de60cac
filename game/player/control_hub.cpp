/*
 * Reads the riding axes for the CycleController and picks a sound loop from pedalling and speed.
 * `call1` and `call2` are true while the riding loop and the chain loop, in that order, may still
 * be started.
 */
#include "game/player/control_hub.h"

#include "platform/audio/audio.h"
#include "platform/input/input.h"

namespace sd::game {

namespace {
void Start(const Ref<AudioSource>& s) {
  if (s) s->Play();
}
void Stop(const Ref<AudioSource>& s) {
  if (s) s->Stop();
}
}  // namespace

void controlHub::Update() {
  // Full forward input of 1 becomes about 0.9; full backward stays -1.
  const float raw = Input::GetAxis("Vertical2");
  // Forward pedalling is kept a little under full; backward is not.
  Vertical = raw / 1.112f;
  reverse = raw < 0;
  if (reverse) Vertical = raw;
  Horizontal = Input::GetAxis("Horizontal2");
  Sounds();
}

void controlHub::Sounds() {
  if (crashed) {
    Stop(bikeRideLoop);
    Stop(bikeChainLoop);
    // Re-arming both lets either loop start again after the crash.
    call1 = call2 = true;
    return;
  }
  if (Vertical > 0.1f && biCycleSpeed > 5) {
    if (call1) {
      call1 = false;
      call2 = true;
      Start(bikeRideLoop);
      Stop(bikeChainLoop);
    }
  } else if (Vertical <= 0 && biCycleSpeed > 1) {
    if (call2) {
      call1 = true;
      call2 = false;
      Start(bikeChainLoop);
      Stop(bikeRideLoop);
    }
  } else {
    Stop(bikeRideLoop);
    Stop(bikeChainLoop);
    call1 = call2 = true;
  }
}

}  // namespace sd::game
