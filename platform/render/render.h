#pragma once
// platform/render: what the screen shows, as data. The desktop GL renderer reads these types;
// the headless build needs nothing else.
// Owns: cameras (projecting onto the engine's screen), lights, the per-scene render settings with
// the sky material, materials (shared by reference), mesh, skinned-mesh and sprite renderers,
// particle systems. Textures are asset paths under content/assets; the renderer loads the pictures.
// Models (model.h): glTF meshes, materials, skeletons and clips as plain data, for mesh and
// skinned-mesh renderers, colliders and animators.
// Depends on: core, reflect (registration, the asset cache, the YAML reader for materials),
// tinygltf (models).
// In the frame: only particle emission advances per frame (RenderSystem, in the animation
// phase); everything else is data that game code changes from its callbacks and the renderer
// reads in the render phase.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/assets.h"
#include "platform/reflect/registry.h"
#include "platform/render/model.h"

namespace sd {

// ---- assets ----

// A picture under content/assets (PNG); empty for none.
using Texture = reflect::AssetPath;

// ---- materials ----

// A material asset (content/assets/materials/*.yaml) or one made in code. Renderers share
// materials by reference: changing one changes every renderer that uses it.
class Material {
 public:
  Material() = default;
  explicit Material(std::string name) : name(std::move(name)) {}
  static std::shared_ptr<Material> LoadAsset(const std::string& assetPath);
  // A copy with its own properties (per-scene sky, per-renderer instances).
  std::shared_ptr<Material> Clone() const;

  std::string name;
  std::string shader = "Standard";
  Color color;
  Texture mainTexture;

  bool HasProperty(std::string_view property) const;
  float GetFloat(std::string_view property) const;  // 0 when absent
  void SetFloat(std::string_view property, float value);
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
  // Increases with every change, so the renderer can tell what to upload again.
  uint64_t version() const { return version_; }
  void SetColor(Color c) {
    color = c;
    ++version_;
  }
  void SetMainTexture(Texture t) {
    mainTexture = std::move(t);
    ++version_;
  }
  // The asset this material was loaded from ("" when made in code).
  const std::string& assetPath() const { return assetPath_; }

 private:
  std::map<std::string, float, std::less<>> floats_;
  uint64_t version_ = 0;
  std::string assetPath_;
};
using MaterialRef = std::shared_ptr<Material>;

// ---- cameras ----

// Ray: platform/core/math.h

// A perspective camera looking along its transform's +Z. Screen points are pixels with the
// origin at the bottom-left corner of the screen, y up; z is the distance from the camera.
class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  float depth = 0;  // draw order among cameras
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

  // The first enabled camera whose object is active and tagged "MainCamera"; null if none.
  static Camera* main();
  // Enabled cameras on active objects, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();

  // The screen every camera projects onto (the app sets it from --screen).
  static void SetScreenSize(int width, int height);
  static int pixelWidth();
  static int pixelHeight();
  float aspect() const { return float(pixelWidth()) / float(pixelHeight()); }

  // The ray from the camera through a screen pixel, starting on the near plane.
  Ray ScreenPointToRay(Vec3 screenPoint) const;
  Ray ViewportPointToRay(Vec3 viewportPoint) const;  // 0..1 across the screen
  // x, y in pixels; z the distance in front of the camera (negative: behind it).
  Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
  Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;

  void OnEnable();
  void OnDisable();
  ~Camera() override;
};

// ---- lights ----

enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

// A light; a directional light shines along its transform's +Z.
class Light : public Component {
 public:
  LightType type = LightType::Directional;
  Color color;
  float intensity = 1;
  float range = 10;
  float spotAngle = 30;
  LightShadows shadows = LightShadows::Soft;

  static const std::vector<Light*>& allLights();
  void OnEnable();
  void OnDisable();
  ~Light() override;
};

// ---- render settings ----

// The lighting settings of a scene: its sky material, ambient light and sun. A scene keeps
// them on one object. The sky that skyboxMaterial() hands out is the scene's own copy of
// `skybox`, so what the game changes lasts until the scene is loaded again and never reaches
// the asset. Without settings in the scene the defaults below serve (a procedural sky).
class RenderSettings : public Component {
 public:
  MaterialRef skybox;  // as configured (an asset path in scene files)
  Color ambientLight{0.21f, 0.23f, 0.26f, 1};
  float ambientIntensity = 1;
  Ref<Light> sun;  // none: the brightest directional light

  // The live render settings (the last one enabled), or the defaults.
  static RenderSettings& Current();
  // The current sky material, copied from `skybox` when that was first used or changed;
  // never null.
  static Material& skyboxMaterial();

  void OnEnable();
  void OnDisable();
  ~RenderSettings() override;

 private:
  MaterialRef sky_;
  const Material* skySource_ = nullptr;
};
// The sky used when a scene has none: shader "Skybox/Procedural", _Exposure 1.3,
// _AtmosphereThickness 1, _SunSize 0.04.
MaterialRef DefaultSkyMaterial();

// ---- renderers ----

enum class PrimitiveType { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Plane = 4, Quad = 5 };
enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };

// What every drawn thing has: materials and shadow switches.
class Renderer : public Component {
 public:
  std::vector<MaterialRef> sharedMaterials;
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  // The first shared material, or null.
  Material* sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front().get();
  }
  bool isVisible() const { return enabled() && gameObject().activeInHierarchy(); }
};

// Which mesh a renderer draws: a primitive, or a mesh of a model by name ("mesh: Body" with
// "model: models/teacher.glb"). In scene files `mesh` takes either; a primitive's name wins.
struct MeshName {
  std::string name;
  friend bool operator==(const MeshName&, const MeshName&) = default;
};
// Whether a renderer's mesh name is a primitive's (Box, Sphere, ...) rather than a model's mesh.
bool IsPrimitiveMesh(std::string_view name);

class MeshRenderer : public Renderer {
 public:
  PrimitiveType mesh = PrimitiveType::Box;
  ModelRef model;
  std::string meshName;  // a mesh of `model`; empty: the primitive

  // The model's mesh this renderer draws, or null for the primitive (a name the model lacks
  // is logged once and drawn as the primitive).
  const ModelMesh* modelMesh() const;
  MeshName meshField() const;
  void SetMeshField(const MeshName& name);

 private:
  mutable const Model* warnedFor_ = nullptr;
};

// A character body mesh; its blend shapes are named morphs weighted 0..100. With a model mesh,
// the blend shapes are its morph targets, and its skeleton hangs below `rootBone` (the
// renderer's own object when unset) as one child object per bone, named as the bone, so
// props, IK targets and containers can be parented to bones. Bone objects already there (by
// name, below their parent bone) are reused, so a scene may place things on a bone by writing
// just the path to it; the Animator poses them.
class SkinnedMeshRenderer : public Renderer {
 public:
  PrimitiveType mesh = PrimitiveType::Capsule;
  ModelRef model;
  std::string meshName;
  Ref<Transform> rootBone;
  std::vector<std::string> blendShapes;  // names, by index
  std::vector<float> blendShapeWeights;  // same index

  const ModelMesh* modelMesh() const;
  MeshName meshField() const;
  void SetMeshField(const MeshName& name);

  // Out-of-range indices are logged and ignored (reads give 0).
  void SetBlendShapeWeight(int index, float weight);
  float GetBlendShapeWeight(int index) const;
  int blendShapeCount() const { return int(blendShapes.size()); }

  // Builds (or finds) the bone objects and takes the mesh's blend shapes; Awake does it, code
  // that changes `model` or the mesh calls it again.
  void BuildSkeleton();
  // The transform of each of the mesh's joints (same index as ModelMesh::jointBones); empty
  // until the skeleton is built. A destroyed bone reads as null.
  const std::vector<Ref<Transform>>& bones() const { return bones_; }
  // Increases whenever any renderer builds a skeleton, so animators can rebind their bones.
  static uint64_t skeletonGeneration();

  void Awake();

 private:
  std::vector<Ref<Transform>> bones_;
  mutable const Model* warnedFor_ = nullptr;
};

// A flat picture facing the camera's way (its transform's -Z faces the viewer).
class SpriteRenderer : public Renderer {
 public:
  Texture sprite;
  Color color;
  bool flipX = false;
  bool flipY = false;
};

// ---- particles ----

// A particle effect as the renderer needs it: whether it plays, whether it emits, how many
// particles per second. The count of particles emitted so far is kept for tests and the
// renderer; the particles' look is the renderer's.
class ParticleSystem : public Component {
 public:
  struct EmissionModule {
    static constexpr bool kReflectRecord = true;
    bool enabled = true;
    float rateOverTime = 10;
  };
  EmissionModule emission;
  bool playOnAwake = true;
  bool loop = true;
  float duration = 5;  // seconds of one cycle
  Color startColor;
  float startLifetime = 1;
  float startSpeed = 5;
  float startSize = 1;
  Texture texture;

  void Play();
  void Stop();  // stops emitting; the emitted count stays
  void Clear() { emitted_ = 0; }
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emission.enabled; }
  float time() const { return time_; }
  int64_t particleCount() const { return int64_t(emitted_); }

  void Awake();
  void OnEnable();
  void OnDisable();
  ~ParticleSystem() override;
  // Advances emission by dt seconds of game time (RenderSystem calls it each frame).
  void Simulate(float dt);

 private:
  bool playing_ = false;
  float time_ = 0;
  double emitted_ = 0;
};

// The render-phase hook: advances particle systems. Add one to the engine.
class RenderSystem final : public System {
 public:
  void OnAnimate(float dt) override;  // particles move with the animated world
};

// Every component, enum and field above; called once from the platform's type list.
void RegisterRenderTypes(reflect::Registry& registry);
// Lets the content check decode every picture it meets (called by RegisterRenderTypes).
void RegisterPictureCheck();

}  // namespace sd

namespace sd::reflect {
// A material field names a material asset; readers share the cached material.
template <>
struct Codec<MaterialRef> {
  static bool Read(const Value& v, MaterialRef& out, Context& c);
  static std::string Print(const MaterialRef& v, const Registry& r);
};
template <>
struct Codec<MeshName> {
  static bool Read(const Value& v, MeshName& out, Context& c);
  static std::string Print(const MeshName& v, const Registry& r);
};
}  // namespace sd::reflect
