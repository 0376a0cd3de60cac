// Animation clips: bone tracks taken from glTF models, float curves read from YAML clip assets
// (format: content/assets/clips/README.md), and sampling.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/animation/animation.h"
#include "platform/reflect/yaml.h"

namespace sd {

namespace {

// Root travel below this (metres per play-through) is sway, left on the root bone.
constexpr float kMinRootTravel = 0.01f;

// Finds the last key at or before t, or key 0 if t lies before them all: times 0, 0.5, 1 with t =
// 0.7 give 1. The times must be sorted and not empty, since times[hint] is read straight away. The
// hint is only a starting guess and is updated for the next call.
template <class Keys>
size_t KeyBefore(const Keys& times, float t, size_t& hint) {
  // Playback moves forward a little each frame: try the remembered key and the next first.
  const size_t n = times.size();
  // A hint remembered from a longer track could lie past the end of this one.
  if (hint >= n) hint = 0;
  if (times[hint] <= t && (hint + 1 >= n || t < times[hint + 1])) return hint;
  if (hint + 2 < n && times[hint + 1] <= t && t < times[hint + 2]) return ++hint;
  const auto it = std::upper_bound(times.begin(), times.end(), t);
  // upper_bound finds the first key after t, so the one wanted is just before it.
  hint = it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
  return hint;
}

}  // namespace

// Holds the first and last values outside the keyed range. An empty channel gives 0, 0, 0, 1,
// which is no turn when read as a rotation and zero when read as a position.
Vec4 SampleChannel(const ModelChannel& c, float t, size_t& hint) {
  const size_t n = c.times.size();
  if (n == 0) return {0, 0, 0, 1};
  if (n == 1 || t <= c.times.front()) return c.values.front();
  if (t >= c.times.back()) return c.values.back();
  const size_t i = KeyBefore(c.times, t, hint);
  if (c.step || i + 1 >= n) return c.values[i];
  const float span = c.times[i + 1] - c.times[i];
  // Two keys at the same time have no span, so the earlier one is used rather than dividing by
  // zero.
  const float f = span > 0 ? (t - c.times[i]) / span : 0.f;
  const Vec4 a = c.values[i];
  Vec4 b = c.values[i + 1];
  if (c.path == ModelChannel::Path::Rotation) {
    if (glm::dot(a, b) < 0) b = -b;  // the short way round
    // A straight blend of two unit quaternions comes out shorter than one, so it is scaled back to
    // unit length. If it nearly vanishes there is no direction left to scale, and the earlier key
    // stands in.
    const Vec4 q = a + (b - a) * f;
    const float len = glm::length(q);
    return len > 1e-12f ? q / len : a;
  }
  return a + (b - a) * f;
}

// Follows the same rules as SampleChannel but searches afresh on each call. Keys (0, 1) and (1, 3)
// sampled at 0.5 give 2, or 1 for a stepped curve.
float ClipCurve::Sample(float t) const {
  if (times.empty()) return 0;
  if (t <= times.front()) return values.front();
  if (t >= times.back()) return values.back();
  size_t hint = 0;
  const size_t i = KeyBefore(times, t, hint);
  if (step || i + 1 >= times.size()) return values[i];
  const float span = times[i + 1] - times[i];
  const float f = span > 0 ? (t - times[i]) / span : 0.f;
  return values[i] + (values[i + 1] - values[i]) * f;
}

// Falls back to the bone's position in the model when no track moves it. Start and end are then
// equal, so such a clip gets no root motion. A clip without bone tracks gives zero.
Vec3 AnimationClip::RootPosition(float t) const {
  if (!bones || rootBone < 0) return {0, 0, 0};
  for (const ModelChannel& c : bones->channels)
    if (c.bone == rootBone && c.path == ModelChannel::Path::Translation) {
      size_t hint = 0;
      return Vec3(SampleChannel(c, t, hint));
    }
  return model->bones[size_t(rootBone)].position;
}

// Lists each missing bone once, though a bone may have several channels. An empty result means
// they were all found or the clip has no bone tracks.
std::string AnimationClip::MissingBones(const Model& skeleton) const {
  std::string missing;
  if (!bones) return missing;
  std::vector<int> seen;
  for (const ModelChannel& c : bones->channels) {
    if (std::find(seen.begin(), seen.end(), c.bone) != seen.end()) continue;
    seen.push_back(c.bone);
    if (skeleton.FindBone(BoneName(c)) < 0) missing += (missing.empty() ? "" : ", ") + BoneName(c);
  }
  return missing;
}

// Returns null if the model is null or lacks the clip, after reporting the names it does have so a
// typing mistake is easy to spot.
std::shared_ptr<AnimationClip> AnimationClip::FromModel(const ModelRef& model,
                                                        std::string_view name,
                                                        const std::string& assetPath) {
  const ModelAnimation* a = model ? model->FindAnimation(name) : nullptr;
  if (!a) {
    std::string have;
    if (model)
      for (const ModelAnimation& m : model->animations) have += (have.empty() ? "" : ", ") + m.name;
    Assets::ReportProblem(assetPath, 0, 0,
                          "the model has no clip '" + std::string(name) + "' (it has " +
                              (have.empty() ? "none" : have) + ")");
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  clip->name = a->name;
  clip->assetPath = assetPath;
  clip->model = model;
  // This points into the model, which is why the clip also holds the model reference.
  clip->bones = a;
  // A single-pose animation can have no length; a thirtieth of a second keeps it above zero.
  clip->length = a->length > 0 ? a->length : 1.f / 30;
  // Takes the first bone without a parent and stops there, so further roots are ignored.
  for (size_t i = 0; i < model->bones.size() && clip->rootBone < 0; ++i)
    if (model->bones[i].parent < 0) clip->rootBone = int(i);
  if (clip->rootBone >= 0) {
    clip->rootStart = clip->RootPosition(0);
    clip->rootEnd = clip->RootPosition(clip->length);
    const Vec3 travel = clip->rootEnd - clip->rootStart;
    // Height is left out: ending 0.03 along x and 0.04 along z is a travel of 0.05 and counts,
    // while a pure rise does not. RootPosition reads model, bones and rootBone, so those are set
    // before it is called.
    clip->rootMotion = std::hypot(travel.x, travel.z) >= kMinRootTravel;
  }
  return clip;
}

namespace {

// Carries on after most problems so that one load reports as many as it can, and discards the clip
// at the end if there were any. Only a root that is not a map stops at once.
std::shared_ptr<AnimationClip> ReadYamlClip(const reflect::Value& root,
                                            const std::string& assetPath) {
  bool ok = true;
  auto problem = [&](const reflect::Value& at, const std::string& message) {
    Assets::ReportProblem(assetPath, at, message);
    ok = false;
  };
  if (!root.isMap()) {
    problem(root, "a clip is a map with a list of curves");
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  clip->assetPath = assetPath;
  clip->name = std::filesystem::path(assetPath).stem().string();
  float length = -1;
  for (size_t k = 0; k < root.map.size(); ++k) {
    const auto& [key, v] = root.map[k];
    if (key == "length") {
      if (!reflect::ScalarAs(v, length) || length <= 0) problem(v, "length is seconds (> 0)");
    } else if (key == "curves") {
      if (!v.isList()) {
        problem(v, "curves are a list");
        continue;
      }
      for (const reflect::Value& cv : v.list) {
        if (!cv.isMap()) {
          problem(cv, "a curve is a map with field and keys");
          continue;
        }
        ClipCurve curve;
        bool hasField = false, hasKeys = false;
        for (size_t i = 0; i < cv.map.size(); ++i) {
          const auto& [ck, cval] = cv.map[i];
          if (ck == "path") {
            if (!reflect::ScalarAs(cval, curve.path)) problem(cval, "expected a path of names");
          } else if (ck == "field") {
            std::string text;
            // A value that is not text counts as having no dot. The split is at the first dot, so
            // Transform.localScale.x becomes the component Transform and the field localScale.x.
            const size_t dot = reflect::ScalarAs(cval, text) ? text.find('.') : std::string::npos;
            if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
              problem(cval,
                      "expected Type.field (\"CanvasGroup.alpha\", \"Transform.localScale.x\")");
              continue;
            }
            curve.component = text.substr(0, dot);
            curve.field = text.substr(dot + 1);
            hasField = true;
            if (curve.component == "Transform") {
              static const char* kParts[] = {"localPosition.", "localEulerAngles.", "localScale."};
              bool known = false;
              // The field must be one of the prefixes plus exactly one letter, x, y or z; a bare
              // localScale is refused.
              for (const char* p : kParts)
                if (curve.field.rfind(p, 0) == 0 && curve.field.size() == std::strlen(p) + 1 &&
                    std::string("xyz").find(curve.field.back()) != std::string::npos)
                  known = true;
              if (!known)
                problem(cval,
                        "a Transform curve animates localPosition, localEulerAngles or "
                        "localScale .x, .y or .z");
            }
          } else if (ck == "step") {
            if (!reflect::ScalarAs(cval, curve.step)) problem(cval, "expected true or false");
          } else if (ck == "keys") {
            // Set before the list is checked, so a malformed list is not reported a second time as
            // missing.
            hasKeys = true;
            if (!cval.isList() || cval.list.empty()) {
              problem(cval, "keys are a list of [seconds, value]");
              continue;
            }
            for (const reflect::Value& key2 : cval.list) {
              std::vector<float> tv;
              if (!reflect::ListAs(key2, tv) || tv.size() != 2) {
                problem(key2, "a key is [seconds, value]");
                continue;
              }
              // Sampling relies on sorted times. Equal ones are allowed and make the value jump at
              // that moment.
              if (!curve.times.empty() && tv[0] < curve.times.back()) {
                problem(key2, "key times must not go down");
                continue;
              }
              // Both lists grow together, so a key has the same index in each.
              curve.times.push_back(tv[0]);
              curve.values.push_back(tv[1]);
            }
          } else {
            // The report points at the key rather than its value, so it bypasses problem and has
            // to mark the failure itself.
            ok = false;
            Assets::ReportProblem(assetPath, cv.KeyMark(i).line, cv.KeyMark(i).column,
                                  "unknown curve key '" + ck + "'");
          }
        }
        if (!hasField) problem(cv, "a curve needs a field");
        if (!hasKeys) problem(cv, "a curve needs keys");
        // Without a length of its own, the clip lasts until the latest key of its curves.
        if (!curve.times.empty()) clip->length = std::max(clip->length, curve.times.back());
        clip->curves.push_back(std::move(curve));
      }
    } else {
      const reflect::Mark at = root.KeyMark(k);
      Assets::ReportProblem(assetPath, at.line, at.column, "unknown clip key '" + key + "'");
      ok = false;
    }
  }
  // A length given in the asset wins over the keys, whether longer or shorter: keys up to 2 with
  // length 3 make a clip of 3 s.
  if (length > 0) clip->length = length;
  if (clip->length <= 0) clip->length = 1.f / 30;
  return ok ? clip : nullptr;
}

}  // namespace

// A path with a '#' names a clip inside a model: hero.glb#Walk loads hero.glb and looks up Walk.
// Other paths are read as YAML.
std::shared_ptr<AnimationClip> AnimationClip::LoadAsset(const std::string& assetPath) {
  const size_t hash = assetPath.find('#');
  if (hash != std::string::npos) {
    const std::string file = assetPath.substr(0, hash);
    ModelRef model = Assets::Load<Model>(file);
    if (!model) {
      Assets::ReportProblem(assetPath, 0, 0, "the clip's model '" + file + "' could not be read");
      return nullptr;
    }
    return FromModel(model, std::string_view(assetPath).substr(hash + 1), assetPath);
  }
  // A bare model path does not say which clip is meant, and would otherwise go on to the YAML
  // reader.
  if (assetPath.size() > 4 && assetPath.compare(assetPath.size() - 4, 4, ".glb") == 0) {
    Assets::ReportProblem(assetPath, 0, 0, "name the clip in the model: '" + assetPath + "#Walk'");
    return nullptr;
  }
  reflect::Value root;
  if (!Assets::LoadYaml(assetPath, root)) return nullptr;
  return ReadYamlClip(root, assetPath);
}

// Reads a clip from text in memory. The path is not opened; it labels problems and gives the clip
// its name, so clips/fade.yaml becomes fade.
std::shared_ptr<AnimationClip> AnimationClip::FromYaml(std::string_view yaml,
                                                       const std::string& assetPath) {
  reflect::Value root;
  if (!Assets::ParseYaml(yaml, assetPath, root)) return nullptr;
  return ReadYamlClip(root, assetPath);
}

}  // namespace sd
