// Timeline assets (format: content/assets/timelines/README.md) and the director that plays them.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <type_traits>

#include "platform/animation/animation.h"
#include "platform/animation/internal/live.h"
#include "platform/reflect/yaml.h"

namespace sd {

namespace {

using Node = reflect::Value;

// Lets Reader::Get choose between ListAs and ScalarAs at compile time: false for a plain type,
// true for a std::vector through the specialization below.
template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// A reported problem does not stop the reading. It turns ok false for good, so one load can report
// several mistakes before ReadTimeline rejects the asset. path is a reference, so a Reader must
// not outlive the string it was built with.
struct Reader {
  const std::string& path;
  bool ok = true;
  void Problem(reflect::Mark at, const std::string& message) {
    Assets::ReportProblem(path, at.line, at.column, message);
    ok = false;
  }
  void Problem(const Node& at, const std::string& message) { Problem(at.mark, message); }
  // Reports a failed read itself, so callers only test the result to skip what depends on the
  // value. what completes the message, as in "expected seconds".
  template <class T>
  bool Get(const Node& n, T& out, const char* what) {
    bool read;
    if constexpr (IsList<T>::value)
      read = reflect::ListAs(n, out);
    else
      read = reflect::ScalarAs(n, out);
    if (!read) Problem(n, std::string("expected ") + what);
    return read;
  }
  // out is written only when exactly three numbers were read; [1, 2] is reported and leaves it as
  // it was.
  bool Vec(const Node& n, Vec3& out) {
    std::vector<float> v;
    if (!Get(n, v, "[x, y, z]")) return false;
    if (v.size() != 3) {
      Problem(n, "expected [x, y, z]");
      return false;
    }
    out = {v[0], v[1], v[2]};
    return true;
  }
  // Checks that a map has only the given keys.
  void Keys(const Node& n, std::initializer_list<const char*> keys) {
    // A key outside the list counts as an error, because a misspelt optional key would otherwise
    // be ignored without notice. Each one is reported at the key's own mark.
    for (size_t i = 0; i < n.map.size(); ++i) {
      const std::string& k = n.map[i].first;
      if (std::none_of(keys.begin(), keys.end(), [&](const char* a) { return k == a; }))
        Problem(n.KeyMark(i), "unknown key '" + k + "'");
    }
  }
};

const char* const kTrackTypes = "activation, transform, signal, audio or animation";

// Fills t from one track node and raises end, which the tracks of a timeline share, to the latest
// time used here. A bad clip or key is reported and the loop moves on, so t can come back
// incomplete. Such a track is never played, since one report is enough to make ReadTimeline return
// null.
void ReadTrack(Reader& r, const Node& n, TimelineTrack& t, float& end) {
  using T = TimelineTrack::Type;
  const Node* typeNode = n.isMap() ? n.Find("type") : nullptr;
  if (!typeNode) return r.Problem(n, "a track is a map with a type");
  const Node* name = n.Find("name");
  // Without a name the track is called by its type, so an unnamed signal track is bound as
  // "signal", and two of them share one binding.
  r.Get(name ? *name : *typeNode, t.name, "a track name");
  const std::string type = typeNode->isScalar() ? typeNode->scalar : "";
  // The lambda returns a reference, so its empty fallback has to live on after the call.
  static const std::vector<Node> kNone;
  auto list = [&](const char* key) -> const std::vector<Node>& {
    const Node* l = n.Find(key);
    if (!l) return kNone;
    if (!l->isList()) {
      r.Problem(*l, std::string("'") + key + "' is a list");
      return kNone;
    }
    return l->list;
  };
  if (type == "activation") {
    t.type = T::Activation;
    r.Keys(n, {"name", "type", "clips", "postPlayback"});
    if (const Node* p = n.Find("postPlayback")) {
      const std::string v = p->isScalar() ? p->scalar : "";
      using P = TimelineTrack::PostPlayback;
      if (v == "inactive")
        t.postPlayback = P::Inactive;
      else if (v == "active")
        t.postPlayback = P::Active;
      else if (v == "revert")
        t.postPlayback = P::Revert;
      else if (v == "leave")
        t.postPlayback = P::LeaveAsIs;
      else
        r.Problem(*p, "postPlayback is one of inactive, active, revert, leave");
    }
    for (const Node& c : list("clips")) {
      TimelineActivationClip clip;
      r.Keys(c, {"start", "end"});
      const Node* start = c.Find("start");
      const Node* stop = c.Find("end");
      if (!start || !stop) {
        r.Problem(c, "an activation clip has a start and an end");
        continue;
      }
      if (r.Get(*start, clip.start, "seconds") && r.Get(*stop, clip.end, "seconds")) {
        // An equal start and end passes, but such a clip never switches its object on, because
        // Evaluate tests start <= t < end.
        if (clip.end < clip.start) r.Problem(c, "a clip ends before it starts");
        t.activations.push_back(clip);
        end = std::max(end, clip.end);
      }
    }
  } else if (type == "transform") {
    t.type = T::Transform;
    r.Keys(n, {"name", "type", "keys"});
    for (const Node& k : list("keys")) {
      TimelineTransformKey key;
      r.Keys(k, {"time", "position", "rotation"});
      const Node* time = k.Find("time");
      if (!time) {
        r.Problem(k, "a key has a time");
        continue;
      }
      r.Get(*time, key.time, "seconds");
      // Position and rotation are optional independently. A key with neither is still kept: Pose
      // passes over it, yet its time counts towards the duration.
      if (const Node* p = k.Find("position")) key.hasPosition = r.Vec(*p, key.position);
      Vec3 e;
      if (const Node* rot = k.Find("rotation"); rot && r.Vec(*rot, e)) {
        key.hasRotation = true;
        key.rotation = math::Euler(e);
      }
      t.keys.push_back(key);
      end = std::max(end, key.time);
    }
    // Pose relies on this order. Keys with equal times stay in file order, which allows a hard
    // cut: with keys at 1, 2 and 2 the object moves towards the second key and jumps to the third
    // at time 2.
    std::stable_sort(t.keys.begin(), t.keys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
  } else if (type == "signal") {
    t.type = T::Signal;
    r.Keys(n, {"name", "type", "markers"});
    for (const Node& m : list("markers")) {
      TimelineMarker marker;
      r.Keys(m, {"time", "signal"});
      const Node* time = m.Find("time");
      const Node* signal = m.Find("signal");
      if (!time || !signal) {
        r.Problem(m, "a marker has a time and a signal");
        continue;
      }
      if (r.Get(*time, marker.time, "seconds") && r.Get(*signal, marker.signal, "a name")) {
        t.markers.push_back(marker);
        end = std::max(end, marker.time);
      }
    }
    // Evaluate walks the markers in sequence, so those with the same time fire in the order the
    // file lists them.
    std::stable_sort(t.markers.begin(), t.markers.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
  } else if (type == "audio") {
    t.type = T::Audio;
    r.Keys(n, {"name", "type", "clips"});
    for (const Node& c : list("clips")) {
      TimelineAudioClip clip;
      r.Keys(c, {"start", "clip", "volume"});
      std::string path;
      const Node* start = c.Find("start");
      const Node* clipNode = c.Find("clip");
      if (!start || !clipNode) {
        r.Problem(c, "an audio clip has a start and a clip");
        continue;
      }
      if (!r.Get(*start, clip.start, "seconds") || !r.Get(*clipNode, path, "an asset path"))
        continue;
      if (const Node* volume = c.Find("volume")) r.Get(*volume, clip.volume, "a volume");
      clip.clip = Assets::Load<AudioClip>(path);
      if (!clip.clip) {
        r.Problem(*clipNode, "audio clip '" + path + "' could not be read");
        continue;
      }
      // Has to come before the move below, which empties clip.clip. A 3 second sound starting at 2
      // raises end to at least 5.
      end = std::max(end, clip.start + clip.clip->length());
      t.audio.push_back(std::move(clip));
    }
    std::stable_sort(t.audio.begin(), t.audio.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
  } else if (type == "animation") {
    t.type = T::Animation;
    r.Keys(n, {"name", "type", "clips"});
    for (const Node& c : list("clips")) {
      TimelineAnimationClip clip;
      r.Keys(c, {"start", "clip", "duration", "blend", "speed", "loop"});
      std::string path;
      const Node* start = c.Find("start");
      const Node* clipNode = c.Find("clip");
      if (!start || !clipNode) {
        r.Problem(c, "an animation clip has a start and a clip");
        continue;
      }
      if (!r.Get(*start, clip.start, "seconds") || !r.Get(*clipNode, path, "a clip asset path"))
        continue;
      if (const Node* v = c.Find("duration"))
        if (r.Get(*v, clip.duration, "seconds") && clip.duration < 0)
          r.Problem(*v, "duration >= 0");
      if (const Node* v = c.Find("blend"))
        if (r.Get(*v, clip.blend, "seconds") && clip.blend < 0) r.Problem(*v, "blend >= 0");
      if (const Node* v = c.Find("speed")) r.Get(*v, clip.speed, "a number");
      if (const Node* v = c.Find("loop")) r.Get(*v, clip.loop, "true or false");
      clip.clip = Assets::Load<AnimationClip>(path);
      // Evaluate reads the clip's length without a null check, so a clip that failed to load must
      // not get into the track.
      if (!clip.clip) {
        r.Problem(*clipNode, "clip '" + path + "' could not be read");
        continue;
      }
      // With no positive duration the clip lasts one pass at its speed: length 2 at speed 2 gives
      // 1 second. The absolute value handles negative speeds, and the lower bound avoids dividing
      // by zero at speed 0.
      if (clip.duration <= 0)
        clip.duration = clip.clip->length / std::max(std::fabs(clip.speed), 1e-3f);
      end = std::max(end, clip.start + clip.duration);
      t.animations.push_back(std::move(clip));
    }
    // Evaluate keeps the last clip that covers the time, so where clips overlap this order makes
    // the one that starts later win.
    std::stable_sort(t.animations.begin(), t.animations.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
  } else {
    r.Problem(*typeNode, std::string("a track type is ") + kTrackTypes);
  }
}

std::shared_ptr<TimelineAsset> ReadTimeline(const Node& root, const std::string& path) {
  Reader r{path};
  if (!root.isMap()) {
    r.Problem(root, "a timeline is a map with a duration and tracks");
    return nullptr;
  }
  r.Keys(root, {"duration", "tracks"});
  auto a = std::make_shared<TimelineAsset>();
  a->assetPath = path;
  a->name = std::filesystem::path(path).stem().string();
  float end = 0;
  if (const Node* tracks = root.Find("tracks")) {
    if (!tracks->isList()) {
      r.Problem(*tracks, "tracks are a list");
    } else {
      for (const Node& n : tracks->list) {
        TimelineTrack t;
        ReadTrack(r, n, t, end);
        a->tracks.push_back(std::move(t));
      }
    }
  }
  // The latest end found in the tracks is the default, and an explicit duration replaces it even
  // when shorter. With a last key at 6 the timeline runs 6 seconds; with duration 5 it stops at 5
  // and a marker at 6 is never reached.
  a->duration = end;
  if (const Node* d = root.Find("duration"))
    if (r.Get(*d, a->duration, "seconds") && a->duration < 0) r.Problem(*d, "duration >= 0");
  if (!r.ok) return nullptr;
  return a;
}

// Null when nothing is bound under the track's name. Evaluate then leaves the track out, except
// that signal and audio tracks fall back on the director's own object.
SceneObject* Bound(const PlayableDirector& d, const TimelineTrack& t) {
  return d.GetGenericBinding(t.name);
}

// Positions and rotations are interpolated separately, each between its own neighbouring keys, so
// a key that has only a rotation does not disturb the movement. If no key has a position, or none
// has a rotation, that part of the transform is left alone.
void Pose(const TimelineTrack& t, float time, Transform& tr) {
  const TimelineTransformKey* prevP = nullptr;
  const TimelineTransformKey* nextP = nullptr;
  const TimelineTransformKey* prevR = nullptr;
  const TimelineTransformKey* nextR = nullptr;
  // Keys are sorted by time: the last one at or before `time` and the first one after it.
  for (const TimelineTransformKey& k : t.keys) {
    if (k.hasPosition) {
      if (k.time <= time)
        prevP = &k;
      else if (!nextP)
        nextP = &k;
    }
    if (k.hasRotation) {
      if (k.time <= time)
        prevR = &k;
      else if (!nextR)
        nextR = &k;
    }
  }
  // Share of the way from a to b: keys at 1 and 3 with time 1.5 give 0.25.
  auto factor = [&](const TimelineTransformKey* a, const TimelineTransformKey* b) {
    return b->time > a->time ? (time - a->time) / (b->time - a->time) : 1.f;
  };
  // With a key on one side only, the time lies before the first or after the last key, and that
  // key's value is held.
  if (prevP || nextP) {
    Vec3 p = prevP && nextP ? math::Lerp(prevP->position, nextP->position, factor(prevP, nextP))
                            : (prevP ? prevP : nextP)->position;
    tr.SetLocalPosition(p);
  }
  if (prevR || nextR) {
    Quat q = prevR && nextR ? math::Slerp(prevR->rotation, nextR->rotation, factor(prevR, nextR))
                            : (prevR ? prevR : nextR)->rotation;
    tr.SetLocalRotation(q);
  }
}

}  // namespace

// Gives either a complete timeline or null, never one with the faulty tracks left out.
std::shared_ptr<TimelineAsset> TimelineAsset::LoadAsset(const std::string& assetPath) {
  Node root;
  if (!Assets::LoadYaml(assetPath, root)) return nullptr;
  return ReadTimeline(root, assetPath);
}

// The content comes from yaml alone; assetPath labels the problem reports and its stem becomes the
// asset's name, so "a/intro.yaml" gives "intro".
std::shared_ptr<TimelineAsset> TimelineAsset::FromYaml(std::string_view yaml,
                                                       const std::string& assetPath) {
  Node root;
  if (!Assets::ParseYaml(yaml, assetPath, root)) return nullptr;
  return ReadTimeline(root, assetPath);
}

// ---- signals ----

bool SignalReceiver::Fire(std::string_view signal) {
  // Every entry with a matching name is invoked, not just the first. A false result is what makes
  // Evaluate warn that nothing receives the signal.
  bool found = false;
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].signal == signal) {
      found = true;
      events[i].reaction.Invoke();
    }
  return found;
}

// ---- director ----

void PlayableDirector::SetGenericBinding(std::string_view track, SceneObject* object) {
  // Replaces an existing entry instead of adding a second one, because GetGenericBinding returns
  // the first match and would never see the newer object.
  for (TimelineBinding& b : bindings)
    if (b.track == track) {
      b.object = object;
      return;
    }
  bindings.push_back({std::string(track), object});
}

SceneObject* PlayableDirector::GetGenericBinding(std::string_view track) const {
  for (const TimelineBinding& b : bindings)
    if (b.track == track) return b.object.get();
  return nullptr;
}

void PlayableDirector::Play() {
  if (!playableAsset) {
    Log::Warning("PlayableDirector on '{}': no timeline to play", gameObject().name());
    return;
  }
  // Each start, seek and end gets a new generation. Code that calls out to handlers remembers the
  // number and gives up if it has changed, since its times are then out of date.
  ++generation_;
  const uint64_t gen = generation_;
  playing_ = true;
  paused_ = false;
  time_ = 0;
  played.Invoke();
  // A played handler may already have stopped, restarted or moved this director.
  if (gen != generation_) return;
  // Evaluate leaves out its lower bound, so starting from -1 lets markers and sounds at time 0
  // fire.
  Evaluate(-1, 0, true);
}

// Switching to another timeline first undoes what the old one did, without the stopped event.
// Playing the same one again skips that and just restarts at 0, keeping the recorded original
// states.
void PlayableDirector::Play(TimelineAssetRef asset) {
  if (playing_ && asset != playableAsset) EndPlayback(false);
  playableAsset = std::move(asset);
  Play();
}

// If the asset can't be loaded, whatever is playing carries on.
void PlayableDirector::PlayAsset(const reflect::AssetPath& asset) {
  if (auto a = Assets::Load<TimelineAsset>(asset.path)) Play(TimelineAssetRef(a));
}

// Does nothing when idle, so stopped isn't raised twice for one playback.
void PlayableDirector::Stop() {
  if (playing_) EndPlayback(true);
}

// paused_ is tested by Advance alone, so SetTime can still move the objects while paused.
void PlayableDirector::Pause() {
  if (playing_) paused_ = true;
}

void PlayableDirector::Resume() {
  paused_ = false;
}

// Jumping sets the tracks to the new time but fires none of the markers or sounds in between. The
// new generation makes an Evaluate or Advance that is under way, for example when a signal
// reaction calls this, drop the rest of its work.
void PlayableDirector::SetTime(double t) {
  time_ = std::clamp(t, 0.0, duration());
  ++generation_;
  if (playing_) Evaluate(time_, time_, false);
}

void PlayableDirector::Advance(float dt) {
  if (!playing_ || paused_ || !playableAsset) return;
  const double d = duration();
  const double from = time_;
  double to = time_ + double(dt);
  if (to < d) {
    time_ = to;
    Evaluate(from, to, true);
    return;
  }
  // The step reaches the end: play exactly up to d first, so that markers at or before it still
  // fire, then let the wrap mode decide.
  const uint64_t gen = generation_;
  time_ = d;
  Evaluate(from, d, true);
  if (gen != generation_ || !playing_) return;
  switch (extrapolationMode) {
    case DirectorWrapMode::None:
      EndPlayback(true);
      break;
    // playing_ stays true, so later frames come here again with from equal to d. Nothing fires
    // again, because the interval from d to d is empty, but the tracks keep being applied.
    case DirectorWrapMode::Hold:
      break;
    case DirectorWrapMode::Loop:
      // Carries the overshoot into the next round: with d = 4 and to = 4.5 the time becomes 0.5,
      // and starting from -1 fires the markers from 0 to 0.5. The test on d avoids fmod by zero.
      to = d > 0 ? std::fmod(to, d) : 0.0;
      time_ = to;
      Evaluate(-1, to, true);
      break;
  }
}

// Applies the timeline at time to. With fire set, markers and sounds in the interval after from,
// up to and including to, go off first. The asset must not be null. Handlers run in the middle of
// this, hence the generation checks after them.
void PlayableDirector::Evaluate(double from, double to, bool fire) {
  const TimelineAssetRef asset = playableAsset;  // kept alive while callbacks run
  const uint64_t gen = generation_;
  const float t = float(to);
  // What happened during the frame (markers, audio clips) fires first, in track order; then
  // the tracks take their state at the new time.
  if (fire) {
    for (const TimelineTrack& track : asset->tracks) {
      if (track.type == TimelineTrack::Type::Signal) {
        SceneObject* o = Bound(*this, track);
        SignalReceiver* receiver = (o ? o : &gameObject())->FindComponent<SignalReceiver>();
        for (const TimelineMarker& m : track.markers) {
          // Leaving out from and including to makes consecutive frames meet without overlap: a
          // marker at 1.0 fires in the step 0.9 to 1.0 and not again in 1.0 to 1.1.
          if (!(from < m.time && m.time <= to)) continue;
          if (!receiver || !receiver->Fire(m.signal))
            Log::Warning("PlayableDirector on '{}': nothing receives the signal '{}'",
                         gameObject().name(), m.signal);
          // The reaction may have stopped, restarted or moved the director; going on would apply
          // an outdated time over the new state.
          if (gen != generation_) return;
        }
      } else if (track.type == TimelineTrack::Type::Audio) {
        SceneObject* o = Bound(*this, track);
        AudioSource* source = (o ? o : &gameObject())->FindComponent<AudioSource>();
        for (const TimelineAudioClip& c : track.audio) {
          if (!(from < c.start && c.start <= to)) continue;
          // Leaves the track's loop, so several sounds due in one frame give a single warning.
          if (!source) {
            Log::Warning("PlayableDirector on '{}': no audio source for the track '{}'",
                         gameObject().name(), track.name);
            break;
          }
          source->clip = c.clip;
          source->volume = c.volume;
          source->Play();
          // Remembered so that EndPlayback can silence sounds that are still running.
          sounding_.push_back(source);
        }
      }
    }
  }
  for (const TimelineTrack& track : asset->tracks) {
    SceneObject* o = Bound(*this, track);
    if (!o) continue;
    if (track.type == TimelineTrack::Type::Activation) {
      bool active = false;
      // The end is exclusive: a clip from 1 to 3 is on at 1 and off at 3. Touching clips therefore
      // keep the object on without a gap.
      for (const TimelineActivationClip& c : track.activations)
        active = active || (c.start <= t && t < c.end);
      bool known = false;
      for (const Touched& x : touched_) known = known || x.object.get() == o;
      // Has to precede SetActive, so that wasActive is the state from before the timeline. An
      // object is recorded once per playback; if two tracks drive it, the first one's postPlayback
      // counts.
      if (!known) touched_.push_back({o, o->activeSelf(), track.postPlayback});
      if (o->activeSelf() != active) o->SetActive(active);
      // SetActive can run component code that stops or restarts this director.
      if (gen != generation_) return;
    } else if (track.type == TimelineTrack::Type::Transform) {
      Pose(track, t, o->transform());
    } else if (track.type == TimelineTrack::Type::Animation) {
      Animator* animator = o->FindComponentInChildren<Animator>(true);
      if (!animator) continue;
      const TimelineAnimationClip* playing = nullptr;
      for (const TimelineAnimationClip& c : track.animations)
        if (c.start <= t && t < c.start + c.duration) playing = &c;
      bool known = false;
      for (const Ref<Animator>& a : animated_) known = known || a.get() == animator;
      // Recorded even before its first clip begins, so EndPlayback releases each animator the
      // timeline has handled.
      if (!known) animated_.push_back(animator);
      if (!playing) {
        animator->StopClipOverride();
        continue;
      }
      // Seconds into the clip, scaled by speed. Looping wraps with floor, which also works
      // backwards: local -0.25 in a clip of length 1 gives 0.75. Without looping the pose holds at
      // the clip's first or last moment.
      const float local = (t - playing->start) * playing->speed;
      const float len = playing->clip->length;
      const float at = playing->loop && len > 0 ? local - std::floor(local / len) * len
                                                : std::clamp(local, 0.f, len);
      // Fades in and out over blend seconds. For start 2, duration 4 and blend 0.5 the weight is
      // 0.5 at 2.25 and again at 5.75. A clip shorter than two blends never reaches 1: duration
      // 0.6 peaks at 0.6.
      float weight = 1;
      if (playing->blend > 0)
        weight = std::min({1.f, (t - playing->start) / playing->blend,
                           (playing->start + playing->duration - t) / playing->blend});
      animator->SetClipOverride(playing->clip, at, weight);
      animator->ApplyPose();  // the animators have run this frame already
    }
  }
}

// Ends playback and undoes its effects: sounds stop, animator overrides end and activated objects
// get their postPlayback state. The director's own state is reset first, so handlers called from
// here find it idle.
void PlayableDirector::EndPlayback(bool notify) {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  ++generation_;
  std::vector<Touched> touched;
  // Taking the lists out first means that a handler which starts playback again fills new ones,
  // without changing those being walked here.
  touched.swap(touched_);
  std::vector<Ref<AudioSource>> sounding;
  sounding.swap(sounding_);
  for (Ref<AudioSource>& s : sounding)
    if (s) s->Stop();
  std::vector<Ref<Animator>> animated;
  animated.swap(animated_);
  for (Ref<Animator>& a : animated)
    if (a) a->StopClipOverride();
  for (Touched& x : touched) {
    SceneObject* o = x.object.get();
    // The object may have been destroyed during playback.
    if (!o) continue;
    switch (x.post) {
      case TimelineTrack::PostPlayback::Inactive:
        o->SetActive(false);
        break;
      case TimelineTrack::PostPlayback::Active:
        o->SetActive(true);
        break;
      case TimelineTrack::PostPlayback::Revert:
        o->SetActive(x.wasActive);
        break;
      case TimelineTrack::PostPlayback::LeaveAsIs:
        break;
    }
  }
  // Comes last, so a stopped handler can call Play without its result being undone by the cleanup
  // above.
  if (notify) stopped.Invoke();
}

void PlayableDirector::Awake() {
  if (playOnAwake && playableAsset) Play();
}

void PlayableDirector::OnEnable() {
  detail::Live<PlayableDirector>::Add(this);
}

// Stop follows so that a disabled director, which OnTimelines no longer advances, doesn't leave
// its sounds and overrides running.
void PlayableDirector::OnDisable() {
  detail::Live<PlayableDirector>::Remove(this);
  Stop();
}

PlayableDirector::~PlayableDirector() {
  detail::Live<PlayableDirector>::Remove(this);
}

// Directors on unscaled time ignore dt, so they keep running when game time is slowed or halted.
void AnimationSystem::OnTimelines(float dt) {
  const float unscaled = Time::unscaledDeltaTime();
  for (PlayableDirector* d : detail::Live<PlayableDirector>::Snapshot())
    if (d->isActiveAndEnabled())
      d->Advance(d->timeUpdateMode == DirectorUpdateMode::UnscaledGameTime ? unscaled : dt);
}

}  // namespace sd
