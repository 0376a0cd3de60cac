/*
 * Decodes WAV data into float samples and mixes the playing sources into an output buffer. Sources
 * do no mixing themselves: they keep a clock-based state and a voice id, and enter a shared list
 * while enabled. OnRender turns that list into voices for the mixer, which matches them by id with
 * the ones it already has so that each continues where it was. Mix then resamples and adds them up
 * under the same lock that SetVoices takes.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sd {

namespace {

// Holds raw pointers, so a source has to take itself out before it dies; OnDisable and the
// destructor both do.
std::vector<AudioSource*>& Sources() {
  static std::vector<AudioSource*> list;
  return list;
}

uint64_t gLastVoiceId = 0;

// Assembles the bytes by hand, since WAV numbers are little-endian whatever the host's byte order
// and may be unaligned.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t U16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

}  // namespace

float AudioListener::volume = 1;
float AudioListener::musicVolume = 1;
float AudioListener::effectsVolume = 1;

// ---- clips ----

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::vector<uint8_t>& bytes, std::string name,
                                              std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return std::shared_ptr<AudioClip>();
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a RIFF WAVE file");
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Chunks may come in any order and unknown ones are skipped, so decoding waits until the loop is
  // done.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint8_t* chunk = bytes.data() + at;
    const size_t size = U32(chunk + 4);
    const size_t available = bytes.size() - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) return fail("bad fmt chunk");
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      if (format == 0xFFFE && size >= 40) format = U16(chunk + 32);  // extensible: sub-format
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = std::min(size, available);  // a truncated file plays what it has
    }
    // Chunks are padded to an even length: a size of 5 advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!format) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool ieee = format == 3 && bits == 32;
  if (!pcm && !ieee) return fail("unsupported sample format (PCM 8/16/24/32 or float 32 only)");
  if (channels <= 0 || rate == 0 || rate > 384000) return fail("bad channel count or rate");

  auto clip = std::make_shared<AudioClip>();
  clip->name_ = std::move(name);
  clip->frequency_ = int(rate);
  clip->channels_ = channels;
  const size_t bytesPerSample = size_t(bits / 8);
  // Rounds down, so an incomplete frame at the end is dropped.
  clip->frames_ = int64_t(dataSize / (bytesPerSample * size_t(channels)));
  const size_t count = size_t(clip->frames_) * size_t(channels);
  clip->data_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * bytesPerSample;
    float v = 0;
    if (ieee) {
      uint32_t u = U32(s);
      std::memcpy(&v, &u, 4);
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992.
      v = (float(s[0]) - 128.f) / 128.f;
    } else if (bits == 16) {
      v = float(int16_t(U16(s))) / 32768.f;
    } else if (bits == 24) {
      // Places the 24 bits at the top of the word so that the shift down extends the sign: FF FF
      // FF becomes -1, not 16777215.
      int32_t x = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24);
      v = float(x >> 8) / 8388608.f;
    } else {
      v = float(double(int32_t(U32(s))) / 2147483648.0);
    }
    clip->data_[i] = v;
  }
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& assetPath) {
  std::ifstream in(Assets::FilePath(assetPath), std::ios::binary);
  if (!in) {
    Assets::ReportProblem(assetPath, 0, 0, "missing asset");
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  std::string error;
  auto clip = FromWav(bytes, std::filesystem::path(assetPath).stem().string(), &error);
  if (!clip) {
    Assets::ReportProblem(assetPath, 0, 0, error);
    return nullptr;
  }
  clip->assetPath_ = assetPath;
  return clip;
}

// ---- sources ----

float AudioSource::Elapsed() const {
  // Derives the position from the clock instead of asking the mixer. While paused the clock is
  // held at pausedAt_. A negative pitch counts as 0.
  const double now = paused_ ? pausedAt_ : double(Time::unscaledTime());
  return float((now - startedAt_) * double(std::max(0.f, pitch)));
}

void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  startedAt_ = Time::unscaledTime();
  // A new id makes the mixer treat a replay as a new voice, not as the one that is running or
  // finished.
  voiceId_ = ++gLastVoiceId;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  pausedAt_ = Time::unscaledTime();
}

void AudioSource::UnPause() {
  if (!paused_) return;
  // Moves the start by the length of the pause: started at 10, paused at 12 and resumed at 15
  // gives 13, so Elapsed still returns 2.
  startedAt_ += Time::unscaledTime() - pausedAt_;
  paused_ = false;
}

bool AudioSource::isPlaying() const {
  if (!playing_ || paused_ || !clip) return false;
  // Nothing clears playing_ when a clip runs out; the comparison with its length is what ends it.
  return loop || Elapsed() < clip->length();
}

float AudioSource::time() const {
  if (!playing_ || !clip) return 0.f;
  const float t = Elapsed();
  const float len = clip->length();
  if (len <= 0) return 0.f;
  return loop ? std::fmod(t, len) : std::min(t, len);
}

void AudioSource::OnEnable() {
  Sources().push_back(this);
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  std::erase(Sources(), this);
  Stop();
}

AudioSource::~AudioSource() {
  std::erase(Sources(), this);
}

// ---- mixer ----

void AudioMixer::SetVoices(const std::vector<Voice>& voices) {
  std::lock_guard lock(mutex_);
  std::vector<Playing>& next = next_;
  next.clear();
  for (const Voice& v : voices) {
    Playing p;
    // A known id keeps its position and finished mark, so updating volume or pitch doesn't restart
    // it. Voices missing from the list are dropped, which is how stopped sources fall silent.
    for (Playing& old : playing_)
      if (old.voice.id == v.id) {
        p.position = old.position;
        p.finished = old.finished;
        break;
      }
    p.voice = v;
    next.push_back(std::move(p));
  }
  playing_.swap(next);
  // Releases the clips held by the replaced voices, while the vector keeps its storage for the
  // next call.
  next.clear();
}

void AudioMixer::SetGroupVolume(AudioGroup group, float volume) {
  std::lock_guard lock(mutex_);
  groupVolume_[group == AudioGroup::Music ? 1 : 0] = std::clamp(volume, 0.f, 1.f);
}

size_t AudioMixer::voiceCount() const {
  std::lock_guard lock(mutex_);
  return playing_.size();
}

void AudioMixer::Mix(float* out, int frames, int channels, int sampleRate) {
  if (frames <= 0 || channels <= 0) return;
  // Comes before the sample rate check, so the buffer holds silence even when nothing can be
  // mixed.
  std::fill(out, out + size_t(frames) * size_t(channels), 0.f);
  if (sampleRate <= 0) return;
  std::lock_guard lock(mutex_);
  const float master = AudioListener::volume;
  for (Playing& p : playing_) {
    const AudioClip* clip = p.voice.clip.get();
    if (p.finished || !clip || clip->samples() == 0) continue;
    const int cc = clip->channels();
    const int64_t n = clip->samples();
    const float* src = clip->data().data();
    // Clip frames per output frame: a 22050 Hz clip on a 44100 Hz device at pitch 1 advances by
    // 0.5.
    const double step = double(clip->frequency()) / sampleRate * std::max(0.f, p.voice.pitch);
    const float gain =
        p.voice.volume * master * groupVolume_[p.voice.group == AudioGroup::Music ? 1 : 0];
    for (int f = 0; f < frames; ++f) {
      if (p.position >= double(n)) {
        if (!p.voice.loop) {
          p.finished = true;
          break;
        }
        // Keeps the fraction for a seamless loop: 100.5 in a 100 frame clip becomes 0.5.
        p.position = std::fmod(p.position, double(n));
      }
      const int64_t i0 = int64_t(p.position);
      // The neighbour to blend with. After the last frame a loop takes the first one; otherwise
      // the last frame repeats, which avoids reading past the data.
      const int64_t i1 = i0 + 1 < n ? i0 + 1 : (p.voice.loop ? 0 : i0);
      const float t = float(p.position - double(i0));
      for (int c = 0; c < channels; ++c) {
        // Mono goes to every channel; otherwise channel c takes clip channel c (the last for
        // extra device channels).
        const int sc = cc == 1 ? 0 : std::min(c, cc - 1);
        const float a = src[i0 * cc + sc], b = src[i1 * cc + sc];
        out[size_t(f) * size_t(channels) + size_t(c)] += (a + (b - a) * t) * gain;
      }
      p.position += step;
    }
  }
  // Clamped only after all voices are added, because the sum can leave the range: 0.7 and 0.7 make
  // 1.4, cut to 1.
  for (int i = 0; i < frames * channels; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

void AudioSystem::OnRender() {
  scratch_.clear();
  for (AudioSource* s : Sources()) {
    // A source skipped here gets no voice, so SetVoices removes it from the mix.
    if (s->mute || !s->isPlaying()) continue;
    scratch_.push_back({s->voiceId(), s->clip, s->volume, s->pitch, s->loop, s->group});
  }
  mixer_.SetGroupVolume(AudioGroup::Music, AudioListener::musicVolume);
  mixer_.SetGroupVolume(AudioGroup::Effects, AudioListener::effectsVolume);
  mixer_.SetVoices(scratch_);
}

}  // namespace sd
