// Posing: an animator's clips sampled onto its bones and fields each frame (blended over
// cross-fades), and IK on the posed skeleton.

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/animation/animation.h"
#include "platform/animation/internal/live.h"

namespace sd {

namespace detail {
// The registry of the running program, for curves over registered fields (set when the
// animation types are registered into it).
const reflect::Registry*& CurveRegistry() {
  // Returned by reference so SetCurveRegistry can assign it. While it is null, Bind gives curves
  // over component fields no target, and Sample passes over them.
  static const reflect::Registry* registry = nullptr;
  return registry;
}
}  // namespace detail

// Keeps the pointer, not a copy, so the registry must outlive the animators that sample field
// curves.
void SetCurveRegistry(const reflect::Registry* registry) {
  detail::CurveRegistry() = registry;
}

namespace {

// Curve values reach registered fields through their readers, which only need a context for
// references and assets that a float never has.
class FloatContext final : public reflect::Context {
 public:
  explicit FloatContext(const reflect::Registry& r) : Context(r, false) {}
  Target ResolvePath(std::string_view, reflect::Mark) override { return {}; }
  bool AssetExists(std::string_view) const override { return false; }
  bool TemplateExists(std::string_view) const override { return false; }
  void Report(reflect::Mark, const std::string&) override {}
};

// Blends two rotations along the shorter way. q and -q are the same rotation, so b is flipped when
// the dot product is negative. A straight mix shortens the quaternion (halfway to a 90 degree turn
// its length is about 0.92), hence the normalize.
Quat Nlerp(Quat a, Quat b, float w) {
  if (glm::dot(a, b) < 0) b = -b;
  return glm::normalize(Quat(a.w + (b.w - a.w) * w, a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w,
                             a.z + (b.z - a.z) * w));
}

}  // namespace

// Turns normalised time into seconds within the clip; the clip's own length goes before the
// state's. With a length of 2, time 2.25 gives 0.5 when looping and 2 when not. The floor also
// wraps negative times: -0.25 becomes 0.75 of the length. The controller must be set and state a
// valid index.
float Animator::ClipTime(int state, float normalized) const {
  const AnimatorState& s = controller_->states[size_t(state)];
  const float len = s.clip ? s.clip->length : s.length;
  if (s.loop) return (normalized - std::floor(normalized)) * len;
  return math::Clamp01(normalized) * len;
}

// Finds what a clip's channels and curves drive below this animator, once per clip. Targets that
// are not found are remembered as empty, so their warnings appear at binding and not each frame.
// The bindings are held by pointer, so a returned reference survives growth of the vector.
Animator::Binding& Animator::Bind(const AnimationClipRef& ref) {
  const AnimationClip& clip = *ref;
  for (auto& b : bindings_)
    if (b->clip == &clip) return *b;
  auto b = std::make_unique<Binding>();
  b->clip = &clip;
  b->keep = ref;  // so no other clip can take its address while the binding lives
  // Bones by name, nearest first, so a prop's own child named like a bone does not win.
  std::vector<std::pair<const std::string*, Transform*>> names;
  if (clip.bones) {
    std::deque<Transform*> open{&transform()};
    while (!open.empty()) {
      Transform* t = open.front();
      open.pop_front();
      names.emplace_back(&t->gameObject().name(), t);
      for (size_t i = 0; i < t->childCount(); ++i) open.push_back(&t->GetChild(i));
    }
  }
  // One slot per bone, shared by the clips that move it; this is what lets a cross-fade blend two
  // clips into one value. The bone's local pose at this moment becomes its rest pose. Indexes are
  // returned because slots_ may move as it grows.
  auto slotOf = [&](Transform* t) {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].bone.get() == t) return int(i);
    Slot s;
    s.bone = t;
    s.position = s.rest = t->localPosition();
    s.rotation = t->localRotation();
    s.scale = t->localScale();
    s.restRotation = s.rotation;
    s.restScale = s.scale;
    slots_.push_back(s);
    return int(slots_.size() - 1);
  };
  if (clip.bones) {
    for (const ModelChannel& c : clip.bones->channels) {
      const std::string& name = clip.BoneName(c);
      Transform* found = nullptr;
      for (auto& [n, t] : names)
        if (*n == name && t != &transform()) {
          found = t;
          break;
        }
      if (!found) Warn("clip '" + clip.assetPath + "' animates a bone it has no object for:", name);
      // One entry per channel, found or not, so that Sample can use the channel's index for slots
      // and hints alike. -1 marks a channel to skip.
      b->slots.push_back(found ? slotOf(found) : -1);
      b->hints.push_back(0);
    }
  }
  for (const ClipCurve& c : clip.curves) {
    CurveTarget target;
    // An empty path means the animator's own object.
    Transform* at = c.path.empty() ? &transform() : transform().Find(c.path);
    if (!at) {
      Warn("clip '" + clip.assetPath + "' names no object at", c.path);
    } else if (c.component == "Transform") {
      target.transform = at;
      // "localPosition.y" gives part 0 and axis 1, the axis coming from the last letter. A field
      // that is neither position nor Euler angles is taken as scale.
      target.transformPart = c.field.rfind("localPosition", 0) == 0      ? 0
                             : c.field.rfind("localEulerAngles", 0) == 0 ? 1
                                                                         : 2;
      target.axis = int(std::string_view("xyz").find(c.field.back()));
    } else if (const reflect::Registry* r = detail::CurveRegistry()) {
      const reflect::TypeInfo* type = r->FindType(c.component);
      const reflect::FieldInfo* field = type ? type->FindField(c.field) : nullptr;
      // Sample writes field curves as single floats, so fields of other types are refused here.
      if (!field || field->typeName != "float") {
        Warn("clip '" + clip.assetPath + "' animates no float field", c.component + "." + c.field);
      } else {
        // Takes the first component on the object that the registered type can cast, and stops
        // there.
        for (size_t i = 0; i < at->gameObject().componentCount() && !target.component; ++i) {
          Component& comp = at->gameObject().component(i);
          if (type->cast && type->cast(comp)) target.component = &comp;
        }
        target.field = field;
        target.type = type;
        if (!target.component)
          Warn("clip '" + clip.assetPath + "' finds no " + c.component + " on",
               at->gameObject().name());
      }
    }
    // Added even when nothing was found, to keep b->curves in step with clip.curves.
    b->curves.push_back(target);
  }
  bindings_.push_back(std::move(b));
  return *bindings_.back();
}

// Applies one clip at one time, in seconds, over what earlier calls this frame have left. Bone
// channels gather in slots_, which Pose writes out at the end, while curves go straight to their
// transforms and fields. The order of calls therefore decides which clip lies on top.
void Animator::Sample(const AnimationClipRef& ref, float seconds, float weight) {
  Binding& b = Bind(ref);
  const AnimationClip& clip = *ref;
  if (clip.bones) {
    const auto& channels = clip.bones->channels;
    for (size_t i = 0; i < channels.size(); ++i) {
      const int si = b.slots[i];
      if (si < 0) continue;
      Slot& s = slots_[size_t(si)];
      const ModelChannel& c = channels[i];
      Vec4 v = SampleChannel(c, seconds, b.hints[i]);
      switch (c.path) {
        case ModelChannel::Path::Translation: {
          Vec3 p(v);
          // A travelling root moves the character (root motion), not the root bone.
          if (clip.rootMotion && c.bone == clip.rootBone) {
            // Height is left as sampled, so the root bone still rises and falls with the clip.
            p.x = clip.rootStart.x;
            p.z = clip.rootStart.z;
          }
          // The bits of written are 1 for position, 2 for rotation and 4 for scale. The first clip
          // of the frame blends from the rest pose, later ones from the result so far: after a
          // full-weight clip gives 2, a clip with value 4 at weight 0.25 gives 2.5.
          const Vec3 base = s.written & 1 ? s.position : s.rest;
          s.position = base + (p - base) * weight;
          s.written |= 1;
          break;
        }
        case ModelChannel::Path::Rotation: {
          // The sampled vector holds x, y, z, w, but the quaternion's constructor takes w first.
          const Quat q(v.w, v.x, v.y, v.z);
          const Quat base = s.written & 2 ? s.rotation : s.restRotation;
          s.rotation = weight >= 1 ? q : Nlerp(base, q, weight);
          s.written |= 2;
          break;
        }
        case ModelChannel::Path::Scale: {
          const Vec3 base = s.written & 4 ? s.scale : s.restScale;
          s.scale = base + (Vec3(v) - base) * weight;
          s.written |= 4;
          break;
        }
      }
    }
  }
  for (size_t i = 0; i < clip.curves.size(); ++i) {
    CurveTarget& t = b.curves[i];
    const float v = clip.curves[i].Sample(seconds);
    if (t.transform) {
      Transform& tr = *t.transform;
      // Reads the whole vector, moves one axis towards the curve and writes it back, so the axes
      // without a curve keep their values.
      if (t.transformPart == 0) {
        Vec3 p = tr.localPosition();
        p[t.axis] += (v - p[t.axis]) * weight;
        tr.SetLocalPosition(p);
      } else if (t.transformPart == 1) {
        Vec3 e = tr.localEulerAngles();
        e[t.axis] += (v - e[t.axis]) * weight;
        tr.SetLocalEulerAngles(e);
      } else {
        Vec3 sc = tr.localScale();
        sc[t.axis] += (v - sc[t.axis]) * weight;
        tr.SetLocalScale(sc);
      }
    } else if (t.component && t.field) {
      // Blending needs the field's current value only when the weight is partial.
      float value = v;
      // The field is reached only through its registered print and read functions, so its current
      // value comes back as text and is parsed. With 2 in the field, a curve value of 6 and weight
      // 0.5, 4 is written.
      if (weight < 1) {
        const auto* field = static_cast<const reflect::FieldInfo*>(t.field);
        const std::string now = field->print(t.type->cast(*t.component), *detail::CurveRegistry());
        const float current = std::strtof(now.c_str(), nullptr);
        value = current + (v - current) * weight;
      }
      t.value = value;
      const auto* field = static_cast<const reflect::FieldInfo*>(t.field);
      FloatContext context(*detail::CurveRegistry());
      field->read(t.type->cast(*t.component), reflect::Value::Scalar(reflect::FormatFloat(value)),
                  context);
    }
  }
}

// Layers the current state's clip, the clip being faded to and the override, in that order, then
// writes the bones. An override works even without a controller.
void Animator::Pose() {
  // Gives a and b something empty to refer to, so the clip references need not be copied each
  // frame.
  static const AnimationClipRef kNone;
  const AnimationClipRef& a =
      controller_ && state_ >= 0 ? controller_->states[size_t(state_)].clip : kNone;
  const AnimationClipRef& b =
      controller_ && next_ >= 0 ? controller_->states[size_t(next_)].clip : kNone;
  // With nothing to sample the bones are left as they are.
  if (!a && !b && !override_) return;
  // A skeleton built (or rebuilt) since the last bind: find the bones again.
  const uint64_t generation = SkinnedMeshRenderer::skeletonGeneration();
  if (generation != bonesGeneration_) {
    // Both go together, because bindings hold indexes into slots_. The rest pose is then taken
    // again from the new bones.
    bindings_.clear();
    slots_.clear();
    bonesGeneration_ = generation;
  }
  // Without this reset the first clip at partial weight would blend from last frame's result
  // instead of the rest pose.
  for (Slot& s : slots_) s.written = 0;
  if (a) Sample(a, ClipTime(state_, time_), 1);
  if (b) {
    // 0.1 seconds into a 0.4 second fade gives 0.25. The tiny minimum avoids dividing by zero, so
    // a fade of length 0 is complete as soon as any time has passed.
    const float w = math::Clamp01(fadeElapsed_ / std::max(fadeDuration_, 1e-6f));
    // If the state being left has no clip, the next one is applied in full rather than mixed with
    // the rest pose.
    Sample(b, ClipTime(next_, nextTime_), a ? w : 1);
  }
  if (override_ && overrideWeight_ > 0) Sample(override_, overrideTime_, overrideWeight_);
  for (Slot& s : slots_) {
    // A bone may have been destroyed since binding, and parts no clip wrote this frame are not
    // touched.
    Transform* t = s.bone.get();
    if (!t || !s.written) continue;
    if (s.written & 1) t->SetLocalPosition(s.position);
    if (s.written & 2) t->SetLocalRotation(s.rotation);
    if (s.written & 4) t->SetLocalScale(s.scale);
  }
}

// The time is in seconds of the clip and is sampled as given, without the wrapping or clamping
// ClipTime does for states.
void Animator::SetClipOverride(AnimationClipRef clip, float time, float weight) {
  override_ = std::move(clip);
  overrideTime_ = time;
  overrideWeight_ = math::Clamp01(weight);
}

void Animator::StopClipOverride() {
  override_ = nullptr;
  overrideWeight_ = 0;
}

std::vector<std::pair<std::string, std::string>> Animator::ParameterValues() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!controller_) return out;
  for (size_t i = 0; i < controller_->parameters.size(); ++i) {
    const AnimatorControllerParameter& p = controller_->parameters[i];
    // params_ runs parallel to the controller's parameters, so the same index serves both.
    const Param& v = params_[i];
    std::string text;
    switch (p.type) {
      case AnimatorControllerParameterType::Float:
        text = reflect::FormatFloat(v.f);
        break;
      case AnimatorControllerParameterType::Int:
        text = std::to_string(v.i);
        break;
      // Bools and triggers share the same flag, so a trigger shows as true while it is set.
      default:
        text = v.b ? "true" : "false";
        break;
    }
    out.emplace_back(p.name, std::move(text));
  }
  return out;
}

// ---- IK ----

namespace {

// Indexed by FullBodyBipedEffector in EndBone, so the rows must keep the order of that enum. Each
// row holds two accepted spellings.
constexpr const char* kEndNames[4][2] = {{"Hand.L", "LeftHand"},
                                         {"Hand.R", "RightHand"},
                                         {"Foot.L", "LeftFoot"},
                                         {"Foot.R", "RightFoot"}};

// Searches level by level, so the match nearest the root wins. The root itself does not count;
// null means neither name was found.
Transform* FindBelow(Transform& root, const char* a, const char* b) {
  std::deque<Transform*> open{&root};
  while (!open.empty()) {
    Transform* t = open.front();
    open.pop_front();
    const std::string& n = t->gameObject().name();
    if (t != &root && (n == a || n == b)) return t;
    for (size_t i = 0; i < t->childCount(); ++i) open.push_back(&t->GetChild(i));
  }
  return nullptr;
}

// Rounding can push a cosine slightly past 1, for which acos would return NaN and spoil the
// rotations built from it.
float SafeAcos(float x) {
  return std::acos(std::clamp(x, -1.f, 1.f));
}

// The shortest rotation that turns one direction into the other; lengths do not matter. Vectors
// too short to have a direction, or already aligned, give identity. Opposite vectors have no cross
// product to turn about, so an axis at right angles to from is made with x, or with y if from lies
// along x.
Quat FromTo(Vec3 from, Vec3 to) {
  const float lf = glm::length(from), lt = glm::length(to);
  if (lf < 1e-6f || lt < 1e-6f) return math::kIdentity;
  from /= lf;
  to /= lt;
  const float d = glm::dot(from, to);
  if (d > 0.999999f) return math::kIdentity;
  Vec3 axis = glm::cross(from, to);
  if (glm::length(axis) < 1e-6f) {
    axis = glm::cross(from, Vec3{1, 0, 0});
    if (glm::length(axis) < 1e-6f) axis = glm::cross(from, Vec3{0, 1, 0});
  }
  return glm::angleAxis(SafeAcos(d), glm::normalize(axis));
}

// One function shared by all grounders, null until SetRaycaster is called; Ground does nothing
// while it is null.
GrounderFBBIK::Raycaster& GroundCast() {
  static GrounderFBBIK::Raycaster cast = nullptr;
  return cast;
}

}  // namespace

// Bends a two-bone limb so that its end reaches the goal. The bones are the end's parent and
// grandparent. The law of cosines gives the two joint angles for the wanted reach, then the whole
// limb swings towards the goal. Returns false, with nothing moved, when the chain is too short,
// the weight is not positive or the bones have no usable length or bend axis.
bool FullBodyBipedIK::SolveLimb(Transform& end, Vec3 goal, float weight) {
  Transform* mid = end.parent();
  Transform* upper = mid ? mid->parent() : nullptr;
  if (!upper || weight <= 0) return false;
  const Vec3 a = upper->position(), b = mid->position(), c = end.position();
  // The weight moves the goal, not the angles: at 0.5 the limb aims for the point halfway between
  // where its end is and the goal.
  const Vec3 t = c + (goal - c) * std::min(weight, 1.f);
  const float lab = glm::length(b - a), lcb = glm::length(c - b);
  if (lab < 1e-5f || lcb < 1e-5f) return false;
  // A goal out of reach is pulled in to just under full stretch: two bones of 0.4 aiming 1 away
  // get 0.79992. The lower bound keeps the division below away from zero.
  const float lat = std::clamp(glm::length(t - a), 1e-4f, (lab + lcb) * 0.9999f);
  const float acab0 = SafeAcos(glm::dot(glm::normalize(c - a), glm::normalize(b - a)));
  const float babc0 = SafeAcos(glm::dot(glm::normalize(a - b), glm::normalize(c - b)));
  // For bones of 3 and 4 and a reach of 5, the angle at the root comes to about 53 degrees and the
  // one at the middle joint to 90.
  const float acab1 = SafeAcos((lcb * lcb - lab * lab - lat * lat) / (-2 * lab * lat));
  const float babc1 = SafeAcos((lat * lat - lab * lab - lcb * lcb) / (-2 * lab * lcb));
  // The normal of the plane the limb already bends in, so a knee or elbow keeps its side. A
  // straight limb has no such plane, so the upper bone's forward direction stands in.
  Vec3 axis0 = glm::cross(c - a, b - a);
  if (glm::length(axis0) < 1e-6f) axis0 = glm::cross(c - a, upper->rotation() * math::kForward);
  if (glm::length(axis0) < 1e-6f) return false;
  axis0 = glm::normalize(axis0);
  const Quat r0 = glm::angleAxis(acab1 - acab0, axis0);
  const Quat r1 = glm::angleAxis(babc1 - babc0, axis0);
  // All three are read before anything turns, because turning the upper bone carries the others
  // with it. For the same reason the middle bone gets r0 as well as r1.
  const Quat upperRot = upper->rotation(), midRot = mid->rotation(), endRot = end.rotation();
  upper->SetRotation(glm::normalize(r0 * upperRot));
  mid->SetRotation(glm::normalize(r0 * r1 * midRot));
  // Then the bent limb swings round so its end lies on the line to the goal.
  const Quat r2 = FromTo(end.position() - a, t - a);
  const Quat upperNow = upper->rotation(), midNow = mid->rotation();
  upper->SetRotation(glm::normalize(r2 * upperNow));
  mid->SetRotation(glm::normalize(r2 * midNow));
  end.SetRotation(endRot);  // the hand or foot keeps its own orientation
  return true;
}

// Searches once and keeps the result; an empty reference, from a failed search or a lost bone,
// leads to a new search on the next call.
Transform* FullBodyBipedIK::EndBone(FullBodyBipedEffector e) {
  Ref<Transform>& slot = ends_[int(e)];
  if (!slot) slot = FindBelow(transform(), kEndNames[int(e)][0], kEndNames[int(e)][1]);
  return slot.get();
}

void FullBodyBipedIK::LateSolve() {
  const float master = math::Clamp01(solver.IKPositionWeight);
  if (master <= 0) return;
  for (int e = 0; e < 4; ++e) {
    IKEffector& eff = GetEffector(FullBodyBipedEffector(e));
    Transform* target = eff.target.get();
    if (!target || (eff.positionWeight <= 0 && eff.rotationWeight <= 0)) continue;
    Transform* end = EndBone(FullBodyBipedEffector(e));
    if (!end) continue;
    if (eff.positionWeight > 0)
      SolveLimb(*end, target->position(), math::Clamp01(eff.positionWeight) * master);
    // Comes after the position step, because SolveLimb puts the end bone's old rotation back.
    if (eff.rotationWeight > 0)
      end->SetRotation(
          Nlerp(end->rotation(), target->rotation(), math::Clamp01(eff.rotationWeight) * master));
  }
}

void FullBodyBipedIK::OnEnable() {
  detail::Live<FullBodyBipedIK>::Add(this);
}
void FullBodyBipedIK::OnDisable() {
  detail::Live<FullBodyBipedIK>::Remove(this);
}
FullBodyBipedIK::~FullBodyBipedIK() {
  detail::Live<FullBodyBipedIK>::Remove(this);
}

void GrounderFBBIK::SetRaycaster(Raycaster cast) {
  GroundCast() = cast;
}

// Shifts each foot by the height of the ground below it relative to the root. It changes the
// current pose through SolveLimb, so the clips must have been applied first. Without an assigned
// solver it uses the one on its own object.
void GrounderFBBIK::Ground() {
  FullBodyBipedIK* solver = ik.get();
  if (!solver) solver = gameObject().FindComponent<FullBodyBipedIK>();
  const float w = math::Clamp01(weight);
  if (!solver || w <= 0 || !GroundCast()) return;
  // The ground the character stands on is its root's height; a foot over higher or lower
  // ground moves by the difference.
  const float standY = solver->transform().position().y;
  for (FullBodyBipedEffector e :
       {FullBodyBipedEffector::LeftFoot, FullBodyBipedEffector::RightFoot}) {
    Transform* foot = solver->EndBone(e);
    if (!foot) continue;
    const Vec3 p = foot->position();
    Vec3 hit;
    // The ray runs from maxStep + footHeight above the standing height to maxStep below it. With
    // 0.4 and 0.1 it starts 0.5 above, is 0.9 long and ends 0.4 below.
    const Vec3 origin{p.x, standY + maxStep + footHeight, p.z};
    if (!GroundCast()(origin, {0, -1, 0}, 2 * maxStep + footHeight, layers, hit)) continue;
    const float offset = std::clamp(hit.y - standY, -maxStep, maxStep);
    // On level ground the foot keeps its animated pose exactly.
    if (std::fabs(offset) < 1e-4f) continue;
    // The offset is added to the animated position, so a foot lifted in mid-stride stays lifted.
    FullBodyBipedIK::SolveLimb(*foot, p + Vec3{0, offset, 0}, w);
  }
}

void GrounderFBBIK::OnEnable() {
  detail::Live<GrounderFBBIK>::Add(this);
}
void GrounderFBBIK::OnDisable() {
  detail::Live<GrounderFBBIK>::Remove(this);
}
GrounderFBBIK::~GrounderFBBIK() {
  detail::Live<GrounderFBBIK>::Remove(this);
}

}  // namespace sd
