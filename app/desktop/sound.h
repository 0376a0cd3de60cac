#pragma once
// The sound device: SDL audio pulls mixed PCM from the audio module's mixer on its own thread.
// Without a sound device (a CI machine) the game runs silent.

#include <SDL.h>

#include <atomic>

namespace sd {
class AudioMixer;
}

namespace sd::desktop {

class SoundOutput {
 public:
  SoundOutput() = default;
  ~SoundOutput() { Close(); }
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // False (logged as information) when there is no device to play on.
  bool Open(AudioMixer* mixer);
  void Close();
  bool open() const { return device_ != 0; }
  // Master gain, 0 mutes; read by the device thread.
  void SetGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }
  float gain() const { return gain_.load(std::memory_order_relaxed); }

 private:
  static void Callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  AudioMixer* mixer_ = nullptr;
  std::atomic<float> gain_{1.f};
};

}  // namespace sd::desktop
