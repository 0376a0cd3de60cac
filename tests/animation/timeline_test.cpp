/*
 * Plays timelines against a small scene and records what happens, in order, in a journal of
 * strings. The fixture binds the scene objects to tracks and connects signals and the director's
 * stop event to that journal; each test then starts playback, steps by 0.1 s or jumps, and
 * compares the journal with the expected sequence. Order matters as much as content: at the end of
 * a cutscene the last markers come first, then the span object goes off, then the stop is
 * reported. The asset tests at the end check load errors and one example file.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/animation/world.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Counts how often its object is switched on and off, as the cutscene span components do.
struct SpanWatcher : Component {
  // Used without a null check, so it has to be set before the object is first switched on or off.
  std::vector<std::string>* journal = nullptr;
  void OnEnable() { journal->push_back("on"); }
  void OnDisable() { journal->push_back("off"); }
};

// A 12 s cutscene: its events object active for all of it, a marker at 6 s and one at 11.95 s,
// a camera moved from z 0 to z 12.
const char* const kCutscene = R"(
duration: 12
tracks:
  - {name: Events, type: activation, clips: [{start: 0, end: 12}]}
  - name: Camera
    type: transform
    keys: [{time: 0, position: [0, 0, 0]}, {time: 12, position: [0, 0, 12], rotation: [0, 90, 0]}]
  - name: Signals
    type: signal
    markers: [{time: 6, signal: Middle}, {time: 11.95, signal: Late}]
)";

struct Cutscene {
  std::vector<std::string> journal;  // outlives the world, whose teardown still reports
  AnimWorld w;
  SceneObject& director = w.engine.CreateObject("Director");
  SceneObject& events = w.engine.CreateObject("Events");
  SceneObject& camera = w.engine.CreateObject("Camera");
  PlayableDirector* d = nullptr;
  SignalReceiver* receiver = nullptr;

  explicit Cutscene(const char* yaml = kCutscene) {
    // Switched off before the watcher is added, so that OnEnable cannot run while the journal
    // pointer is still null.
    events.SetActive(false);
    events.AddComponent<SpanWatcher>().journal = &journal;
    d = &director.AddComponent<PlayableDirector>();
    // Nothing plays until a test calls Play, which leaves room to change bindings or the wrap mode
    // first.
    d->playOnAwake = false;
    d->SetGenericBinding("Events", &events);
    d->SetGenericBinding("Camera", &camera);
    receiver = &director.AddComponent<SignalReceiver>();
    // The order fixes the indices: events[0] is Middle, which a later test relies on.
    for (const char* s : {"Middle", "Late"}) {
      SignalReaction r;
      r.signal = s;
      // Captures this, so the fixture must stay where it was built and not be copied or moved.
      r.reaction.AddListener([this, s] { journal.push_back(s); });
      receiver->events.push_back(std::move(r));
    }
    d->stopped.AddListener([this] { journal.push_back("stopped"); });
    d->playableAsset = TimelineAsset::FromYaml(yaml, "cutscene.yaml");
    w.Step();  // frame 0
  }
};

TEST(Timeline, PlaysThroughFiringMarkersAndEndsWithTheSpanObjectOff) {
  Cutscene c;
  c.d->Play();
  EXPECT_EQ(c.d->state(), PlayState::Playing);
  // Play applies time 0 at once, before any step.
  EXPECT_TRUE(c.events.activeSelf());
  c.w.Step(30);  // 3 s
  EXPECT_NEAR(c.camera.transform().localPosition().z, 3.f, 1e-4f);
  c.w.Step(30);  // 6 s: the marker exactly at the frame's end fires
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle"));
  c.w.Step(60);  // 12 s: the end
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle", "Late", "off", "stopped"));
  EXPECT_EQ(c.d->state(), PlayState::Paused);
  // The time goes back to 0 while the objects keep their final pose, as the camera check below
  // shows.
  EXPECT_EQ(c.d->time(), 0);
  EXPECT_FALSE(c.events.activeSelf());
  EXPECT_NEAR(c.camera.transform().localPosition().z, 12.f, 1e-4f);  // posed at the end
  // Once stopped, further steps add nothing to the journal.
  c.w.Step(10);
  EXPECT_EQ(c.journal.size(), 5u);
}

TEST(Timeline, JumpingNearTheEndSkipsMarkersButStillEnds) {
  Cutscene c;
  c.d->Play();
  c.w.Step(10);
  c.d->SetTime(c.d->duration() - 0.1);  // as a skip button does
  EXPECT_DOUBLE_EQ(c.d->time(), 11.9);
  // SetTime applies the new time immediately, to the span object and the camera alike, without a
  // step in between.
  EXPECT_TRUE(c.events.activeSelf());
  EXPECT_NEAR(c.camera.transform().localPosition().z, 11.9f, 1e-4f);
  c.w.Step();  // passes 11.95 and the end
  // Middle is absent: the jump from 1 s to 11.9 s passed over its marker at 6 s.
  EXPECT_THAT(c.journal, ElementsAre("on", "Late", "off", "stopped"));
  EXPECT_FALSE(c.events.activeSelf());
}

TEST(Timeline, ActivationFollowsTheTimeItIsSetTo) {
  Cutscene c(R"(
duration: 4
tracks:
  - {name: Events, type: activation, clips: [{start: 1, end: 2}]}
  - {name: Signals, type: signal, markers: [{time: 1.5, signal: Middle}]}
)");
  c.d->Play();
  EXPECT_FALSE(c.events.activeSelf());
  // Exactly on the marker's time, yet it does not fire, because a jump sets the state without
  // playing through.
  c.d->SetTime(1.5);
  EXPECT_TRUE(c.events.activeSelf());
  c.d->SetTime(3);
  EXPECT_FALSE(c.events.activeSelf());
  c.d->SetTime(0.5);
  // 0.5 + 1.1 = 1.6 s, past the marker at 1.5 but before the span ends at 2.
  c.w.Step(11);  // plays on from 0.5 into the span and past the marker
  EXPECT_THAT(c.journal, ElementsAre("on", "off", "on", "Middle"));
  EXPECT_TRUE(c.events.activeSelf());
}

TEST(Timeline, PlayRestartsAndAnotherAssetReplacesTheCurrentOneQuietly) {
  Cutscene c;
  c.d->Play();
  // 7 s, just beyond the marker at 6 s, so each run adds one Middle.
  c.w.Step(70);
  c.d->Play();  // the same timeline from the start: the span object stays on
  EXPECT_EQ(c.d->time(), 0);
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle"));
  c.w.Step(70);
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle", "Middle"));

  auto other = TimelineAsset::FromYaml("duration: 1\ntracks: []", "other.yaml");
  c.d->Play(other);
  // The replaced timeline's span object is switched off even though no stop is reported.
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle", "Middle", "off"));  // no "stopped"
  EXPECT_DOUBLE_EQ(c.d->duration(), 1.0);
  // 1.1 s, past the new timeline's end at 1 s.
  c.w.Step(11);
  EXPECT_EQ(c.journal.back(), "stopped");
}

TEST(Timeline, WrapModesAtTheEnd) {
  // Neither mode stops at the end, so "stopped" must not appear in either journal.
  for (DirectorWrapMode mode : {DirectorWrapMode::Hold, DirectorWrapMode::Loop}) {
    Cutscene c;
    c.d->extrapolationMode = mode;
    c.d->Play();
    c.w.Step(125);  // 12.5 s
    EXPECT_EQ(c.d->state(), PlayState::Playing);
    if (mode == DirectorWrapMode::Hold) {
      EXPECT_DOUBLE_EQ(c.d->time(), 12.0);
      // Holding at 12 s still ends the activation span, so the object is off although the director
      // goes on playing.
      EXPECT_THAT(c.journal, ElementsAre("on", "Middle", "Late", "off"));
    } else {
      // 12.5 s wraps to 0.5 s, and the span beginning at 0 switches its object on a second time.
      EXPECT_NEAR(c.d->time(), 0.5, 1e-6);
      EXPECT_THAT(c.journal, ElementsAre("on", "Middle", "Late", "off", "on"));
    }
  }
}

TEST(Timeline, StopAppliesPostPlaybackAndGameTimeDrivesPlayback) {
  Cutscene c(R"(
tracks:
  - {name: Events, type: activation, postPlayback: revert, clips: [{start: 0, end: 5}]}
)");
  EXPECT_DOUBLE_EQ(c.d->duration(), 5.0);  // from its last clip
  c.d->Play();
  // The time scale is global, so it has to be back at 1 before the test ends.
  Time::SetTimeScale(0);
  c.w.Step(10);
  EXPECT_EQ(c.d->time(), 0);
  Time::SetTimeScale(1);
  // Stopping by hand reports "stopped" too, after the object has been reverted.
  c.d->Stop();
  EXPECT_FALSE(c.events.activeSelf());  // as it was before playback
  EXPECT_THAT(c.journal, ElementsAre("on", "off", "stopped"));
}

TEST(Timeline, AudioClipsPlayOnTheBoundSource) {
  Cutscene c(R"(
duration: 2
tracks:
  - {name: Voice, type: audio, clips: [{start: 0.5, clip: audio/click.wav, volume: 0.5}]}
)");
  AudioSource& source = c.camera.AddComponent<AudioSource>();
  // The track is bound to the object; the source is found among its components.
  c.d->SetGenericBinding("Voice", &c.camera);
  c.d->Play();
  // 0.4 s, one step short of the clip's start at 0.5 s.
  c.w.Step(4);
  EXPECT_FALSE(source.isPlaying());
  c.w.Step(1);
  EXPECT_TRUE(source.isPlaying());
  ASSERT_NE(source.clip, nullptr);
  EXPECT_EQ(source.clip->assetPath(), "audio/click.wav");
  // The clip's volume is written to the source itself. Exact comparison works because 0.5 has an
  // exact float value.
  EXPECT_EQ(source.volume, 0.5f);
}

TEST(Timeline, ACallbackThatJumpsStopsTheRestOfTheFrame) {
  Cutscene c;
  // The middle signal skips to the end, as a cutscene's own event might.
  c.receiver->events[0].reaction.AddListener([&] { c.d->SetTime(11.99); });
  c.d->Play();
  c.w.Step(60);
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle"));
  // From 11.99 this step passes the end. Late, at 11.95, was jumped over and stays out of the
  // journal.
  c.w.Step();
  EXPECT_THAT(c.journal, ElementsAre("on", "Middle", "off", "stopped"));
}

TEST(TimelineAsset, ProblemsNameTheirLineAndStopTheLoad) {
  // Kept in a named string because the table below stores a pointer into it.
  const std::string deep = "tracks: " + std::string(100, '[');
  struct Case {
    const char* yaml;
    const char* message;
  };
  // Positions are line:column, counted from 1. For the nested text, the 8 characters of "tracks: "
  // plus 64 brackets give column 72: the outer mapping is one level, so the 64th bracket opens
  // level 65. The value 1e39 is refused because it exceeds the range of a float.
  const Case cases[] = {
      {"tracks: [{type: wobble}]", "a track type is"},
      {"tracks: [{type: activation, clips: [{start: 1}]}]", "has a start and an end"},
      {"tracks: [{type: activation, clips: [{start: 2, end: 1}]}]", "ends before it starts"},
      {"tracks: [{type: signal, markers: [{time: 1}]}]", "a marker has a time and a signal"},
      {"tracks: [{type: audio, clips: [{start: 0, clip: audio/none.wav}]}]", "could not be read"},
      {"duration: -1", "duration >= 0"},
      {"durration: 1", "unknown key 'durration'"},
      // The text itself, with the scene reader's refusals and positions.
      {"duration: 1\n---\nduration: 2\n", "bad.yaml:2:1: a file holds one YAML document"},
      {"duration: &d 1", "bad.yaml:1:11: anchors and aliases are not allowed"},
      {"duration: 1e39", "bad.yaml:1:11: expected seconds"},
      {deep.c_str(), "bad.yaml:1:72: nesting deeper than 64"},
  };
  for (const Case& c : cases) {
    CaptureSink log;
    EXPECT_EQ(TimelineAsset::FromYaml(c.yaml, "bad.yaml"), nullptr) << c.yaml;
    // Must come before back(), which is undefined on an empty list.
    ASSERT_FALSE(log.Errors().empty()) << c.yaml;
    EXPECT_THAT(log.Errors().back(), HasSubstr(c.message)) << c.yaml;
  }
}

// The expected length and track count mirror the example file, so editing that cutscene means
// updating them here.
TEST(TimelineAsset, TheExampleCutsceneLoads) {
  auto t = Assets::Load<TimelineAsset>("timelines/intro.yaml");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->duration, 4.f);
  EXPECT_EQ(t->tracks.size(), 4u);
}

}  // namespace
}  // namespace sd::test
