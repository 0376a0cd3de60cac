/*
 * Reads timeline, clip and controller references from asset paths, prints them back, and registers
 * the animation types with their fields and operations. Reading a reference loads the asset at
 * once, so a path that cannot be loaded is reported where it is written. During a checking pass
 * the asset is still loaded but not stored in the target. RegisterAnimationTypes also hands the
 * registry to the curve code in pose.cpp, so it has to run before a clip with curves over
 * component fields is bound; Bind looks up components and fields by the names given here.
 */
#include "platform/animation/animation.h"

namespace sd::reflect {

// An empty path is a valid value and clears the reference. On failure out is left as it was, so a
// bad path does not wipe a timeline set earlier.
bool Codec<TimelineAssetRef>::Read(const Value& v, TimelineAssetRef& out, Context& c) {
  std::string path;
  if (!detail::ReadAsset(v, path, c)) return false;
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  TimelineAssetRef asset = Assets::Load<TimelineAsset>(path);
  if (!asset) {
    c.Problem(v.mark, "timeline '" + path + "' could not be read");
    return false;
  }
  // A checking pass wants the problems, not the result, so the loaded timeline is dropped here.
  if (!c.checking()) out = std::move(asset);
  return true;
}

std::string Codec<TimelineAssetRef>::Print(const TimelineAssetRef& v, const Registry&) {
  return v ? QuoteJson(v->assetPath) : "none";
}

// Unlike the other two, this reads a plain string, because the path can name a clip inside a model
// after a '#'. The file is looked for first, which separates "missing asset" from a file that
// exists but holds no readable clip.
bool Codec<AnimationClipRef>::Read(const Value& v, AnimationClipRef& out, Context& c) {
  std::string path;
  if (!detail::ReadString(v, path, c)) return false;
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  // "models/humanoid_clips.glb#Walk" gives "models/humanoid_clips.glb". Without a '#', find
  // returns npos and substr keeps the whole path. The load further down still gets the full path,
  // since the part after '#' selects the clip.
  const std::string file = path.substr(0, path.find('#'));
  if (!c.AssetExists(file)) {
    c.Problem(v.mark, "missing asset '" + file + "'");
    return false;
  }
  AnimationClipRef clip = Assets::Load<AnimationClip>(path);
  if (!clip) {
    c.Problem(v.mark, "clip '" + path + "' could not be read");
    return false;
  }
  if (!c.checking()) out = std::move(clip);
  return true;
}

// Follows the same steps as the timeline reader. LoadAsset returns null after a single problem, so
// a controller with one bad transition fails here as a whole.
bool Codec<AnimatorControllerRef>::Read(const Value& v, AnimatorControllerRef& out, Context& c) {
  std::string path;
  if (!detail::ReadAsset(v, path, c)) return false;
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  // Read now, so a controller's own problems (a clip that does not fit its skeleton) are the
  // scene's problems too.
  AnimatorControllerRef controller = Assets::Load<AnimatorController>(path);
  if (!controller) {
    c.Problem(v.mark, "animator controller '" + path + "' could not be read");
    return false;
  }
  if (!c.checking()) out = std::move(controller);
  return true;
}

// A missing controller prints as an empty quoted string, where timelines and clips print "none".
std::string Codec<AnimatorControllerRef>::Print(const AnimatorControllerRef& v, const Registry&) {
  return QuoteJson(v ? v->assetPath : std::string());
}

std::string Codec<AnimationClipRef>::Print(const AnimationClipRef& v, const Registry&) {
  return v ? QuoteJson(v->assetPath) : "none";
}

}  // namespace sd::reflect

namespace sd {

// The names given here are the ones text refers to, so renaming one breaks the assets and curves
// that use it. The registry must stay alive afterwards, because SetCurveRegistry keeps its
// address.
void RegisterAnimationTypes(reflect::Registry& r) {
  using reflect::overload;
  SetCurveRegistry(&r);
  r.Enum<AnimatorUpdateMode>(
      "AnimatorUpdateMode",
      {{"Normal", AnimatorUpdateMode::Normal}, {"UnscaledTime", AnimatorUpdateMode::UnscaledTime}});
  r.Enum<PlayState>("PlayState", {{"Paused", PlayState::Paused}, {"Playing", PlayState::Playing}});
  r.Enum<DirectorWrapMode>("DirectorWrapMode", {{"Hold", DirectorWrapMode::Hold},
                                                {"Loop", DirectorWrapMode::Loop},
                                                {"None", DirectorWrapMode::None}});
  r.Enum<DirectorUpdateMode>("DirectorUpdateMode",
                             {{"GameTime", DirectorUpdateMode::GameTime},
                              {"UnscaledGameTime", DirectorUpdateMode::UnscaledGameTime}});
  // The values also serve as indexes in pose.cpp, into ends_ and kEndNames, and LateSolve loops
  // over exactly four. A new effector needs changes there too.
  r.Enum<FullBodyBipedEffector>("FullBodyBipedEffector",
                                {{"LeftHand", FullBodyBipedEffector::LeftHand},
                                 {"RightHand", FullBodyBipedEffector::RightHand},
                                 {"LeftFoot", FullBodyBipedEffector::LeftFoot},
                                 {"RightFoot", FullBodyBipedEffector::RightFoot}});

  auto animator = r.Component<Animator>("Animator");
  // Assigning the controller goes through SetController, unlike the fields below it, which are
  // bound to members directly.
  animator.property("controller", &Animator::runtimeAnimatorController, &Animator::SetController)
      .field("applyRootMotion", &Animator::applyRootMotion)
      .field("speed", &Animator::speed)
      .field("updateMode", &Animator::updateMode)
      .field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable)
      .operation("SetTrigger", &Animator::SetTrigger)
      .operation("ResetTrigger", &Animator::ResetTrigger)
      .operation("Play", overload<const std::string&>(&Animator::Play));
  // Parameters print as fields of their own ("Animator.ActionType = 3").
  animator.info().shownValues = [](const void* self) {
    // self has to point at the Animator itself, since a cast from void* cannot adjust the address.
    // The list is built anew on each call and is empty without a controller.
    return static_cast<const Animator*>(self)->ParameterValues();
  };

  r.Record<AnimationClipInfo>("AnimationClipInfo")
      .field("name", &AnimationClipInfo::name)
      .field("length", &AnimationClipInfo::length)
      .field("loop", &AnimationClipInfo::loop)
      .field("spin", &AnimationClipInfo::spin);
  // Two operations share the name "Play": the one without arguments, picked out by overload, and
  // PlayClip. PlayableDirector below does the same with PlayAsset.
  r.Component<Animation>("Animation")
      .field("clips", &Animation::clips)
      .field("clip", &Animation::clip)
      .field("playAutomatically", &Animation::playAutomatically)
      .operation("Play", overload<>(&Animation::Play))
      .operation("Play", &Animation::PlayClip)
      .operation("Stop", &Animation::Stop);

  r.Record<TimelineBinding>("TimelineBinding")
      .field("track", &TimelineBinding::track)
      .field("object", &TimelineBinding::object);
  r.Component<PlayableDirector>("PlayableDirector")
      .field("playableAsset", &PlayableDirector::playableAsset)
      .field("playOnAwake", &PlayableDirector::playOnAwake)
      .field("extrapolationMode", &PlayableDirector::extrapolationMode)
      .field("timeUpdateMode", &PlayableDirector::timeUpdateMode)
      .field("bindings", &PlayableDirector::bindings)
      .field("played", &PlayableDirector::played)
      .field("stopped", &PlayableDirector::stopped)
      .state("time", &PlayableDirector::time)
      .operation("Play", overload<>(&PlayableDirector::Play))
      .operation("Play", &PlayableDirector::PlayAsset)
      .operation("Stop", &PlayableDirector::Stop)
      .operation("Pause", &PlayableDirector::Pause)
      .operation("Resume", &PlayableDirector::Resume);

  r.Record<SignalReaction>("SignalReaction")
      .field("signal", &SignalReaction::signal)
      .field("reaction", &SignalReaction::reaction);
  r.Component<SignalReceiver>("SignalReceiver").field("events", &SignalReceiver::events);

  // The two weights work apart from each other: LateSolve can turn a hand without moving it. An
  // effector without a target is skipped whatever its weights.
  r.Record<IKEffector>("IKEffector")
      .field("target", &IKEffector::target)
      .field("positionWeight", &IKEffector::positionWeight)
      .field("rotationWeight", &IKEffector::rotationWeight);
  // IKPositionWeight scales the rotation weights as well as the position weights, and at 0
  // LateSolve returns before looking at an effector.
  r.Record<IKSolverFullBodyBiped>("IKSolverFullBodyBiped")
      .field("IKPositionWeight", &IKSolverFullBodyBiped::IKPositionWeight)
      .field("leftHandEffector", &IKSolverFullBodyBiped::leftHandEffector)
      .field("rightHandEffector", &IKSolverFullBodyBiped::rightHandEffector)
      .field("leftFootEffector", &IKSolverFullBodyBiped::leftFootEffector)
      .field("rightFootEffector", &IKSolverFullBodyBiped::rightFootEffector);
  r.Component<FullBodyBipedIK>("FullBodyBipedIK").field("solver", &FullBodyBipedIK::solver);
  // ik may stay empty when the solver is on the same object. maxStep limits how far a foot can be
  // shifted up or down and, with footHeight, sets the length of the ground ray; layers is handed
  // to the raycaster unchanged.
  r.Component<GrounderFBBIK>("GrounderFBBIK")
      .field("weight", &GrounderFBBIK::weight)
      .field("ik", &GrounderFBBIK::ik)
      .field("maxStep", &GrounderFBBIK::maxStep)
      .field("footHeight", &GrounderFBBIK::footHeight)
      .field("layers", &GrounderFBBIK::layers);
}

}  // namespace sd
