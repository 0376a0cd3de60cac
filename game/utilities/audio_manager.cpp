#include "game/utilities/audio_manager.h"

namespace sd::game {

void AudioManager::Play(const AudioClipRef& clip) {
  if (!aud_Source) {
    Log::Error("{}: AudioManager.aud_Source is not set", gameObject().path());
    return;
  }
  if (!aud_Source->isPlaying()) aud_Source->clip = clip;
  aud_Source->Play();
}

}  // namespace sd::game
