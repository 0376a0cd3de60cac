/*
 * Checks sound from file bytes to mixed samples, without a sound device. Wav() builds small files
 * in memory whose lengths and sample values are easy to work out by hand. SourceWorld steps an
 * engine to test when an AudioSource counts as playing, while the mixer tests pass voices straight
 * to an AudioMixer and read the samples back. The AudioSystem test joins the two by counting the
 * voices that reach the mixer from a playing source.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/audio.h"

namespace sd::test {
namespace {

// A WAV image: `frames` frames of `channels` channels, each sample written by `sample`.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits, int frames,
                         const std::function<void(std::vector<uint8_t>&, int)>& sample) {
  // The samples are made first because the header has to state their size.
  std::vector<uint8_t> data;
  for (int i = 0; i < frames * channels; ++i) sample(data, i);
  std::vector<uint8_t> b;
  // Written through resize: GCC 12 mistakes growing pushes here for an overflow.
  auto put = [&](uint32_t v, int n) {
    const size_t at = b.size();
    b.resize(at + size_t(n));
    // WAV numbers are little-endian, so the lowest byte goes first.
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  auto tag = [&](const char* t) {
    put(uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
            uint32_t(uint8_t(t[3])) << 24,
        4);
  };
  tag("RIFF");
  // Counts everything after this field: 4 for "WAVE", 8 + 16 for the format chunk, 8 + 4 for the
  // LIST chunk, and 8 plus the samples. A chunk added to this function must be added here too.
  put(uint32_t(4 + 8 + 16 + 8 + 4 + 8 + data.size()), 4);
  tag("WAVE");
  tag("LIST");  // a chunk readers must skip
  put(4, 4);
  tag("INFO");
  tag("fmt ");
  put(16, 4);
  put(uint32_t(format), 2);
  put(uint32_t(channels), 2);
  put(uint32_t(rate), 4);
  // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
  put(uint32_t(rate * channels * bits / 8), 4);
  put(uint32_t(channels * bits / 8), 2);
  put(uint32_t(bits), 2);
  tag("data");
  put(uint32_t(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

void Put16(std::vector<uint8_t>& d, int16_t v) {
  d.push_back(uint8_t(v));
  // -16384 is 0xC000 as unsigned, so it is stored as 00 C0.
  d.push_back(uint8_t(uint16_t(v) >> 8));
}

TEST(AudioClip, ReadsLengthAndSamplesOfEachFormat) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    float length;
    int channels;
    float firstSample;
  };
  // Lengths are frames over rate, so 4000 / 8000 = 0.5 s. 8-bit samples are unsigned around 128,
  // so 255 reads as (255 - 128) / 128; 16-bit ones are divided by 32768, so -16384 reads as -0.5.
  // Format 3 is float and is taken as it is.
  const Case cases[] = {
      {"8-bit mono", Wav(1, 1, 8000, 8, 4000, [](auto& d, int) { d.push_back(255); }), 0.5f, 1,
       127.f / 128},
      {"16-bit stereo", Wav(1, 2, 44100, 16, 44100, [](auto& d, int) { Put16(d, -16384); }), 1.0f,
       2, -0.5f},
      {"float",
       Wav(3, 1, 22050, 32, 11025,
           [](auto& d, int) {
             const float v = 0.25f;
             uint8_t bytes[4];
             std::memcpy(bytes, &v, 4);
             d.insert(d.end(), bytes, bytes + 4);
           }),
       0.5f, 1, 0.25f},
  };
  for (const Case& c : cases) {
    std::string error;
    auto clip = AudioClip::FromWav(c.file, "x", &error);
    ASSERT_NE(clip, nullptr) << c.name << ": " << error;
    EXPECT_FLOAT_EQ(clip->length(), c.length) << c.name;
    EXPECT_EQ(clip->channels(), c.channels) << c.name;
    EXPECT_FLOAT_EQ(clip->data().front(), c.firstSample) << c.name;
  }
}

TEST(AudioClip, RefusesWhatItCannotPlay) {
  // The first entry has the 12 bytes of a full RIFF header, so its tag is what is wrong and not
  // its length. With 0 channels, Wav() writes no samples at all.
  const std::pair<std::vector<uint8_t>, const char*> cases[] = {
      {{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, "not a RIFF WAVE file"},
      {Wav(1, 1, 8000, 12, 10, [](auto& d, int) { Put16(d, 0); }), "unsupported sample format"},
      {Wav(1, 0, 8000, 16, 10, [](auto&, int) {}), "bad channel count or rate"},
  };
  for (const auto& [file, message] : cases) {
    std::string error;
    EXPECT_EQ(AudioClip::FromWav(file, "x", &error), nullptr) << message;
    EXPECT_THAT(error, ::testing::HasSubstr(message));
  }
  CaptureSink log;
  EXPECT_EQ(Assets::Load<AudioClip>("audio/missing.wav"), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("audio/missing.wav: missing asset"));
}

TEST(AudioClip, TheCommittedClipsLoad) {
  for (const char* name :
       {"win", "click", "popup", "correct", "wrong", "ride_loop", "chain_loop"}) {
    auto clip = Assets::Load<AudioClip>(std::string("audio/") + name + ".wav");
    ASSERT_NE(clip, nullptr) << name;
    EXPECT_GT(clip->length(), 0.f) << name;
  }
  EXPECT_NEAR(Assets::Load<AudioClip>("audio/win.wav")->length(), 0.6f, 1e-3f);
}

// `engine` must stay the first member, because the references after it are initialised from it.
struct SourceWorld {
  Engine engine;
  SceneObject& object = engine.CreateObject("Speaker");
  AudioSource& source = object.AddComponent<AudioSource>();
  SourceWorld() {
    // Must be off before the first step, or the source could start by itself before a test calls
    // Play().
    source.playOnAwake = false;
    // A 1 s clip.
    source.clip = AudioClip::FromWav(
        Wav(1, 1, 1000, 8, 1000, [](auto& d, int) { d.push_back(128); }), "one", nullptr);
    engine.Step(0);  // frame 0
  }
  void Seconds(double s) {
    // Works in steps of 0.1 s. Adding 0.5 rounds to the nearest step, so a product that lands just
    // under a whole number does not lose one.
    for (int i = 0; i < int(s * 10 + 0.5); ++i) engine.Step(0.1);
  }
};

TEST(AudioSource, PlaysForTheClipsLengthInUnscaledTime) {
  SourceWorld w;
  EXPECT_FALSE(w.source.isPlaying());
  w.source.Play();
  Time::SetTimeScale(0);  // a paused game does not stop the sound
  w.Seconds(0.9);
  EXPECT_TRUE(w.source.isPlaying());
  EXPECT_NEAR(w.source.time(), 0.9f, 1e-4f);
  // 0.9 + 0.1 reaches the clip's full 1 s, and a source at its end no longer counts as playing.
  w.Seconds(0.1);
  // The time scale is shared by the whole process, so it is put back for the tests that follow.
  Time::SetTimeScale(1);
  EXPECT_FALSE(w.source.isPlaying());
}

TEST(AudioSource, PlayWhilePlayingRestartsFromTheStart) {
  SourceWorld w;
  w.source.Play();
  const uint64_t first = w.source.voiceId();
  w.Seconds(0.7);
  w.source.Play();
  // The new id matters to the mixer, which carries on a voice whose id it already knows and starts
  // an unknown one from the beginning.
  EXPECT_NE(w.source.voiceId(), first);
  w.Seconds(0.7);  // 1.4 s after the first Play
  EXPECT_TRUE(w.source.isPlaying());
  // 0.7 + 0.3 makes 1 s since the second Play, so the restarted clip ends here.
  w.Seconds(0.3);
  EXPECT_FALSE(w.source.isPlaying());
}

TEST(AudioSource, StopLoopAndSwitchingOff) {
  SourceWorld w;
  w.source.loop = true;
  w.source.Play();
  w.Seconds(2.5);
  EXPECT_TRUE(w.source.isPlaying());
  // 2.5 s into a looping 1 s clip is two full rounds and 0.5 s.
  EXPECT_NEAR(w.source.time(), 0.5f, 1e-4f);
  w.source.Stop();
  EXPECT_FALSE(w.source.isPlaying());

  w.source.playOnAwake = true;
  w.object.SetActive(false);
  w.object.SetActive(true);  // plays on enable
  EXPECT_TRUE(w.source.isPlaying());
  w.object.SetActive(false);
  EXPECT_FALSE(w.source.isPlaying());

  w.source.clip = nullptr;
  w.source.Play();
  EXPECT_FALSE(w.source.isPlaying());  // nothing to play
}

TEST(AudioMixer, MixesVoicesAtTheDeviceRateAndKeepsTheirPlace) {
  // A clip of 4 frames at 2 Hz (2 s): 0.5, 0.5, -0.5, -0.5.
  auto clip = AudioClip::FromWav(
      Wav(1, 1, 2, 16, 4, [](auto& d, int i) { Put16(d, i < 2 ? 16384 : -16384); }), "c", nullptr);
  AudioMixer mixer;
  mixer.SetVoices({{1, clip, 0.5f, 1, false}});
  std::vector<float> out(2 * 2);
  // Two frames at 2 Hz use up the first half of the clip: 0.5 at volume 0.5 gives 0.25.
  mixer.Mix(out.data(), 2, 2, 2);  // stereo: mono goes to both sides
  EXPECT_THAT(out, ::testing::ElementsAre(0.25f, 0.25f, 0.25f, 0.25f));
  mixer.SetVoices({{1, clip, 1, 1, false}});  // the same voice goes on where it was
  mixer.Mix(out.data(), 2, 2, 2);
  // The second half, now at volume 1, gives -0.5. Starting again from the front would have given
  // +0.5.
  EXPECT_THAT(out, ::testing::ElementsAre(-0.5f, -0.5f, -0.5f, -0.5f));
  mixer.Mix(out.data(), 2, 2, 2);  // finished: silence
  EXPECT_THAT(out, ::testing::Each(0.f));
  mixer.SetVoices({{2, clip, 1, 1, false}, {3, clip, 1, 1, false}, {4, clip, 1, 1, false}});
  mixer.Mix(out.data(), 1, 1, 2);  // three new voices from the start, clamped
  // Three voices at 0.5 add up to 1.5, which is held to 1.
  EXPECT_EQ(out[0], 1.f);
}

// Music and effects each follow their own volume under the master volume.
TEST(AudioMixer, EachGroupFollowsItsOwnVolume) {
  auto clip =
      AudioClip::FromWav(Wav(1, 1, 2, 16, 4, [](auto& d, int) { Put16(d, 16384); }), "c", nullptr);
  AudioMixer mixer;
  mixer.SetVoices({{1, clip, 1, 1, true, AudioGroup::Music}});
  mixer.SetGroupVolume(AudioGroup::Music, 0.5f);
  mixer.SetGroupVolume(AudioGroup::Effects, 0);
  float out = 0;
  mixer.Mix(&out, 1, 1, 2);
  // The sample 0.5 times the music volume 0.5; the effects volume of 0 must not touch it.
  EXPECT_FLOAT_EQ(out, 0.25f);
  // The second voice names no group and so follows the effects volume.
  mixer.SetVoices({{1, clip, 1, 1, true, AudioGroup::Music}, {2, clip, 1, 1, true}});
  mixer.Mix(&out, 1, 1, 2);  // the effect is silent at volume 0
  EXPECT_FLOAT_EQ(out, 0.25f);
  mixer.SetGroupVolume(AudioGroup::Effects, 2);  // clamped to 1
  mixer.Mix(&out, 1, 1, 2);
  // Music gives 0.25 and the effect 0.5 × 1, so 0.75. An effects volume really taken as 2 would
  // push the sum past that.
  EXPECT_FLOAT_EQ(out, 0.75f);
}

TEST(AudioSystem, HandsTheSoundingSourcesToTheMixer) {
  SourceWorld w;
  AudioSystem audio;
  w.engine.AddSystem(&audio);
  w.source.Play();
  w.Seconds(0.1);
  EXPECT_EQ(audio.mixer().voiceCount(), 1u);
  w.source.mute = true;
  w.Seconds(0.1);
  // A muted source is not handed to the mixer at all, rather than being mixed at volume 0.
  EXPECT_EQ(audio.mixer().voiceCount(), 0u);
  // `audio` is destroyed before the engine in `w`, so the engine must let go of its pointer first.
  w.engine.RemoveSystem(&audio);
}

TEST(AudioTypes, EveryNamedFieldIsRegistered) {
  reflect::Registry r;
  RegisterAudioTypes(r);
  const reflect::TypeInfo* t = r.FindType("AudioSource");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"enabled", "clip", "volume", "loop", "playOnAwake"})
    EXPECT_NE(t->FindField(f), nullptr) << f;
  // Operations are looked up as a list per name, so an empty list means the name is not
  // registered.
  for (const char* op : {"Play", "Stop"}) EXPECT_FALSE(t->FindOperations(op).empty()) << op;
}

}  // namespace
}  // namespace sd::test
