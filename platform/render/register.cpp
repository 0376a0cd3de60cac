/*
 * Connects the render types to the reflection registry, so that text values can be read into them
 * and printed back. The codecs turn one value into a material reference or a mesh name and report
 * what they refuse at its mark. RegisterRenderTypes binds text names to enum values, fields,
 * properties and operations, entering the enums and the Renderer base ahead of the components that
 * use them. CheckModelMesh is hooked to both mesh renderers and judges `model` and `mesh` as a
 * pair, which neither value's codec can do alone.
 */
#include <fmt/format.h>

#include "platform/render/render.h"

namespace sd::reflect {

// An empty path is a valid value and clears the reference, while a path that does not load is a
// problem. The asset is loaded even when the context is only checking, so a broken material is
// found then too; the loaded material is stored only outside checking.
bool Codec<MaterialRef>::Read(const Value& v, MaterialRef& out, Context& c) {
  std::string path;
  if (!detail::ReadAsset(v, path, c)) return false;
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  MaterialRef m = Assets::Load<Material>(path);
  if (!m) {
    c.Problem(v.mark, "material '" + path + "' could not be read");
    return false;
  }
  if (!c.checking()) out = std::move(m);
  return true;
}

// A material made in code has no path, so its name is printed instead. A clone keeps the path of
// its source and so prints as the source asset.
std::string Codec<MaterialRef>::Print(const MaterialRef& v, const Registry&) {
  if (!v) return "none";
  return QuoteJson(v->assetPath().empty() ? v->name : v->assetPath());
}

// Any non-empty string passes here. Whether it names a mesh of the model depends on the `model`
// value beside it, so that is left to CheckModelMesh.
bool Codec<MeshName>::Read(const Value& v, MeshName& out, Context& c) {
  std::string name;
  if (!detail::ReadString(v, name, c)) return false;
  if (name.empty()) {
    c.Problem(v.mark,
              "expected a primitive (Box, Sphere, Capsule, Cylinder, Plane, Quad) or a "
              "mesh of the model");
    return false;
  }
  out.name = std::move(name);
  return true;
}

std::string Codec<MeshName>::Print(const MeshName& v, const Registry&) {
  return v.name;
}

}  // namespace sd::reflect

namespace sd {

namespace {

// A renderer naming a mesh its model lacks would only say so when it is drawn, and draw nothing.
void CheckModelMesh(const reflect::TypeInfo::GivenValues& given, reflect::Context& c) {
  const reflect::TypeInfo::Given model = given("model");
  const reflect::TypeInfo::Given mesh = given("mesh");
  if (!model.value || !mesh.value) return;
  std::string path, name;
  ++c.muted;  // a value that does not read was reported with the value
  const bool read = reflect::detail::ReadAsset(*model.value, path, c) &&
                    reflect::detail::ReadString(*mesh.value, name, c);
  --c.muted;
  // A primitive's name wins even when a model is set, so "Box" passes here without the model being
  // loaded. This has to agree with SetMeshFieldOf, which makes the same choice when the value is
  // stored.
  if (!read || path.empty() || name.empty() || IsPrimitiveMesh(name) || !c.AssetExists(path))
    return;
  const ModelRef m = Assets::Load<Model>(path);
  if (!m || m->FindMesh(name)) return;
  // The mark is the mesh value's when its `here` flag is set, else the model's. A typing slip
  // reads as: model 'models/teacher.glb' has no mesh 'Bdy' (it has Body, Hair).
  c.Problem((mesh.here ? mesh : model).value->mark,
            fmt::format("model '{}' has no mesh '{}' (it has {})", path, name, m->MeshNames()));
}

}  // namespace

// The strings are the names that data uses. Renaming one breaks data with the old spelling, while
// a C++ member can be renamed freely as long as its string stays.
void RegisterRenderTypes(reflect::Registry& r) {
  RegisterPictureCheck();
  r.Enum<LightType>("LightType", {{"Spot", LightType::Spot},
                                  {"Directional", LightType::Directional},
                                  {"Point", LightType::Point}});
  r.Enum<LightShadows>(
      "LightShadows",
      {{"None", LightShadows::None}, {"Hard", LightShadows::Hard}, {"Soft", LightShadows::Soft}});
  // The same six names stand in kPrimitives, which is the table the `mesh` property goes through,
  // so a new primitive has to be added to both.
  r.Enum<PrimitiveType>("PrimitiveType", {{"Box", PrimitiveType::Box},
                                          {"Sphere", PrimitiveType::Sphere},
                                          {"Capsule", PrimitiveType::Capsule},
                                          {"Cylinder", PrimitiveType::Cylinder},
                                          {"Plane", PrimitiveType::Plane},
                                          {"Quad", PrimitiveType::Quad}});
  r.Enum<ShadowCastingMode>("ShadowCastingMode", {{"Off", ShadowCastingMode::Off},
                                                  {"On", ShadowCastingMode::On},
                                                  {"TwoSided", ShadowCastingMode::TwoSided},
                                                  {"ShadowsOnly", ShadowCastingMode::ShadowsOnly}});

  r.Component<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .field("depth", &Camera::depth)
      .field("backgroundColor", &Camera::backgroundColor);

  r.Component<Light>("Light")
      .field("type", &Light::type)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spotAngle", &Light::spotAngle)
      .field("shadows", &Light::shadows);

  r.Component<RenderSettings>("RenderSettings")
      .field("skybox", &RenderSettings::skybox)
      .field("ambientLight", &RenderSettings::ambientLight)
      .field("ambientIntensity", &RenderSettings::ambientIntensity)
      .field("sun", &RenderSettings::sun);

  r.Component<Renderer>("Renderer")
      .field("sharedMaterials", &Renderer::sharedMaterials)
      .field("shadowCastingMode", &Renderer::shadowCastingMode)
      .field("receiveShadows", &Renderer::receiveShadows);
  // `mesh` is a property because one text value decides two members: SetMeshField writes either
  // the primitive or the model mesh name.
  r.Component<MeshRenderer>("MeshRenderer")
      .base<Renderer>()
      .field("model", &MeshRenderer::model)
      .property("mesh", &MeshRenderer::meshField, &MeshRenderer::SetMeshField)
      .checkTogether(CheckModelMesh);
  // Setting `mesh` only stores the name. The bones and blend shapes follow when BuildSkeleton
  // runs, which is why it is offered as an operation.
  r.Component<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .base<Renderer>()
      .field("model", &SkinnedMeshRenderer::model)
      .property("mesh", &SkinnedMeshRenderer::meshField, &SkinnedMeshRenderer::SetMeshField)
      .field("rootBone", &SkinnedMeshRenderer::rootBone)
      .field("blendShapes", &SkinnedMeshRenderer::blendShapes)
      .field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights)
      .operation("BuildSkeleton", &SkinnedMeshRenderer::BuildSkeleton)
      .checkTogether(CheckModelMesh);
  r.Component<SpriteRenderer>("SpriteRenderer")
      .base<Renderer>()
      .field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY);

  r.Record<ParticleSystem::EmissionModule>("EmissionModule")
      .field("enabled", &ParticleSystem::EmissionModule::enabled)
      .field("rateOverTime", &ParticleSystem::EmissionModule::rateOverTime);
  // Stop and Clear are independent: Stop keeps the emitted count, and Clear leaves a playing
  // system playing.
  r.Component<ParticleSystem>("ParticleSystem")
      .field("emission", &ParticleSystem::emission)
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("loop", &ParticleSystem::loop)
      .field("duration", &ParticleSystem::duration)
      .field("startColor", &ParticleSystem::startColor)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("startSize", &ParticleSystem::startSize)
      .field("texture", &ParticleSystem::texture)
      .operation("Play", &ParticleSystem::Play)
      .operation("Stop", &ParticleSystem::Stop)
      .operation("Clear", &ParticleSystem::Clear);
}

}  // namespace sd
