#pragma once
// platform/audio: sound clips, the sources that play them and the mixer the desktop frontend
// feeds to the sound device.
// Owns: AudioClip (WAV files under content/assets/audio, decoded once into float samples),
// AudioSource (play state from the clip's length and unscaled time), AudioListener (a marker
// for the scene's ears), AudioSystem and its AudioMixer.
// Depends on: core, reflect (registration and the asset cache).
// In the frame: sources change state in game callbacks; at render time AudioSystem hands the
// mixer the list of sounding voices. The mixer runs on the sound device's thread and reads
// only that list, under its own lock. Headless runs never mix.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/assets.h"
#include "platform/reflect/registry.h"

namespace sd {

// A decoded WAV clip (PCM 8, 16, 24 or 32 bit, or 32-bit float; any channel count).
class AudioClip {
 public:
  static std::shared_ptr<AudioClip> LoadAsset(const std::string& assetPath);
  // Parses a WAV file image; on failure returns null and sets `error`.
  static std::shared_ptr<AudioClip> FromWav(const std::vector<uint8_t>& bytes, std::string name,
                                            std::string* error);

  const std::string& name() const { return name_; }
  const std::string& assetPath() const { return assetPath_; }
  float length() const { return frequency_ ? float(double(frames_) / frequency_) : 0.f; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  int64_t samples() const { return frames_; }  // frames per channel
  // Interleaved samples in -1..1.
  const std::vector<float>& data() const { return data_; }

 private:
  std::string name_;
  std::string assetPath_;
  int frequency_ = 0;
  int channels_ = 0;
  int64_t frames_ = 0;
  std::vector<float> data_;
};
using AudioClipRef = std::shared_ptr<AudioClip>;

// Which of the mixer's two groups a source sounds in. Each group has its own volume (the
// player's music and sound-effect settings), under the master volume.
enum class AudioGroup { Effects, Music };

// Plays one clip at a time. A sound runs in unscaled time: pausing the game's clock does not
// stop it. `Play()` starts the clip from its start, also while it is still playing.
class AudioSource : public Component {
 public:
  AudioClipRef clip;
  float volume = 1;  // 0..1
  float pitch = 1;   // playback rate; also how fast the clip's length runs out
  bool loop = false;
  bool playOnAwake = true;  // play when the source becomes enabled
  bool mute = false;
  AudioGroup group = AudioGroup::Effects;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Playing from Play() until the clip's length has passed (forever when looping), unless
  // stopped or paused. False without a clip.
  bool isPlaying() const;
  // Seconds into the clip.
  float time() const;
  // A new value for every Play() of any source: the mixer's voice id.
  uint64_t voiceId() const { return voiceId_; }

  void OnEnable();
  void OnDisable();
  ~AudioSource() override;

 private:
  float Elapsed() const;
  bool playing_ = false;
  bool paused_ = false;
  double startedAt_ = 0;  // unscaled time of Play()
  double pausedAt_ = 0;
  uint64_t voiceId_ = 0;
};

// The ears of the scene (on the camera). Nothing positional yet: every source plays at its
// volume.
class AudioListener : public Component {
 public:
  static float volume;  // master volume, 0..1
  // The groups' volumes, 0..1, applied under the master volume.
  static float musicVolume;
  static float effectsVolume;
};

// Mixes the sounding voices into PCM frames for the sound device. Thread-safe: the main
// thread publishes the voices, the device thread pulls frames.
class AudioMixer {
 public:
  struct Voice {
    uint64_t id = 0;  // a new id starts the clip from its start
    AudioClipRef clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    AudioGroup group = AudioGroup::Effects;
  };
  // Replaces the set of voices; a voice that keeps its id keeps its position.
  void SetVoices(const std::vector<Voice>& voices);
  // A group's volume (0..1, clamped); every voice of the group follows from the next frames mixed.
  void SetGroupVolume(AudioGroup group, float volume);
  // Adds `frames` interleaved frames of `channels` at `sampleRate` into `out` (which it
  // overwrites), clamped to -1..1.
  void Mix(float* out, int frames, int channels, int sampleRate);
  size_t voiceCount() const;

 private:
  struct Playing {
    Voice voice;
    double position = 0;  // in clip frames
    bool finished = false;
  };
  mutable std::mutex mutex_;
  std::vector<Playing> playing_;
  std::vector<Playing> next_;      // reused by SetVoices
  float groupVolume_[2] = {1, 1};  // by AudioGroup
};

// Publishes the sounding sources to the mixer each frame. Add one to the engine; the desktop
// frontend calls mixer().Mix from its sound callback.
class AudioSystem final : public System {
 public:
  void OnRender() override;
  AudioMixer& mixer() { return mixer_; }

 private:
  AudioMixer mixer_;
  std::vector<AudioMixer::Voice> scratch_;
};

void RegisterAudioTypes(reflect::Registry& registry);

}  // namespace sd

namespace sd::reflect {
// A clip field names a WAV asset; readers share the cached clip.
template <>
struct Codec<AudioClipRef> {
  static bool Read(const Value& v, AudioClipRef& out, Context& c);
  static std::string Print(const AudioClipRef& v, const Registry& r);
};
}  // namespace sd::reflect
