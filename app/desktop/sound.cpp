/*
 * Plays a mixer's output through an SDL device that asks for samples by callback. Open starts the
 * device, and the callback then pulls from the mixer until Close. The gain is atomic because it
 * may change while the device thread reads it.
 */
#include "app/desktop/sound.h"

#include <cstring>

#include "platform/core/log.h"
#ifdef SD_DESKTOP_HAS_AUDIO
#include "platform/audio/audio.h"
#endif

namespace sd::desktop {

bool SoundOutput::Open(AudioMixer* mixer) {
  Close();
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info("desktop: no sound ({})", SDL_GetError());
    return false;
  }
  mixer_ = mixer;
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SoundOutput::Callback;
  want.userdata = this;
  // With no format changes allowed, SDL converts for the hardware and the callback gets the 48 kHz
  // stereo floats asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, 0);
  if (!device_) {
    Log::Info("desktop: no sound device ({})", SDL_GetError());
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SoundOutput::Close() {
  // Closing comes first: it stops the callback before the mixer pointer it reads is cleared.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  mixer_ = nullptr;
}

void SoundOutput::Callback(void* self, Uint8* stream, int bytes) {
  auto* s = static_cast<SoundOutput*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const int channels = s->spec_.channels;
  // For example, 8192 bytes of stereo floats are 8192 / 4 / 2 = 1024 frames.
  const int frames = bytes / int(sizeof(float)) / channels;
  const float gain = s->gain();
#ifdef SD_DESKTOP_HAS_AUDIO
  if (s->mixer_ && gain > 0) {
    s->mixer_->Mix(out, frames, channels, s->spec_.freq);
    if (gain != 1.f)
      for (int i = 0; i < frames * channels; ++i) out[i] *= gain;
    return;
  }
#endif
  std::memset(stream, 0, size_t(bytes));
}

}  // namespace sd::desktop
