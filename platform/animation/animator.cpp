/*
 * Advances state-machine animators and simple clip players once per frame, then runs the IK passes
 * over the finished pose. Game code writes parameters by name. Update moves the current state's
 * time forward, takes at most one new transition whose conditions hold, works out the frame's root
 * motion, poses the model, and then hands the movement to a component handler or applies it
 * itself. State times count play-throughs, not seconds, so 1 is the end of the first pass.
 * Controller, parameters and current state are linked by index, so changing the controller must go
 * through SetController, which resets them together. Components enter a live list when enabled,
 * and OnAnimate walks snapshots of those lists.
 */
#include <algorithm>
#include <cmath>

#include "platform/animation/animation.h"
#include "platform/animation/internal/live.h"

namespace sd {

using PT = AnimatorControllerParameterType;

// ---- Animator ----

void Animator::SetController(AnimatorControllerRef controller) {
  controller_ = std::move(controller);
  warned_.clear();
  bindings_.clear();  // the old controller's clips
  // Comes after the assignment because Reset sizes the parameter values and picks the start state
  // from the new controller.
  Reset();
}

reflect::AssetPath Animator::controllerPath() const {
  return {controller_ ? controller_->assetPath : std::string()};
}

void Animator::SetControllerPath(const reflect::AssetPath& path) {
  SetController(Assets::Load<AnimatorController>(path.path));
}

// Leaves params_ parallel to the controller's parameters, which is what lets states and conditions
// refer to a parameter by index. An index of -1 means no state, and state_ keeps it when there is
// no controller or the controller has no states.
void Animator::Reset() {
  params_.clear();
  state_ = -1;
  time_ = 0;
  next_ = -1;
  nextTime_ = fadeElapsed_ = fadeDuration_ = 0;
  deltaPosition_ = {0, 0, 0};
  deltaRotation_ = math::kIdentity;
  velocity_ = {0, 0, 0};
  if (!controller_) return;
  params_.resize(controller_->parameters.size());
  for (size_t i = 0; i < params_.size(); ++i) {
    const AnimatorControllerParameter& p = controller_->parameters[i];
    params_[i].f = p.defaultFloat;
    params_[i].i = p.defaultInt;
    params_[i].b = p.defaultBool;
  }
  if (!controller_->states.empty()) state_ = controller_->defaultState;
}

// Reports a name once until the controller is replaced, so a lookup repeated each frame does not
// flood the log. The key is the name alone: a second kind of problem with the same name stays
// quiet.
void Animator::Warn(const std::string& what, const std::string& name) const {
  for (const std::string& w : warned_)
    if (w == name) return;
  warned_.push_back(name);
  Log::Warning("Animator on '{}': {} '{}'", gameObject().name(), what, name);
}

// Returns null silently without a controller, and with a warning for an unknown name or a type
// mismatch; setters then do nothing and getters give zero or false. The pointer aims into params_,
// so it must not be kept across a Reset.
const Animator::Param* Animator::Find(const std::string& name,
                                      AnimatorControllerParameterType type) const {
  if (!controller_) return nullptr;
  const int i = controller_->FindParameter(name);
  if (i < 0) {
    Warn("no parameter", name);
    return nullptr;
  }
  if (controller_->parameters[size_t(i)].type != type) {
    Warn("parameter of another type", name);
    return nullptr;
  }
  return &params_[size_t(i)];
}

// The unnamed bool only selects this overload. The cast removes the const that the shared lookup
// added, as this method is itself non-const.
Animator::Param* Animator::Find(const std::string& name, AnimatorControllerParameterType type,
                                bool) {
  return const_cast<Param*>(static_cast<const Animator*>(this)->Find(name, type));
}

// The trigger stays set over any number of frames until Update takes a transition that has it as a
// condition, or until ResetTrigger or Reset clears it.
void Animator::SetTrigger(const std::string& name) {
  if (Param* p = Find(name, PT::Trigger, true)) p->b = true;
}
void Animator::ResetTrigger(const std::string& name) {
  if (Param* p = Find(name, PT::Trigger, true)) p->b = false;
}
void Animator::SetBool(const std::string& name, bool value) {
  if (Param* p = Find(name, PT::Bool, true)) p->b = value;
}
bool Animator::GetBool(const std::string& name) const {
  const Param* p = Find(name, PT::Bool);
  return p && p->b;
}
void Animator::SetInteger(const std::string& name, int value) {
  if (Param* p = Find(name, PT::Int, true)) p->i = value;
}
int Animator::GetInteger(const std::string& name) const {
  const Param* p = Find(name, PT::Int);
  return p ? p->i : 0;
}
void Animator::SetFloat(const std::string& name, float value) {
  if (Param* p = Find(name, PT::Float, true)) {
    p->f = value;
    // Drops the rate left by earlier damped calls, so the next damped call starts from rest.
    p->damp = 0;
  }
}
// Each call moves the value part of the way to the target, with p->damp carrying the rate of
// change between calls, so it has to be called repeatedly to arrive. A dampTime of zero or less
// jumps at once; with a positive one, a deltaTime of zero leaves the value alone.
void Animator::SetFloat(const std::string& name, float value, float dampTime, float deltaTime) {
  Param* p = Find(name, PT::Float, true);
  if (!p) return;
  if (dampTime <= 0) {
    p->f = value;
    p->damp = 0;
  } else if (deltaTime > 0) {
    p->f = math::SmoothDamp(p->f, value, p->damp, dampTime, deltaTime);
  }
}
float Animator::GetFloat(const std::string& name) const {
  const Param* p = Find(name, PT::Float);
  return p ? p->f : 0.f;
}
// Unlike the getters, this neither warns about a missing name nor checks the type.
bool Animator::HasParameter(const std::string& name) const {
  return controller_ && controller_->FindParameter(name) >= 0;
}

void Animator::Play(const std::string& stateName) {
  Play(stateName, -1, 0);
}

// Switches at once and drops any cross-fade, restarting the state even if it is already current.
// The time is in play-throughs, so 0.5 starts halfway through. The layer argument is ignored.
void Animator::Play(const std::string& stateName, int, float normalizedTime) {
  if (!controller_) return;
  const int s = controller_->FindState(stateName);
  if (s < 0) {
    Warn("no state", stateName);
    return;
  }
  state_ = s;
  time_ = normalizedTime;
  next_ = -1;
  fadeElapsed_ = fadeDuration_ = 0;
}

// During a cross-fade this still describes the outgoing state. The time is not wrapped: 2.25 means
// a quarter into the third pass of a loop.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
  AnimatorStateInfo info;
  if (!controller_ || state_ < 0) return info;
  const AnimatorState& s = controller_->states[size_t(state_)];
  info.name = s.name;
  info.normalizedTime = time_;
  info.length = s.length;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int) const {
  AnimatorStateInfo info;
  if (!controller_ || next_ < 0) return info;
  const AnimatorState& s = controller_->states[size_t(next_)];
  info.name = s.name;
  info.normalizedTime = nextTime_;
  info.length = s.length;
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

bool Animator::IsInTransition(int) const {
  return next_ >= 0;
}

std::string_view Animator::currentStateName() const {
  return GetCurrentAnimatorStateInfo().name;
}

// Needs a controller and a valid state index. A negative speedParameter means no scaling;
// otherwise a speed of 1.5 with a parameter at 0.5 gives 0.75.
float Animator::StateSpeed(int state) const {
  const AnimatorState& s = controller_->states[size_t(state)];
  float v = s.speed;
  if (s.speedParameter >= 0) v *= params_[size_t(s.speedParameter)].f;
  return v;
}

// Multiplies the state's rates by each listed float parameter in turn; an empty list leaves them
// unscaled. A velocity of 4 scaled by parameters at 0.5 and 0.5 comes out as 1.
void Animator::StateMotion(int state, Vec3& velocity, float& turn) const {
  const AnimatorState& s = controller_->states[size_t(state)];
  velocity = s.velocity;
  for (int p : s.velocityScale) velocity *= params_[size_t(p)].f;
  turn = s.turnSpeed;
  for (int p : s.turnScale) turn *= params_[size_t(p)].f;
}

namespace {

// How many of the points e, e+1, e+2, ... lie at or below x.
float Passed(float x, float e) {
  // For e = 0.25, x = 1.3 gives 2 (the points 0.25 and 1.25), while x = 0.2 gives 0.
  return x < e ? 0.f : std::floor(x - e) + 1.f;
}

// The share of a frame during which a state's clip was running: a clip that does not loop
// stops moving the character once it has played through.
float RunningShare(const AnimatorState& s, float prev, float cur) {
  if (s.loop || cur <= 1) return 1;
  if (prev >= 1 || cur <= prev) return 0;
  // The end falls inside this frame: going from 0.8 to 1.2, the clip ran for 0.2 of 0.4, a share
  // of 0.5.
  return (1 - prev) / (cur - prev);
}

}  // namespace

// Every condition must hold, and an empty list passes. The exit time, if there is one, is tested
// after them.
bool Animator::Holds(const AnimatorTransition& t, float prevTime, float time) const {
  for (const AnimatorCondition& c : t.conditions) {
    const Param& p = params_[size_t(c.parameter)];
    const bool isInt = controller_->parameters[size_t(c.parameter)].type == PT::Int;
    // Greater and Less compare integers as floats. Equals and NotEqual read the integer value,
    // with the threshold's fraction cut off.
    const float v = isInt ? float(p.i) : p.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorCondition::Mode::If:
        ok = p.b;
        break;
      case AnimatorCondition::Mode::IfNot:
        ok = !p.b;
        break;
      case AnimatorCondition::Mode::Greater:
        ok = v > c.threshold;
        break;
      case AnimatorCondition::Mode::Less:
        ok = v < c.threshold;
        break;
      case AnimatorCondition::Mode::Equals:
        ok = p.i == int(c.threshold);
        break;
      case AnimatorCondition::Mode::NotEqual:
        ok = p.i != int(c.threshold);
        break;
    }
    if (!ok) return false;
  }
  if (!t.hasExitTime) return true;
  // A negative from means the transition is not tied to one state, so the current state's looping
  // decides how the exit time is read.
  const AnimatorState& from = controller_->states[size_t(t.from < 0 ? state_ : t.from)];
  // In a loop the exit point comes round on each pass, and the test holds only in the frame that
  // crosses it. With exitTime 0.9, going from 0.7 to 0.95 passes (1 > 0), going from 0.95 to 1.2
  // does not (1 > 1), and the next chance is at 1.9. In the other cases the test stays true once
  // the time is reached.
  if (from.loop && t.exitTime < 1) return Passed(time, t.exitTime) > Passed(prevTime, t.exitTime);
  return time >= t.exitTime;
}

void Animator::Update(float dt) {
  deltaPosition_ = {0, 0, 0};
  deltaRotation_ = math::kIdentity;
  velocity_ = {0, 0, 0};
  if (!controller_ || state_ < 0) {
    if (override_) Pose();
    return;
  }
  const AnimatorController& c = *controller_;
  // The animator's speed scales cross-fades as well as clips, since fadeElapsed_ also adds up sdt.
  const float sdt = dt * speed;

  // Turns seconds into play-throughs: 0.5 s at speed 1 in a state 2 s long adds 0.25. The old time
  // is returned because exit times and root motion need both ends of the frame.
  auto advance = [&](int s, float& t) {
    const float before = t;
    t += sdt * StateSpeed(s) / c.states[size_t(s)].length;
    return before;
  };
  float prev = advance(state_, time_);
  float share = RunningShare(c.states[size_t(state_)], prev, time_);
  float nextPrev = 0;
  if (next_ >= 0) {
    nextPrev = advance(next_, nextTime_);
    fadeElapsed_ += sdt;
    // The incoming state takes over before transitions are tested, so it can start another one in
    // this same frame. Its own previous time and share come along; otherwise the frame's motion
    // would be measured from the outgoing state's time.
    if (fadeElapsed_ >= fadeDuration_) {
      state_ = next_;
      time_ = nextTime_;
      prev = nextPrev;
      share = RunningShare(c.states[size_t(state_)], prev, time_);
      next_ = -1;
    }
  }

  // No transition is looked at while a fade is running. The first one that holds wins, so the
  // order of TransitionsFrom is the priority.
  if (next_ < 0) {
    for (int ti : c.TransitionsFrom(state_)) {
      const AnimatorTransition& t = c.transitions[size_t(ti)];
      if (!Holds(t, prev, time_)) continue;
      // Triggers are used up only when the transition is taken; one that fails on another
      // condition leaves them set for later frames.
      for (const AnimatorCondition& cond : t.conditions)
        if (c.parameters[size_t(cond.parameter)].type == PT::Trigger)
          params_[size_t(cond.parameter)].b = false;
      // A switch without duration skips the fade fields, which keeps a zero fadeDuration_ out of
      // the division below. Setting both times to 0 means the new clip's root has travelled
      // nothing yet.
      if (t.duration <= 0) {
        state_ = t.to;
        time_ = prev = 0;
      } else {
        next_ = t.to;
        nextTime_ = nextPrev = 0;
        fadeElapsed_ = 0;
        fadeDuration_ = t.duration;
      }
      break;
    }
  }

  // Root motion of the frame: the current state's, blended toward the next one's over a
  // cross-fade.
  Vec3 d;
  float turn;
  StateDelta(state_, prev, time_, sdt, share, d, turn);
  if (next_ >= 0) {
    // With 0.05 s of a 0.2 s fade gone, w is 0.25: three quarters of the motion still comes from
    // the current state.
    const float w = math::Clamp01(fadeElapsed_ / fadeDuration_);
    Vec3 d2;
    float turn2;
    StateDelta(next_, nextPrev, nextTime_, sdt, 1, d2, turn2);
    d = d * (1 - w) + d2 * w;
    turn = turn * (1 - w) + turn2 * w;
  }
  Transform& tr = transform();
  // The travel is local to the character, so it is turned into world space with the rotation from
  // before this frame's turn.
  deltaPosition_ = tr.rotation() * d;
  deltaRotation_ = math::AngleAxis(turn, math::kUp);
  // With a dt of zero the velocity stays at the zero set on entry instead of dividing by it.
  if (dt > 0) velocity_ = deltaPosition_ / dt;

  Pose();

  SceneObject& o = gameObject();
  // One active component that takes OnAnimatorMove is enough to replace the built-in motion,
  // whatever applyRootMotion says. The deltas are already filled in when the message goes out.
  bool handled = false;
  for (size_t i = 0; i < o.componentCount() && !handled; ++i) {
    const Component& comp = o.component(i);
    handled = comp.isActiveAndEnabled() && comp.type().Has(Message::OnAnimatorMove);
  }
  if (handled)
    o.SendMessage(Message::OnAnimatorMove);
  else if (applyRootMotion)
    ApplyBuiltinRootMotion();
}

// The local travel and turn (degrees) of a state over a frame: the clip's root bone when its
// clip travels and the state sets no velocity of its own, else the state's velocity.
void Animator::StateDelta(int state, float prevTime, float time, float sdt, float share,
                          Vec3& delta, float& turn) const {
  const AnimatorState& s = controller_->states[size_t(state)];
  Vec3 v;
  StateMotion(state, v, turn);
  // Rate to amount: 90 degrees per second over 0.1 s with a share of 0.5 turns 4.5 degrees. This
  // also applies when the travel below comes from the clip.
  turn *= share * sdt;
  const AnimationClip* clip = s.clip.get();
  if (clip && clip->rootMotion && s.velocity == Vec3{0, 0, 0}) {
    // Gives the ground offset from the clip's start after n play-throughs. A loop adds its whole
    // span for each finished pass, so with a span of 2, n = 2.25 gives 4 plus the offset at a
    // quarter. Without that, wrapping from 0.9 to 1.1 would pull the character back. A clip that
    // does not loop is clamped at its end, so share is not needed here.
    auto travel = [&](float n) {
      const Vec3 span = clip->rootEnd - clip->rootStart;
      Vec3 at;
      if (s.loop) {
        const float loops = std::floor(n);
        at = span * loops + (clip->RootPosition((n - loops) * clip->length) - clip->rootStart);
      } else {
        at = clip->RootPosition(math::Clamp01(n) * clip->length) - clip->rootStart;
      }
      return Vec3{at.x, 0, at.z};
    };
    // Clip travel is in the model's own units and follows the object's scale; a state's set
    // velocity does not.
    const Vec3 scale = transform().lossyScale();
    delta = (travel(time) - travel(prevTime)) * scale;
    return;
  }
  delta = v * (share * sdt);
}

void Animator::ApplyBuiltinRootMotion() {
  Transform& tr = transform();
  if (deltaPosition_ == Vec3{0, 0, 0} && deltaRotation_ == math::kIdentity) return;
  tr.SetPositionAndRotation(tr.position() + deltaPosition_, deltaRotation_ * tr.rotation());
}

void Animator::OnEnable() {
  detail::Live<Animator>::Add(this);
  // The first enable skips the reset, so parameters and states set before it survive. Later ones
  // start over unless keepAnimatorStateOnDisable is set.
  if (wasEnabled_ && !keepAnimatorStateOnDisable) Reset();
  wasEnabled_ = true;
}
void Animator::OnDisable() {
  detail::Live<Animator>::Remove(this);
}
// Keeps the live list from pointing at a destroyed object if it was not disabled first.
Animator::~Animator() {
  detail::Live<Animator>::Remove(this);
}

// ---- Animation ----

bool Animation::Play() {
  return Play(clip);
}

// Restarts the clip even if it is already playing. With duplicate names the first wins, and an
// unknown name leaves the current clip running.
bool Animation::Play(const std::string& clipName) {
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == clipName) {
      playing_ = int(i);
      time_ = 0;
      return true;
    }
  Log::Warning("Animation on '{}': no clip '{}'", gameObject().name(), clipName);
  return false;
}

void Animation::Stop() {
  playing_ = -1;
  time_ = 0;
}

bool Animation::IsPlaying(const std::string& clipName) const {
  return playing_ >= 0 && clips[size_t(playing_)].name == clipName;
}

void Animation::Awake() {}

void Animation::OnEnable() {
  detail::Live<Animation>::Add(this);
  // A clip started by hand before enabling is not restarted.
  if (playAutomatically && !clip.empty() && !isPlaying()) Play();
}
void Animation::OnDisable() {
  detail::Live<Animation>::Remove(this);
  Stop();
}
Animation::~Animation() {
  detail::Live<Animation>::Remove(this);
}

void Animation::Update(float dt) {
  if (playing_ < 0 || size_t(playing_) >= clips.size()) return;
  const AnimationClipInfo& c = clips[size_t(playing_)];
  float run = dt;
  time_ += dt;
  const bool ended = !c.loop && time_ >= c.length;
  // The last frame counts only up to the clip's end: with length 1, going from 0.95 by 0.1 reaches
  // 1.05 and runs 0.05. The total spin therefore does not depend on the frame rate.
  if (ended) run = std::max(0.f, dt - (time_ - c.length));
  if (c.spin != Vec3{0, 0, 0} && run > 0) transform().Rotate(c.spin * run);
  if (ended) Stop();
}

// ---- IK ----

IKEffector& FullBodyBipedIK::GetEffector(FullBodyBipedEffector e) {
  switch (e) {
    case FullBodyBipedEffector::LeftHand:
      return solver.leftHandEffector;
    case FullBodyBipedEffector::RightHand:
      return solver.rightHandEffector;
    case FullBodyBipedEffector::LeftFoot:
      return solver.leftFootEffector;
    case FullBodyBipedEffector::RightFoot:
      break;
  }
  return solver.rightFootEffector;
}

// ---- the frame ----

void AnimationSystem::OnAnimate(float dt) {
  // Animators on unscaled time use this in place of dt; the Animation players below take dt
  // regardless.
  const float unscaled = Time::unscaledDeltaTime();
  // Handlers may switch animators on and off while the pass runs: walk a snapshot and skip
  // the ones that stopped (objects are freed only at the end of the frame).
  for (Animator* a : detail::Live<Animator>::Snapshot())
    if (a->isActiveAndEnabled())
      a->Update(a->updateMode == AnimatorUpdateMode::UnscaledTime ? unscaled : dt);
  for (Animation* a : detail::Live<Animation>::Snapshot())
    if (a->isActiveAndEnabled()) a->Update(dt);
  // IK works on the finished pose: grounded feet first, then every effector.
  for (GrounderFBBIK* g : detail::Live<GrounderFBBIK>::Snapshot())
    if (g->isActiveAndEnabled()) g->Ground();
  for (FullBodyBipedIK* ik : detail::Live<FullBodyBipedIK>::Snapshot())
    if (ik->isActiveAndEnabled()) ik->LateSolve();
}

}  // namespace sd
