/*
 * Holds the behaviour behind the render data: loading materials, mapping between screen and world,
 * building skeletons and counting emitted particles. Cameras, lights, render settings and particle
 * systems each have a process-wide list that OnEnable adds to and OnDisable and the destructor
 * remove from; the static lookups and the per-frame step read these lists. Mesh renderers look
 * their mesh up by name on each call, and skinned ones build bone objects from it in Awake or on
 * request, then raise a shared generation counter. The lists and the counter have no locks.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/reflect/yaml.h"

namespace sd {

namespace {

// An object enabled twice must be listed once, or a particle system would emit at double rate.
// Items stay in the order they were added, which Camera::main and RenderSettings::Current depend
// on.
template <class T>
void AddLive(std::vector<T*>& list, T* item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
// Removing an item that is not listed does nothing, so a destructor can call this after OnDisable
// already has.
template <class T>
void RemoveLive(std::vector<T*>& list, T* item) {
  std::erase(list, item);
}

// The list is a static inside a function, so it exists by its first use whatever the order of
// static initialisation. It holds plain pointers and owns nothing.
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> list;
  return list;
}
std::vector<Light*>& Lights() {
  static std::vector<Light*> list;
  return list;
}
std::vector<RenderSettings*>& Settings() {
  static std::vector<RenderSettings*> list;
  return list;
}
std::vector<ParticleSystem*>& Particles() {
  static std::vector<ParticleSystem*> list;
  return list;
}

// List numbers are taken as they are, with alpha 1 when only three are given; hex pairs are
// divided by 255. "#FF8000" gives about (1, 0.502, 0, 1), and "#FF800080" the same with alpha
// 0.502. On failure `out` is unchanged.
bool ParseColor(const reflect::Value& n, Color& out) {
  if (n.isList() && (n.list.size() == 3 || n.list.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n.list.size(); ++i)
      if (!reflect::ScalarAs(n.list[i], c[i])) return false;
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  if (n.isScalar()) {
    const std::string& s = n.scalar;
    // The digits are checked before std::stoi sees them, because it throws on text like "GG" and
    // quietly stops early on "1G".
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      auto byte = [&](size_t i) { return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.f; };
      out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.f};
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- materials ----

std::shared_ptr<Material> Material::LoadAsset(const std::string& assetPath) {
  reflect::Value root;
  if (!Assets::LoadYaml(assetPath, root)) return nullptr;
  if (!root.isMap()) {
    Assets::ReportProblem(assetPath, root, "a material is a map of its properties");
    return nullptr;
  }
  auto m = std::make_shared<Material>(std::filesystem::path(assetPath).stem().string());
  m->assetPath_ = assetPath;
  bool ok = true;
  // A bad property clears `ok` but the loop goes on, so one load reports the problems of all the
  // keys. A material with any problem is dropped at the end, never returned half read.
  auto bad = [&](const reflect::Value& at, const std::string& message) {
    Assets::ReportProblem(assetPath, at, message);
    ok = false;
  };
  for (size_t i = 0; i < root.map.size(); ++i) {
    const auto& [key, v] = root.map[i];
    if (key == "shader") {
      if (!reflect::ScalarAs(v, m->shader)) bad(v, "bad value for 'shader'");
    } else if (key == "color") {
      if (!ParseColor(v, m->color)) bad(v, "expected a colour [r, g, b, a] or \"#RRGGBB\"");
    } else if (key == "mainTexture") {
      if (!reflect::ScalarAs(v, m->mainTexture.path))
        bad(v, "bad value for 'mainTexture'");
      else if (!m->mainTexture.empty() && !Assets::Exists(m->mainTexture.path))
        bad(v, "missing asset '" + m->mainTexture.path + "'");
    } else if (key == "floats") {
      if (!v.isMap()) {
        bad(v, "expected a map of property names to numbers");
        continue;
      }
      // Indexing creates the entry before its number is read. A bad number leaves that entry
      // behind, which does no harm because the whole material is then dropped.
      for (const auto& [name, f] : v.map)
        if (!reflect::ScalarAs(f, m->floats_[name])) bad(f, "bad value for 'floats'");
    } else {
      // An unknown key is reported at the key itself, not at its value; KeyMark takes an index,
      // hence the counted loop.
      const reflect::Mark at = root.KeyMark(i);
      Assets::ReportProblem(assetPath, at.line, at.column, "unknown material key '" + key + "'");
      ok = false;
    }
  }
  return ok ? m : nullptr;
}

// The copy keeps the name, the properties and the asset path. Its version starts again at 0, so
// version numbers can be compared only within one material object.
std::shared_ptr<Material> Material::Clone() const {
  auto m = std::make_shared<Material>(*this);
  m->version_ = 0;
  return m;
}

bool Material::HasProperty(std::string_view property) const {
  return floats_.find(property) != floats_.end();
}

// An absent property and one set to 0 read the same; HasProperty tells them apart.
float Material::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.f : it->second;
}

// The map's transparent comparison finds a string_view without building a string, so one is made
// only for a new property. The version rises even when the value is the same as before.
void Material::SetFloat(std::string_view property, float value) {
  auto it = floats_.find(property);
  if (it == floats_.end())
    floats_.emplace(std::string(property), value);
  else
    it->second = value;
  ++version_;
}

// ---- cameras ----

Camera* Camera::main() {
  for (Camera* c : Cameras())
    if (c->gameObject().CompareTag("MainCamera")) return c;
  return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() {
  return Cameras();
}

void Camera::SetScreenSize(int width, int height) {
  Screen::Set(width, height, Screen::dpi());
}
int Camera::pixelWidth() {
  return Screen::width();
}
int Camera::pixelHeight() {
  return Screen::height();
}

// Builds the point in camera space at depth 1, where half the view height is tan(fov / 2). With 60
// degrees and a 16:9 screen, viewport (1, 1) becomes (1.026, 0.577, 1). The z of the argument is
// not used.
Ray Camera::ViewportPointToRay(Vec3 viewportPoint) const {
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  const Vec3 local{(viewportPoint.x * 2 - 1) * tanHalf * aspect(),
                   (viewportPoint.y * 2 - 1) * tanHalf, 1};
  const Transform& t = transform();
  const Quat r = t.rotation();
  Ray ray;
  // Scaling the point before it is normalised puts the origin at depth nearClipPlane. Towards the
  // screen's edges the ray therefore starts farther from the camera than nearClipPlane.
  ray.origin = t.position() + r * (local * nearClipPlane);
  ray.direction = math::Normalized(r * local);
  return ray;
}

Ray Camera::ScreenPointToRay(Vec3 screenPoint) const {
  return ViewportPointToRay(
      {screenPoint.x / float(pixelWidth()), screenPoint.y / float(pixelHeight()), 0});
}

Vec3 Camera::WorldToScreenPoint(Vec3 worldPoint) const {
  const Transform& t = transform();
  const Vec3 local = glm::inverse(t.rotation()) * (worldPoint - t.position());
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  // A point level with the camera has no projection, and dividing by its depth would blow up.
  // Points behind the camera do get x and y, mirrored through the centre, so callers should look
  // at the sign of z first.
  if (std::fabs(local.z) < 1e-12f) return {0, 0, 0};
  const float vx = local.x / (local.z * tanHalf * aspect());
  const float vy = local.y / (local.z * tanHalf);
  return {(vx + 1) * 0.5f * float(pixelWidth()), (vy + 1) * 0.5f * float(pixelHeight()), local.z};
}

// Undoes WorldToScreenPoint. z is the depth along the camera's forward axis, not the length of the
// ray, and x and y grow with it; z 0 gives the camera's own position for any pixel.
Vec3 Camera::ScreenToWorldPoint(Vec3 screenPoint) const {
  const float tanHalf = std::tan(fieldOfView * 0.5f * math::kDeg2Rad);
  const float vx = screenPoint.x / float(pixelWidth()) * 2 - 1;
  const float vy = screenPoint.y / float(pixelHeight()) * 2 - 1;
  const Vec3 local{vx * tanHalf * aspect() * screenPoint.z, vy * tanHalf * screenPoint.z,
                   screenPoint.z};
  return transform().position() + transform().rotation() * local;
}

void Camera::OnEnable() {
  AddLive(Cameras(), this);
}
void Camera::OnDisable() {
  RemoveLive(Cameras(), this);
}
// The list holds plain pointers, so a camera destroyed while still listed would leave one
// dangling.
Camera::~Camera() {
  RemoveLive(Cameras(), this);
}

// ---- lights ----

const std::vector<Light*>& Light::allLights() {
  return Lights();
}
void Light::OnEnable() {
  AddLive(Lights(), this);
}
void Light::OnDisable() {
  RemoveLive(Lights(), this);
}
Light::~Light() {
  RemoveLive(Lights(), this);
}

// ---- render settings ----

MaterialRef DefaultSkyMaterial() {
  // Each call makes a new material, so a scene that changes its default sky does not change
  // another's.
  auto m = std::make_shared<Material>("Default-Skybox");
  m->shader = "Skybox/Procedural";
  m->SetFloat("_Exposure", 1.3f);
  m->SetFloat("_AtmosphereThickness", 1.0f);
  m->SetFloat("_SunSize", 0.04f);
  return m;
}

RenderSettings& RenderSettings::Current() {
  // When the newest settings are disabled, the ones enabled before them take over again. This call
  // also creates the list before `defaults` is constructed, so at exit the list is still there
  // when the destructor of `defaults` removes itself from it.
  if (!Settings().empty()) return *Settings().back();
  // Outside any scene's settings: one default set for the whole run.
  static RenderSettings defaults;
  return defaults;
}

Material& RenderSettings::skyboxMaterial() {
  RenderSettings& s = Current();
  // The copy is remade when `skybox` points to another material, not when that material is edited.
  // With no skybox both pointers are null, so the test of `sky_` is what makes the default sky the
  // first time. Remaking it can end the life of a material returned earlier.
  if (!s.sky_ || s.skySource_ != s.skybox.get()) {
    s.sky_ = s.skybox ? s.skybox->Clone() : DefaultSkyMaterial();
    s.skySource_ = s.skybox.get();
  }
  return *s.sky_;
}

void RenderSettings::OnEnable() {
  AddLive(Settings(), this);
}
void RenderSettings::OnDisable() {
  RemoveLive(Settings(), this);
}
RenderSettings::~RenderSettings() {
  RemoveLive(Settings(), this);
}

// ---- renderers ----

namespace {

// Searched by name and by value. A primitive left out would print as an empty mesh name, which the
// codec refuses to read.
constexpr std::pair<const char*, PrimitiveType> kPrimitives[] = {
    {"Box", PrimitiveType::Box},         {"Sphere", PrimitiveType::Sphere},
    {"Capsule", PrimitiveType::Capsule}, {"Cylinder", PrimitiveType::Cylinder},
    {"Plane", PrimitiveType::Plane},     {"Quad", PrimitiveType::Quad}};

// Null tells the caller to use the primitive. `warnedFor` holds the last model complained about,
// so a lookup repeated every frame logs once until it fails on a different model.
const ModelMesh* Resolve(const ModelRef& model, const std::string& name, const Component& owner,
                         const Model*& warnedFor) {
  if (!model || name.empty()) return nullptr;
  if (const ModelMesh* m = model->FindMesh(name)) return m;
  if (warnedFor != model.get()) {
    warnedFor = model.get();
    Log::Error("{} on '{}': model '{}' has no mesh '{}' (it has {})", owner.typeName(),
               owner.gameObject().name(), model->assetPath, name, model->MeshNames());
  }
  return nullptr;
}

// The model mesh name is tried first because the primitive member always holds some value, even
// when it is not in use.
MeshName MeshFieldOf(PrimitiveType primitive, const std::string& meshName) {
  if (!meshName.empty()) return {meshName};
  for (auto& [n, p] : kPrimitives)
    if (p == primitive) return {n};
  return {};
}

// A primitive's name must clear `meshName`, which would otherwise still win in MeshFieldOf. Any
// other name leaves the primitive alone as the fallback: "Sphere" followed by "Body" keeps Sphere
// for a model that has no Body.
void SetMeshFieldOf(const MeshName& value, PrimitiveType& primitive, std::string& meshName) {
  for (auto& [n, p] : kPrimitives)
    if (value.name == n) {
      primitive = p;
      meshName.clear();
      return;
    }
  meshName = value.name;
}

uint64_t& SkeletonGeneration() {
  static uint64_t generation = 0;
  return generation;
}

}  // namespace

bool IsPrimitiveMesh(std::string_view name) {
  for (auto& [n, p] : kPrimitives)
    if (name == n) return true;
  return false;
}

const ModelMesh* MeshRenderer::modelMesh() const {
  return Resolve(model, meshName, *this, warnedFor_);
}
MeshName MeshRenderer::meshField() const {
  return MeshFieldOf(mesh, meshName);
}
void MeshRenderer::SetMeshField(const MeshName& name) {
  SetMeshFieldOf(name, mesh, meshName);
}

const ModelMesh* SkinnedMeshRenderer::modelMesh() const {
  return Resolve(model, meshName, *this, warnedFor_);
}
MeshName SkinnedMeshRenderer::meshField() const {
  return MeshFieldOf(mesh, meshName);
}
void SkinnedMeshRenderer::SetMeshField(const MeshName& name) {
  SetMeshFieldOf(name, mesh, meshName);
}

uint64_t SkinnedMeshRenderer::skeletonGeneration() {
  return SkeletonGeneration();
}

void SkinnedMeshRenderer::Awake() {
  BuildSkeleton();
}

void SkinnedMeshRenderer::BuildSkeleton() {
  // Cleared before the early returns, so a renderer whose mesh is gone does not keep the joints of
  // the former one.
  bones_.clear();
  const ModelMesh* m = modelMesh();
  if (!m) return;
  // The names are replaced, but weights already set stay by index: a mesh with three morphs and
  // weights {50} ends with {50, 0, 0}. Surplus weights are cut off.
  if (!m->morphs.empty()) {
    blendShapes.clear();
    for (const ModelMorph& morph : m->morphs) blendShapes.push_back(morph.name);
    blendShapeWeights.resize(blendShapes.size(), 0.f);
  }
  if (model->bones.empty()) return;
  Transform* root = rootBone ? rootBone.get() : &transform();
  std::vector<Transform*> made(model->bones.size(), nullptr);
  for (size_t i = 0; i < model->bones.size(); ++i) {
    const ModelBone& b = model->bones[i];
    // Relies on parents coming before their children in the model's list; otherwise the parent's
    // entry would still be null here and be dereferenced below.
    Transform* parent = b.parent >= 0 ? made[size_t(b.parent)] : root;
    Transform* bone = nullptr;
    // Only direct children of the parent bone are searched, and the first match is taken. A second
    // build therefore finds the objects of the first and makes no duplicates.
    for (size_t c = 0; c < parent->childCount() && !bone; ++c)
      if (parent->GetChild(c).gameObject().name() == b.name) bone = &parent->GetChild(c);
    if (!bone) {
      SceneObject& o = parent->gameObject().scene().CreateObject(b.name, &parent->gameObject());
      o.SetLayer(parent->gameObject().layer());
      bone = &o.transform();
    }
    // Reused objects are put back in the rest pose too, so a rebuild discards the pose they had.
    bone->SetLocalPosition(b.position);
    bone->SetLocalRotation(b.rotation);
    bone->SetLocalScale(b.scale);
    made[i] = bone;
  }
  // Ordered by the mesh's joint slots, not by the model's bones: jointBones {2, 0} gives bone 2,
  // then bone 0. A slot without a bone stays as null to keep the later indices in line.
  for (int j : m->jointBones) bones_.push_back(j >= 0 ? made[size_t(j)] : nullptr);
  // Raised last, so whoever sees the new number finds the bones complete.
  ++SkeletonGeneration();
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  // Weights may be fewer than names. With three names and one weight, index 2 grows the weights to
  // three, while index 3 is logged and ignored. The weight itself is not clamped.
  if (index < 0 || index >= int(blendShapeWeights.size())) {
    if (index >= 0 && index < int(blendShapes.size())) {
      blendShapeWeights.resize(blendShapes.size(), 0.f);
    } else {
      Log::Error("SkinnedMeshRenderer on '{}': no blend shape {}", gameObject().name(), index);
      return;
    }
  }
  blendShapeWeights[size_t(index)] = weight;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (index < 0 || index >= int(blendShapeWeights.size())) return 0.f;
  return blendShapeWeights[size_t(index)];
}

// ---- particles ----

void ParticleSystem::Play() {
  // A system that is already playing keeps its place in the cycle; only a stopped one starts from
  // 0.
  if (!playing_) time_ = 0;
  playing_ = true;
}

void ParticleSystem::Stop() {
  playing_ = false;
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}
void ParticleSystem::OnEnable() {
  AddLive(Particles(), this);
}
void ParticleSystem::OnDisable() {
  RemoveLive(Particles(), this);
}
ParticleSystem::~ParticleSystem() {
  RemoveLive(Particles(), this);
}

void ParticleSystem::Simulate(float dt) {
  if (!playing_ || dt <= 0) return;
  float active = dt;
  time_ += dt;
  if (time_ >= duration) {
    // A looping system wraps and counts the whole step as active. A duration of 0 must take the
    // other branch, since fmod by zero gives NaN.
    if (loop && duration > 0) {
      time_ = std::fmod(time_, duration);
    } else {
      // Counts only the part of the step before the end. With duration 5, time 4.9 and dt 0.3,
      // time reaches 5.2, so 0.1 s is active, which is one particle at rate 10.
      active = std::max(0.f, dt - (time_ - duration));
      time_ = duration;
      playing_ = false;
    }
  }
  // The sum keeps fractions: rate 10 over 0.016 s adds 0.16, which would be lost if each step were
  // cut to whole particles. A negative rate counts as 0.
  if (emission.enabled) emitted_ += double(std::max(0.f, emission.rateOverTime)) * active;
}

// Stopped systems are listed as well; Simulate returns early for them. It does not change the list
// while this loop walks it.
void RenderSystem::OnAnimate(float dt) {
  auto& list = Particles();
  for (size_t i = 0; i < list.size(); ++i) list[i]->Simulate(dt);
}

}  // namespace sd
