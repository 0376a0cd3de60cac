#pragma once
// platform/animation: how characters and props move by their animation, and cutscenes.
// Owns: animator controller assets (content/assets/animators/*.yaml) and the Animator that runs
// one (parameters, base-layer states, transitions, root motion), the legacy clip player
// Animation, timeline assets (content/assets/timelines/*.yaml) and the PlayableDirector that
// plays one over bound scene objects, SignalReceiver, animation clips (bone tracks of glTF
// models and curves over registered float fields, clip assets content/assets/clips/*.yaml),
// and IK on the posed skeleton (FullBodyBipedIK, GrounderFBBIK).
// Depends on: core, reflect (registration and the asset cache), render (models), audio
// (timeline audio clips).
// In the frame: AnimationSystem updates animators and legacy animations in the animation phase
// (after delayed calls), delivering root motion to OnAnimatorMove or to the transform and
// posing bones and curves, then grounds feet and solves IK, then advances the playing
// directors in the timeline phase (animation tracks pose their animators at once), before
// LateUpdate.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"
#include "platform/render/render.h"

namespace sd {

// ---- clips ----

// A float curve of a clip: keys over one registered float field of a component on the
// animator's object or below it (`path`, "" for the object itself). Transform curves name
// "localPosition.x", "localScale.y", "localEulerAngles.z" and the like.
struct ClipCurve {
  std::string path;
  std::string component;  // registered type name ("CanvasGroup", "Transform")
  std::string field;      // "alpha", "localScale.x"
  bool step = false;
  std::vector<float> times;
  std::vector<float> values;
  float Sample(float t) const;
};

// One model of an animation clip: bone tracks read from a glTF model
// ("models/humanoid_clips.glb#Walk") and float curves over registered fields (YAML clip assets,
// content/assets/clips/*.yaml). Either part may be empty.
class AnimationClip {
 public:
  static std::shared_ptr<AnimationClip> LoadAsset(const std::string& assetPath);
  static std::shared_ptr<AnimationClip> FromYaml(std::string_view yaml,
                                                 const std::string& assetPath);
  // The clip `name` of a model (null, logged against `assetPath`, when it has none).
  static std::shared_ptr<AnimationClip> FromModel(const ModelRef& model, std::string_view name,
                                                  const std::string& assetPath);

  std::string name;
  std::string assetPath;
  float length = 0;  // seconds
  ModelRef model;    // the bone tracks' model, or null
  const ModelAnimation* bones = nullptr;
  std::vector<ClipCurve> curves;
  // Root motion: the root bone's travel across the ground (x, z) over one play-through. A clip
  // whose root travels moves the character instead of its root bone.
  int rootBone = -1;  // bone index in `model`, or -1
  bool rootMotion = false;
  Vec3 rootStart{0, 0, 0}, rootEnd{0, 0, 0};

  const std::string& BoneName(const ModelChannel& c) const {
    return model->bones[size_t(c.bone)].name;
  }
  // The root bone's position at `t` seconds (clamped to the clip).
  Vec3 RootPosition(float t) const;
  // Bone names this clip animates that `skeleton` lacks ("" when none).
  std::string MissingBones(const Model& skeleton) const;
};
using AnimationClipRef = std::shared_ptr<const AnimationClip>;

// The value of a channel at `t` seconds: linear (rotations normalised-linear) or step between
// keys, held before the first and after the last. `hint` remembers the last key for the next
// call (start it at 0).
Vec4 SampleChannel(const ModelChannel& c, float t, size_t& hint);

// ---- animator controllers ----

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  int parameter = -1;  // index into the controller's parameters
  Mode mode = Mode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // state index; -1 for "any state"
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;                // normalised time of the source state
  float duration = 0;                // seconds of cross-fade
  bool canTransitionToSelf = false;  // any-state transitions only
};

// A base-layer state: a clip's timing and the root motion it carries. The velocity (local
// metres per second) is multiplied by each float parameter in `velocityScale`, the turn
// (degrees per second about the vertical axis) by each in `turnScale`.
struct AnimatorState {
  std::string name;
  float length = 1;  // seconds of the clip
  bool loop = true;
  float speed = 1;
  int speedParameter = -1;  // a float parameter multiplying the speed, or -1
  Vec3 velocity{0, 0, 0};
  std::vector<int> velocityScale;
  float turnSpeed = 0;
  std::vector<int> turnScale;
  AnimationClipRef clip;  // what the state plays (its length unless `length` is given)
};

class AnimatorController {
 public:
  static std::shared_ptr<AnimatorController> LoadAsset(const std::string& assetPath);
  // Reads a controller from YAML text; problems are logged against `assetPath`.
  static std::shared_ptr<AnimatorController> FromYaml(std::string_view yaml,
                                                      const std::string& assetPath);

  std::string name;
  std::string assetPath;
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;  // any-state ones first, then in file order
  int defaultState = 0;
  ModelRef skeleton;  // optional: the model whose bones every state's clip must find

  int FindParameter(std::string_view name) const;  // -1 when none
  int FindState(std::string_view name) const;      // -1 when none
  // Transitions to test from a state: the any-state ones, then the state's own.
  const std::vector<int>& TransitionsFrom(int state) const { return byState_[size_t(state)]; }
  // Builds the per-state transition lists; called by the readers.
  void Index();

 private:
  std::vector<std::vector<int>> byState_;
};
using AnimatorControllerRef = std::shared_ptr<const AnimatorController>;

struct AnimatorStateInfo {
  std::string_view name;
  float normalizedTime = 0;  // grows past 1: the integer part counts completed loops
  float length = 0;
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 2 };

// Runs an animator controller on its object. With no controller it does nothing and every
// parameter reads as 0 / false. Setting an unknown parameter logs one warning per name.
class Animator : public Component {
 public:
  bool applyRootMotion = true;
  float speed = 1;  // playback speed: scales state time and root motion
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  // Keep parameters and state when the object is switched off and on; otherwise it starts
  // afresh, as with a new controller.
  bool keepAnimatorStateOnDisable = false;

  // The controller; setting one (the same one included) or none resets parameters to their
  // defaults and the state to the default state.
  const AnimatorControllerRef& runtimeAnimatorController() const { return controller_; }
  void SetController(AnimatorControllerRef controller);
  // The controller's asset path, for scene files ("" for none).
  reflect::AssetPath controllerPath() const;
  void SetControllerPath(const reflect::AssetPath& path);

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  // Moves the parameter toward `value`, as if smoothed with a time constant of `dampTime`,
  // over `deltaTime` seconds; repeated each step, it settles on the value.
  void SetFloat(const std::string& name, float value, float dampTime, float deltaTime);
  float GetFloat(const std::string& name) const;
  bool HasParameter(const std::string& name) const;

  // Jumps to a base-layer state (cancelling any transition) at a normalised time.
  void Play(const std::string& stateName);
  void Play(const std::string& stateName, int layer, float normalizedTime = 0);

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;  // empty name if none
  bool IsInTransition(int layer = 0) const;
  std::string_view currentStateName() const;

  // Root motion of the last update, in world space.
  Vec3 deltaPosition() const { return deltaPosition_; }
  Quat deltaRotation() const { return deltaRotation_; }
  Vec3 velocity() const { return velocity_; }
  // Applies the last update's root motion to the transform (for OnAnimatorMove handlers
  // that want the default as well).
  void ApplyBuiltinRootMotion();

  // One update of `dt` seconds (AnimationSystem calls it each frame); returns after the root
  // motion was delivered and the bones and curves were posed.
  void Update(float dt);

  // Plays a clip over the state machine (a timeline's animation track): from now on the pose
  // is `clip` at `time` seconds, faded in over `blend` seconds of the track, until
  // StopClipOverride. The state machine keeps running underneath.
  void SetClipOverride(AnimationClipRef clip, float time, float weight = 1);
  void StopClipOverride();
  // Poses the bones and curves for the current time again (after a change of override).
  void ApplyPose() { Pose(); }

  // Parameters by name with their values, as `print` and the inspector show them.
  std::vector<std::pair<std::string, std::string>> ParameterValues() const;

  void OnEnable();
  void OnDisable();
  ~Animator() override;

 private:
  struct Param {
    float f = 0;
    int i = 0;
    bool b = false;
    float damp = 0;  // smoothing velocity of SetFloat with damping
  };
  Param* Find(const std::string& name, AnimatorControllerParameterType type, bool write);
  const Param* Find(const std::string& name, AnimatorControllerParameterType type) const;
  void Reset();
  bool Holds(const AnimatorTransition& t, float prevTime, float time) const;
  float StateSpeed(int state) const;
  void StateMotion(int state, Vec3& velocity, float& turn) const;
  void Warn(const std::string& what, const std::string& name) const;
  void StateDelta(int state, float prevTime, float time, float sdt, float share, Vec3& delta,
                  float& turn) const;
  void Pose();
  struct Binding;
  Binding& Bind(const AnimationClipRef& clip);
  void Sample(const AnimationClipRef& clip, float seconds, float weight);
  float ClipTime(int state, float normalized) const;

  AnimatorControllerRef controller_;
  std::vector<Param> params_;
  int state_ = -1;
  float time_ = 0;  // normalised
  int next_ = -1;
  float nextTime_ = 0;
  float fadeElapsed_ = 0;
  float fadeDuration_ = 0;
  bool wasEnabled_ = false;
  Vec3 deltaPosition_{0, 0, 0};
  Quat deltaRotation_ = math::kIdentity;
  Vec3 velocity_{0, 0, 0};
  mutable std::vector<std::string> warned_;

  // Posing: every bone or field a clip of this animator moved, once each.
  struct Slot {
    Ref<Transform> bone;
    Vec3 rest{0, 0, 0}, restScale{1, 1, 1};
    Quat restRotation = math::kIdentity;
    Vec3 position{0, 0, 0}, scale{1, 1, 1};
    Quat rotation = math::kIdentity;
    uint8_t written = 0;  // bits: 1 position, 2 rotation, 4 scale
  };
  struct CurveTarget {
    Component* component = nullptr;  // null: not found (warned once)
    Ref<Transform> transform;        // Transform curves
    int transformPart = -1;          // 0 position, 1 euler angles, 2 scale
    int axis = 0;
    const void* field = nullptr;  // the registry's FieldInfo (other components)
    const reflect::TypeInfo* type = nullptr;
    float value = 0;
  };
  struct Binding {
    const AnimationClip* clip = nullptr;
    AnimationClipRef keep;
    uint64_t generation = 0;
    std::vector<int> slots;  // per bone channel: index into slots_, or -1
    std::vector<size_t> hints;
    std::vector<CurveTarget> curves;
  };
  std::vector<Slot> slots_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  uint64_t bonesGeneration_ = ~uint64_t(0);
  AnimationClipRef override_;
  float overrideTime_ = 0, overrideWeight_ = 0;
};

// ---- legacy clip player ----

// A clip of the legacy player: its timing and a spin (local Euler degrees per second) that
// the clip applies while it plays, which is all the props that use it do.
struct AnimationClipInfo {
  static constexpr bool kReflectRecord = true;
  std::string name;
  float length = 1;
  bool loop = false;
  Vec3 spin{0, 0, 0};
};

class Animation : public Component {
 public:
  std::vector<AnimationClipInfo> clips;
  std::string clip;  // the default clip's name
  bool playAutomatically = true;

  // Plays the default clip / a clip by name from its start; false (and a warning) if none.
  bool Play();
  bool Play(const std::string& clipName);
  void Stop();
  bool isPlaying() const { return playing_ >= 0; }
  bool IsPlaying(const std::string& clipName) const;
  float time() const { return time_; }  // seconds into the playing clip

  void Awake();
  void OnEnable();
  void OnDisable();
  ~Animation() override;
  void Update(float dt);
  // Registration helper: Play(name) with the bool result dropped.
  void PlayClip(const std::string& clipName) { Play(clipName); }

 private:
  int playing_ = -1;
  float time_ = 0;
};

// ---- timelines ----

struct TimelineActivationClip {
  float start = 0, end = 0;  // the bound object is active for start <= time < end
};
struct TimelineTransformKey {
  float time = 0;
  bool hasPosition = false, hasRotation = false;
  Vec3 position{0, 0, 0};  // local
  Quat rotation = math::kIdentity;
};
struct TimelineMarker {
  float time = 0;
  std::string signal;
};
struct TimelineAudioClip {
  float start = 0;
  AudioClipRef clip;
  float volume = 1;
};

// A clip on a timeline's animation track: plays `clip` on the bound animator from `start` for
// `duration` seconds (the clip's length when 0), fading in and out over `blend` seconds.
struct TimelineAnimationClip {
  float start = 0, duration = 0, blend = 0;
  float speed = 1;
  bool loop = false;
  AnimationClipRef clip;
};

struct TimelineTrack {
  enum class Type { Activation, Transform, Signal, Audio, Animation };
  // What an activation track leaves when the timeline stops or ends.
  enum class PostPlayback { Inactive, Active, Revert, LeaveAsIs };
  std::string name;  // what the director's bindings name
  Type type = Type::Activation;
  PostPlayback postPlayback = PostPlayback::Inactive;
  std::vector<TimelineActivationClip> activations;
  std::vector<TimelineTransformKey> keys;
  std::vector<TimelineMarker> markers;
  std::vector<TimelineAudioClip> audio;
  std::vector<TimelineAnimationClip> animations;
};

class TimelineAsset {
 public:
  static std::shared_ptr<TimelineAsset> LoadAsset(const std::string& assetPath);
  static std::shared_ptr<TimelineAsset> FromYaml(std::string_view yaml,
                                                 const std::string& assetPath);
  std::string name;
  std::string assetPath;
  float duration = 0;
  std::vector<TimelineTrack> tracks;
};
using TimelineAssetRef = std::shared_ptr<const TimelineAsset>;

// A track's scene object, set on the director in the scene.
struct TimelineBinding {
  static constexpr bool kReflectRecord = true;
  std::string track;
  Ref<SceneObject> object;
};

// Signals a timeline fires at the object of its signal track (or at the director's own
// object): each reaction whose name matches runs its event list.
struct SignalReaction {
  static constexpr bool kReflectRecord = true;
  std::string signal;
  EventList<> reaction;
};
class SignalReceiver : public Component {
 public:
  std::vector<SignalReaction> events;
  // False when no reaction has that name.
  bool Fire(std::string_view signal);
};

enum class PlayState { Paused = 0, Playing = 1 };
enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode { GameTime = 1, UnscaledGameTime = 2 };

// Plays a timeline over the objects bound to its tracks. Each frame of playback the markers
// and audio clips passed since the last frame fire first (track by track), then activation
// tracks switch their objects to match the new time and transform tracks pose theirs. At the
// end (wrap mode None) the director stops: activation tracks leave their objects as their
// post-playback setting says (off by default), and `stopped` fires.
class PlayableDirector : public Component {
 public:
  TimelineAssetRef playableAsset;
  bool playOnAwake = true;
  DirectorWrapMode extrapolationMode = DirectorWrapMode::None;
  DirectorUpdateMode timeUpdateMode = DirectorUpdateMode::GameTime;
  std::vector<TimelineBinding> bindings;
  EventList<> played;
  EventList<> stopped;

  // From the start; Play(asset) first replaces the asset (a playing one stops without
  // `stopped`).
  void Play();
  void Play(TimelineAssetRef asset);
  void PlayAsset(const reflect::AssetPath& asset);  // for event lists
  void Stop();
  void Pause();
  void Resume();
  PlayState state() const { return playing_ && !paused_ ? PlayState::Playing : PlayState::Paused; }

  double time() const { return time_; }
  // Jumps: activation and transforms follow the new time at once, markers and audio between
  // the old and new time are skipped, and playback goes on from there.
  void SetTime(double t);
  double duration() const { return playableAsset ? playableAsset->duration : 0.0; }

  void SetGenericBinding(std::string_view track, SceneObject* object);
  SceneObject* GetGenericBinding(std::string_view track) const;

  void Awake();
  void OnEnable();
  void OnDisable();
  ~PlayableDirector() override;
  // Advances playback by dt seconds (AnimationSystem calls it each frame).
  void Advance(float dt);

 private:
  void Evaluate(double from, double to, bool fire);
  void EndPlayback(bool notify);
  uint64_t generation_ = 0;  // changes when playback restarts, so a running evaluation stops
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0;
  // Objects the activation tracks switched, with their state before playback (for Revert).
  struct Touched {
    Ref<SceneObject> object;
    bool wasActive;
    TimelineTrack::PostPlayback post;
  };
  std::vector<Touched> touched_;
  std::vector<Ref<AudioSource>> sounding_;
  std::vector<Ref<Animator>> animated_;
};

// ---- IK ----

struct IKEffector {
  static constexpr bool kReflectRecord = true;
  Ref<Transform> target;
  float positionWeight = 0;  // 0..1
  float rotationWeight = 0;  // 0..1
};

struct IKSolverFullBodyBiped {
  static constexpr bool kReflectRecord = true;
  float IKPositionWeight = 1;
  IKEffector leftHandEffector;
  IKEffector rightHandEffector;
  IKEffector leftFootEffector;
  IKEffector rightFootEffector;
};

enum class FullBodyBipedEffector { LeftHand = 0, RightHand = 1, LeftFoot = 2, RightFoot = 3 };

// Full-body IK on the posed skeleton, after the animators: each hand or foot effector with a
// target and a position weight pulls its limb (the end bone, its parent and grandparent: hand,
// lower and upper arm) toward the target with two-bone IK, bending the middle joint in the
// plane the pose already bends it in; the rotation weight turns the end bone to the target's
// rotation. End bones are found below the object by name: "Hand.L", "Hand.R", "Foot.L",
// "Foot.R" (or LeftHand, RightHand, LeftFoot, RightFoot).
class FullBodyBipedIK : public Component {
 public:
  IKSolverFullBodyBiped solver;
  IKEffector& GetEffector(FullBodyBipedEffector e);
  // Pulls the limb ending at `end` toward `goal` (world) by `weight`; false when the bone has
  // no two ancestors.
  static bool SolveLimb(Transform& end, Vec3 goal, float weight);
  Transform* EndBone(FullBodyBipedEffector e);
  void LateSolve();  // AnimationSystem calls it after the animators
  void OnEnable();
  void OnDisable();
  ~FullBodyBipedIK() override;

 private:
  Ref<Transform> ends_[4];
};

// Keeps the feet of a FullBodyBipedIK on the ground: after the pose, each foot is cast down
// from the height of the hips; where the ground under it is within `maxStep` of the foot's
// sole it is moved so the sole rests on the ground (weight 0..1), the leg following by IK.
// The cast comes from the physics module through SetRaycaster (no physics: no grounding).
class GrounderFBBIK : public Component {
 public:
  float weight = 1;
  Ref<FullBodyBipedIK> ik;
  float maxStep = 0.5f;      // metres up or down a foot may be moved
  float footHeight = 0.08f;  // the ankle's height above the sole
  int layers = ~(1 << 2);    // layers the cast hits (not Ignore Raycast)

  using Raycaster = bool (*)(Vec3 origin, Vec3 direction, float distance, int layers, Vec3& hit);
  static void SetRaycaster(Raycaster cast);
  void Ground();  // AnimationSystem calls it before the IK solve
  void OnEnable();
  void OnDisable();
  ~GrounderFBBIK() override;
};

// ---- the frame ----

// Updates animators and legacy animations (animation phase) and directors (timeline phase).
// Add one to the engine.
class AnimationSystem final : public System {
 public:
  void OnAnimate(float dt) override;
  void OnTimelines(float dt) override;
};

// Registers every type above, and makes `registry` the one whose float fields clip curves
// animate (SetCurveRegistry).
void RegisterAnimationTypes(reflect::Registry& registry);
// The registry clip curves look their components and fields up in (null: only Transform
// curves play). It must outlive the animators that use it.
void SetCurveRegistry(const reflect::Registry* registry);

}  // namespace sd

namespace sd::reflect {
template <>
struct Codec<TimelineAssetRef> {
  static bool Read(const Value& v, TimelineAssetRef& out, Context& c);
  static std::string Print(const TimelineAssetRef& v, const Registry& r);
};
template <>
struct Codec<AnimatorControllerRef> {
  static bool Read(const Value& v, AnimatorControllerRef& out, Context& c);
  static std::string Print(const AnimatorControllerRef& v, const Registry& r);
};
template <>
struct Codec<AnimationClipRef> {
  static bool Read(const Value& v, AnimationClipRef& out, Context& c);
  static std::string Print(const AnimationClipRef& v, const Registry& r);
};
}  // namespace sd::reflect
