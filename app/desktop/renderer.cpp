/*
 * Draws the game's scene with OpenGL. Once a frame, Render picks a camera, flattens the object
 * trees into a list of items, culls them against the view and the sun's box, poses the skinned
 * ones, then draws the shadow map, opaque items, sky, blended items and particles, in that order.
 * The steps talk through members rebuilt per frame: the items, the joint matrices and the batch
 * list. Model meshes stay uploaded between frames in a cache keyed by address. Init has to succeed
 * first, or Render only clears to black; Release needs the GL context still current.
 */
#include "app/desktop/renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "platform/core/core.h"
#ifdef SD_DESKTOP_HAS_RENDER
#include "platform/render/render.h"
#endif
#ifdef SD_DESKTOP_HAS_ANIMATION
#include "platform/animation/animation.h"
#endif

namespace sd::desktop {

namespace {

// Skinned meshes come posed (skinning.h): every mesh here is rigid.
const char* kLitVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uLightViewProj;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
uniform float uInstanced;
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUv;
in vec4 aColor;
in vec4 aInstance0;
in vec4 aInstance1;
in vec4 aInstance2;
in vec4 aInstance3;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightPos;
out vec4 vColor;
void main() {
  // Instances carry their own model matrix; they are props, scaled evenly, so its upper 3 x 3
  // turns normals well enough.
  bool instanced = uInstanced > 0.5;
  mat4 model = instanced ? mat4(aInstance0, aInstance1, aInstance2, aInstance3) : uModel;
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = instanced ? mat3(model) * aNormal : uNormalMat * aNormal;
  vColor = aColor;
  vUv = aUv * uUvScale + uUvOffset;
  vLightPos = uLightViewProj * world;
  gl_Position = uViewProj * world;
}
)";

const char* kLitFragment = R"(
uniform vec4 uColor;
#ifdef TEXTURED
uniform sampler2D uTex;
#endif
uniform sampler2DShadow uShadow;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;
uniform float uShadowOn;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightPos;
in vec4 vColor;
out vec4 fragColor;
float Shadow(float ndl) {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.z > 1.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
  // One comparing tap; linear filtering blends the four nearest comparisons (2 x 2 PCF),
  // which is as soft as the software renderer affords: each further tap costs several
  // milliseconds a frame there. The map holds faces turned from the sun, so the bias can be
  // small: a unit of depth is the light box's 139 m, and the 0.2 m of a larger one lit a band
  // of every wall under its ceiling.
  return texture(uShadow, vec3(p.xy, p.z - 0.0006 - 0.0009 * (1.0 - ndl)));
}
void main() {
#ifdef TEXTURED
  vec4 base = uColor * texture(uTex, vUv) * vColor;
#else
  vec4 base = uColor * vColor;
#endif
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  float shade = uShadowOn > 0.5 && ndl > 0.0 ? Shadow(ndl) : 1.0;
  vec3 lit = base.rgb * (uAmbient + uLightColor * ndl * shade);
  fragColor = vec4(mix(base.rgb, lit, uLit), base.a);
}
)";

// Writes depth alone, so it reads neither normals nor picture coordinates. uInstanced may be 1
// only while DrawBatches runs: the other draws supply no instance matrix and rely on uModel.
const char* kShadowVertex = R"(
uniform mat4 uLightViewProj;
uniform mat4 uModel;
uniform float uInstanced;
in vec3 aPosition;
in vec4 aInstance0;
in vec4 aInstance1;
in vec4 aInstance2;
in vec4 aInstance3;
void main() {
  mat4 model = uInstanced > 0.5 ? mat4(aInstance0, aInstance1, aInstance2, aInstance3) : uModel;
  // The point first: a matrix product per vertex would cost the software renderer four
  // times the arithmetic.
  gl_Position = uLightViewProj * (model * vec4(aPosition, 1.0));
}
)";

// Empty because the depth is written without it and the shadow framebuffer has no colour
// attachment.
const char* kShadowFragment = R"(
void main() {}
)";

// A full-screen triangle; the sky's colour comes from the view ray of each pixel.
const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform float uExposure;
uniform float uThickness;
uniform float uSunSize;
in vec2 vNdc;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float sunHeight = uSunDir.y;
  float day = smoothstep(-0.2, 0.3, sunHeight);
  // A thicker atmosphere scatters more: deeper blue by day, redder near the horizon when the
  // sun is low.
  float low = 1.0 - smoothstep(0.0, 0.45, sunHeight);
  vec3 zenith = mix(vec3(0.01, 0.015, 0.05), vec3(0.16, 0.36, 0.78) * (0.6 + 0.4 * uThickness), day);
  vec3 dusk = vec3(1.0, 0.42, 0.16) * clamp(uThickness, 0.0, 2.0) * 0.8;
  vec3 haze = vec3(0.68, 0.8, 0.95) * (0.7 + 0.3 * clamp(uThickness, 0.0, 2.0));
  vec3 horizon = mix(vec3(0.03, 0.04, 0.08), mix(haze, dusk, low * 0.85), day);
  float up = clamp(dir.y, 0.0, 1.0);
  vec3 sky = mix(horizon, zenith, pow(up, 0.5));
  if (dir.y < 0.0) sky = mix(horizon, horizon * 0.35, clamp(-dir.y * 4.0, 0.0, 1.0));
  float sunDot = dot(dir, uSunDir);
  float disc = smoothstep(1.0 - uSunSize * 0.12, 1.0 - uSunSize * 0.1, sunDot);
  float glow = pow(max(sunDot, 0.0), 64.0) * 0.35 * (0.3 + low);
  sky += (disc + glow) * mix(vec3(1.0, 0.6, 0.35), vec3(1.0, 0.97, 0.9), 1.0 - low)
         * step(-0.05, sunHeight);
  fragColor = vec4(sky * uExposure / 1.3, 1.0);
}
)";

// Finds the word anywhere in the text and ignores case, so "LeftLeg" and "leg_01" both contain
// "leg". Limbs, animation states and unlit shaders are recognised by name this way.
bool ContainsWord(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    // tolower is undefined for negative values, which a plain char can hold for bytes outside
    // ASCII; hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// Items reaching further than this (metres) are floors, walls and the like.
constexpr float kLargeRadius = 12.f;

// Applied to a point from right to left: scale, then rotation, then translation. Another order
// would let the scale stretch the offset from the parent.
Mat4 LocalMatrix(const Transform& t) {
  Mat4 m = glm::translate(Mat4(1.0f), t.localPosition());
  m *= glm::mat4_cast(t.localRotation());
  return glm::scale(m, t.localScale());
}

// Mixes the bits so that neighbouring inputs give unrelated outputs. The steps can each be undone
// (shifted xors, odd multipliers), so two different inputs never give the same result; 0 stays 0.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Maps the low 24 bits to 0..1, both ends included. A float holds every integer of 24 bits
// exactly, so the conversion loses nothing.
float Unit(uint32_t h) {
  return float(h & 0xffffff) / float(0xffffff);
}

}  // namespace

// The GL names held as plain integers are not freed here; Release does that.
SceneRenderer::~SceneRenderer() = default;

// Needs a current GL context. Returns false when a program or the skinner fails, and ready_ is
// then not set; a missing shadow map is no failure, as the scene draws without one.
bool SceneRenderer::Init(int shadowMapSize) {
  // The software renderer runs both sides of a branch, so the picture lookup of textured
  // materials is a program of its own rather than a switch every fragment would pay for.
  litPrograms_[0] = BuildProgram("lit", kLitVertex, kLitFragment);
  // The define must stand ahead of the body, whose #ifdef lines it switches. That works because
  // the shader text has no #version line of its own, which GLSL wants first.
  litPrograms_[1] =
      BuildProgram("lit textured", kLitVertex, std::string("#define TEXTURED\n") + kLitFragment);
  shadowProgram_ = BuildProgram("shadow", kShadowVertex, kShadowFragment);
  skyProgram_ = BuildProgram("sky", kSkyVertex, kSkyFragment);
  if (!litPrograms_[0] || !litPrograms_[1] || !shadowProgram_ || !skyProgram_ || !skinner_.Init())
    return false;
  for (size_t i = 0; i < litPrograms_.size(); ++i) {
    const GLuint p = litPrograms_[i];
    // Filled by position, so this order must match the order of the struct's fields. The
    // untextured program has no uTex and gets -1 there, a location that glUniform calls silently
    // ignore.
    litUniforms_[i] = {
        glGetUniformLocation(p, "uViewProj"),   glGetUniformLocation(p, "uModel"),
        glGetUniformLocation(p, "uNormalMat"),  glGetUniformLocation(p, "uLightViewProj"),
        glGetUniformLocation(p, "uColor"),      glGetUniformLocation(p, "uTex"),
        glGetUniformLocation(p, "uShadow"),     glGetUniformLocation(p, "uLightDir"),
        glGetUniformLocation(p, "uLightColor"), glGetUniformLocation(p, "uAmbient"),
        glGetUniformLocation(p, "uLit"),        glGetUniformLocation(p, "uShadowOn"),
        glGetUniformLocation(p, "uUvScale"),    glGetUniformLocation(p, "uUvOffset"),
        glGetUniformLocation(p, "uInstanced")};
  }
  shadowInstanced_ = glGetUniformLocation(shadowProgram_, "uInstanced");
  glGenBuffers(1, &instanceVbo_);
  // The array index is the Primitive value; Collect later picks from both arrays with that same
  // number, so the two must stay in step.
  for (size_t i = 0; i < meshes_.size(); ++i) {
    MeshData data = MakePrimitive(Primitive(i));
    meshes_[i].Upload(data.vertices, data.indices);
    MeshData coarse = MakePrimitive(Primitive(i), true);
    coarseMeshes_[i].Upload(coarse.vertices, coarse.indices);
  }
  // The sky reads no vertex attributes, but a core profile refuses to draw without a vertex array
  // bound.
  glGenVertexArrays(1, &emptyVao_);

  shadowSize_ = shadowMapSize;
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The default would repeat the map, and the linear filter at its border would then blend in
  // depths from the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes a lookup return the result of a comparison instead of the depth, as sampler2DShadow
  // requires. With LEQUAL a point is lit (1) when it is no further from the sun than the stored
  // depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, and older GL calls a framebuffer incomplete while its draw or
  // read buffer names one that is absent.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A shadowFbo_ of 0 is what Render tests to leave the shadow pass out. The texture is kept,
  // since Render binds it to unit 1 in either case.
  if (!complete) {
    Log::Warning("desktop: no shadow map on this GL driver; shadows are off");
    glDeleteFramebuffers(1, &shadowFbo_);
    shadowFbo_ = 0;
  }
  ready_ = true;
  return true;
}

// Each plain GL name is zeroed as it is deleted, so a second call skips it. With ready_ false,
// Render clears to black until Init has run again.
void SceneRenderer::Release() {
  for (Mesh& m : meshes_) m.Release();
  for (Mesh& m : coarseMeshes_) m.Release();
  particleMesh_.Release();
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_), instanceVbo_ = 0;
  skinner_.Release();
  for (auto& [key, mesh] : gpuMeshes_) mesh->gpu.Release();
  gpuMeshes_.clear();
  for (GLuint* p : {&litPrograms_[0], &litPrograms_[1], &shadowProgram_, &skyProgram_})
    if (*p) glDeleteProgram(*p), *p = 0;
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_), emptyVao_ = 0;
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_), shadowFbo_ = 0;
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_), shadowTexture_ = 0;
  ready_ = false;
}

#ifdef SD_DESKTOP_HAS_RENDER

namespace {

// The sun: the scene's chosen one, else the brightest enabled directional light.
Light* FindSun() {
  // A chosen sun that is disabled or on an inactive object is passed over and the search below
  // decides instead.
  if (Light* chosen = RenderSettings::Current().sun.get())
    if (chosen->enabled() && chosen->gameObject().activeInHierarchy()) return chosen;
  // Of equally bright lights the first one wins. Null when there is none: Render then uses a light
  // of zero intensity pointing straight down.
  Light* best = nullptr;
  for (Light* l : Light::allLights())
    if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

// Prefers the main camera, else takes the one of lowest depth, the first of equals. Null makes
// Render show a black frame.
Camera* ChooseCamera() {
  if (Camera* c = Camera::main()) return c;
  Camera* best = nullptr;
  for (Camera* c : Camera::allCameras())
    if (!best || c->depth < best->depth) best = c;
  return best;
}

Vec4 ToVec4(Color c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

// Walks the tree depth first; parent is the world matrix handed down. The swing and the bob go
// only into these matrices, so they carry on to everything attached below while the objects' own
// transforms stay as the game set them. An inactive object ends its whole branch.
void SceneRenderer::Collect(SceneObject& object, const Mat4& parent, const Swing& swing) {
  if (!object.activeInHierarchy()) return;
  ++stats_.objects;
  Mat4 model = parent * LocalMatrix(object.transform());
  Swing below = swing;
  const std::string& name = object.name();
  if (swing.amplitude > 0 && object.parent()) {
    const bool leg = ContainsWord(name, "leg") || ContainsWord(name, "foot");
    const bool arm = ContainsWord(name, "arm") || ContainsWord(name, "hand");
    if (leg || arm) {
      // A name without a side is decided by position: x below 0 counts as left. Left and right get
      // opposite signs, so the limbs of a pair move against each other.
      float side = ContainsWord(name, "left") ? 1.f : ContainsWord(name, "right") ? -1.f : 0.f;
      if (side == 0) side = object.transform().localPosition().x < 0 ? 1.f : -1.f;
      if (arm) side = -side;  // arms swing against the leg on their side
      // For a walk (amplitude 1) at phase pi/2, the left leg turns by 28 degrees and the left arm
      // by -28; a run's 1.3 makes that 36.4.
      const float degrees = 28.f * swing.amplitude * side * std::sin(swing.phase);
      // Multiplied on the right, the turn happens in the limb's own space, about its own origin
      // rather than the figure's.
      model = model * glm::mat4_cast(math::AngleAxis(degrees, math::kRight));
      below.amplitude = 0;  // the limb moves as one piece
    }
  }
#ifdef SD_DESKTOP_HAS_ANIMATION
  // This sets the swing for the descendants only; the object itself was handled above with the
  // swing it inherited. An animator further down replaces the inherited swing in the same way.
  if (Animator* animator = object.FindComponent<Animator>()) {
    if (animator->enabled() && animator->runtimeAnimatorController()) {
      const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo();
      const AnimatorController& controller = *animator->runtimeAnimatorController();
      const int state = controller.FindState(info.name);
      // A state that plays a clip poses real bones; the swing is for the primitive figures.
      const bool posed = state >= 0 && controller.states[size_t(state)].clip;
      const bool running = ContainsWord(info.name, "run") || ContainsWord(info.name, "sprint");
      // A state whose name says nothing still counts as walking once the animator moves faster
      // than 0.05.
      const bool walking = running || ContainsWord(info.name, "walk") ||
                           ContainsWord(info.name, "move") ||
                           math::Magnitude(animator->velocity()) > 0.05f;
      if (walking && !posed) {
        // One play of the state is one full swing. Normalized time that runs on past 1 does no
        // harm, as the sine repeats.
        below.phase = info.normalizedTime * 2 * math::kPi;
        below.amplitude = running ? 1.3f : 1.f;
        // The absolute sine peaks twice per swing, so the body rises once for each step, by at
        // most 0.05 walking and 0.065 running.
        const float bob = 0.05f * below.amplitude * std::fabs(std::sin(below.phase));
        // Multiplied on the left, the shift is along the world's up axis however the figure is
        // turned or scaled.
        model = glm::translate(Mat4(1.0f), Vec3{0, bob, 0}) * model;
      }
    }
  }
#endif

  // One member list serves the whole recursion: the children are visited only after this object's
  // last use of it.
  taken_.clear();
  CollectJoined(object, model, taken_);
  for (size_t i = 0; i < object.componentCount(); ++i) {
    Component& c = object.component(i);
    // Systems and matrices go into two parallel lists that DrawParticles reads by the same index.
    // The pointers are meant for this frame alone; Render clears both lists before the next walk.
    if (auto* ps = dynamic_cast<ParticleSystem*>(&c)) {
      if (ps->enabled() && ps->isEmitting()) {
        particleSystems_.push_back(ps);
        particleMatrices_.push_back(model);
      }
      continue;
    }
    auto* r = dynamic_cast<Renderer*>(&c);
    if (!r || !r->enabled()) continue;
    // Already drawn as part of the joined mesh; adding it here would draw it twice.
    if (std::find(taken_.begin(), taken_.end(), r) != taken_.end()) continue;
    Item item;
    item.model = model;
    item.casts = r->shadowCastingMode != ShadowCastingMode::Off;
    item.visible = r->shadowCastingMode != ShadowCastingMode::ShadowsOnly;
    item.receives = r->receiveShadows;
    const Material* material = r->sharedMaterial();
    Color color = material ? material->color : Color{};
    item.texture = textures_.Get(material ? std::string_view(material->mainTexture.path) : "").id;
    if (material && ContainsWord(material->shader, "unlit")) item.lit = false;
    const auto* meshRenderer = dynamic_cast<MeshRenderer*>(r);
    const auto* skinned = meshRenderer ? nullptr : dynamic_cast<SkinnedMeshRenderer*>(r);
    // A model mesh takes precedence over a primitive. CollectModel adds its own items, so the one
    // begun here is dropped.
    if (const ModelMesh* m = meshRenderer ? meshRenderer->modelMesh() : nullptr) {
      CollectModel(*r, meshRenderer->model, *m, model, nullptr, nullptr);
      continue;
    }
    if (const ModelMesh* m = skinned ? skinned->modelMesh() : nullptr) {
      CollectModel(*r, skinned->model, *m, model, &skinned->blendShapeWeights, &skinned->bones());
      continue;
    }
    if (meshRenderer || skinned) {
      const auto primitive = size_t(meshRenderer ? meshRenderer->mesh : skinned->mesh);
      item.mesh = &meshes_[primitive];
      item.coarse = &coarseMeshes_[primitive];
      // Primitives reach at most 1 from their origin (a capsule's ends); a plane 7.1.
      const float reach = primitive == size_t(PrimitiveType::Plane) ? 7.1f : 1.f;
      // The length of a matrix column is the scale along that axis. Taking the longest keeps the
      // culling sphere large enough under uneven scale: a cube scaled (1, 3, 1) gets radius 3.
      item.radius = reach * std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])),
                                      glm::length(Vec3(model[2]))});
    } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(r)) {
      // A sprite is as large as its picture at 100 pixels per unit.
      const TextureInfo& tex = textures_.Get(sprite->sprite.path);
      // The sprite's picture replaces the material's, while the two colours multiply.
      item.texture = tex.id;
      const Color tint = sprite->color;
      color = {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
      // A picture 256 pixels wide becomes 2.56 units; a sprite without a picture is a square of 1.
      const float w = sprite->sprite.path.empty() ? 1.f : float(tex.width) / 100.f;
      const float h = sprite->sprite.path.empty() ? 1.f : float(tex.height) / 100.f;
      item.model = glm::scale(model, Vec3{w, h, 1});
      item.mesh = item.coarse = &meshes_[size_t(Primitive::Quad)];
      // 0.71 is half the diagonal of a unit square, rounded up. The third axis is left out because
      // the quad is flat.
      item.radius = 0.71f * std::max(w, h) *
                    std::max(glm::length(Vec3(model[0])), glm::length(Vec3(model[1])));
      // A flip maps u to 1 - u: the scale of -1 mirrors the picture and the offset of 1 brings it
      // back into 0..1.
      item.uvScale = {sprite->flipX ? -1.f : 1.f, sprite->flipY ? -1.f : 1.f};
      item.uvOffset = {sprite->flipX ? 1.f : 0.f, sprite->flipY ? 1.f : 0.f};
      // Puts the sprite into the pass that is sorted far to near and drawn without culling, so it
      // shows from behind too.
      item.blended = true;
      item.lit = false;
      item.casts = false;
    } else {
      continue;
    }
    item.color = ToVec4(color);
    // The small tolerance keeps a colour rounded just below 1 opaque. Blended items also cast no
    // shadow, as DrawShadows leaves them out.
    if (color.a < 0.999f) item.blended = true;
    items_.push_back(item);
  }
  for (size_t i = 0; i < object.childCount(); ++i) Collect(object.child(i), model, below);
}

namespace {
// Whether a mesh can have its colours baked in: flat, opaque, one-sided materials, none of the
// renderer's own.
bool Bakeable(const Renderer& r, const Model& model, const ModelMesh& mesh) {
  // A baked mesh is drawn in one call, with one texture and one set of GL states. A part with a
  // picture, with blending or with both sides visible needs a setting of its own, so a single such
  // part rules out baking for the whole mesh. A part without a material does not.
  if (!r.sharedMaterials.empty()) return false;
  for (const ModelMesh::Part& p : mesh.parts) {
    const ModelMaterial* mat = p.material >= 0 ? &model.materials[size_t(p.material)] : nullptr;
    if (mat && (mat->image >= 0 || mat->blended || mat->baseColor.a < 0.999f || mat->doubleSided))
      return false;
  }
  return true;
}
}  // namespace

const ModelMeshGpu* SceneRenderer::GpuFor(const ModelRef& model, const ModelMesh& mesh,
                                          const void* owner, const std::vector<float>* weights,
                                          bool bake) {
  // Weights that are all zero leave the shape as it is, so such a renderer can share the straight
  // mesh.
  bool bent = false;
  if (weights && !mesh.morphs.empty())
    for (float w : *weights) bent = bent || w != 0;
  // A bent mesh is the renderer's own, and so is one drawn part by part with the renderer's
  // materials; a straight one in the model's colours is shared by every renderer.
  const void* key = bent || !bake ? owner : static_cast<const void*>(&mesh);
  std::unique_ptr<GpuMesh>& slot = gpuMeshes_[key];
  // The key is only an address, and its owner may have switched to another model since; the old
  // upload is then of no use.
  if (slot && slot->model != model) {
    slot->gpu.Release();
    slot.reset();
  }
  if (!slot) {
    slot = std::make_unique<GpuMesh>();
    slot->model = model;
    if (!slot->gpu.Upload(mesh, bent ? weights : nullptr, bake ? &model->materials : nullptr))
      return nullptr;
  } else if (bent) {
    // Weights may change from frame to frame, so a bent mesh already uploaded is reshaped on each
    // request.
    slot->gpu.Morph(mesh, *weights);
  }
  // Keeps the entry from the sweep at the end of Render, which drops what has gone unrequested for
  // more than 600 frames.
  slot->lastFrame = frame_;
  return &slot->gpu;
}

// Adds one item for a baked mesh and otherwise one per part. The weights and bones are null for a
// mesh that is not skinned.
void SceneRenderer::CollectModel(const Renderer& r, const ModelRef& model, const ModelMesh& mesh,
                                 const Mat4& modelMatrix, const std::vector<float>* weights,
                                 const std::vector<Ref<Transform>>* bones) {
  // Flat-coloured parts in the model's own colours draw as one, their colours in the vertices.
  const bool bake = Bakeable(r, *model, mesh);
  const ModelMeshGpu* gpu = GpuFor(model, mesh, &r, weights, bake);
  if (!gpu) return;
  Item item;
  item.model = modelMatrix;
  item.casts = r.shadowCastingMode != ShadowCastingMode::Off;
  item.visible = r.shadowCastingMode != ShadowCastingMode::ShadowsOnly;
  item.receives = r.receiveShadows;
  const float scale =
      std::max({glm::length(Vec3(modelMatrix[0])), glm::length(Vec3(modelMatrix[1])),
                glm::length(Vec3(modelMatrix[2]))});
  item.radius = mesh.radius() * scale;
  if (bones && mesh.skinned() && !bones->empty()) {
    // Joint matrices in the renderer's space: the joint's pose times its inverse bind.
    const Mat4 toLocal = glm::inverse(modelMatrix);
    // The offset also identifies the pose: PoseSkinned takes neighbouring items with equal offsets
    // as parts of one mesh. At least one matrix follows, so two meshes never share an offset.
    item.boneOffset = int(bones_.size());
    // At most 64 joints are passed on; the loop below relies on the same count.
    item.boneCount = int(std::min<size_t>(bones->size(), 64));
    for (int j = 0; j < item.boneCount; ++j) {
      const Transform* t = (*bones)[size_t(j)].get();
      // A joint whose transform is gone gets the identity, which leaves its vertices in the bind
      // pose.
      bones_.push_back(t ? toLocal * t->localToWorldMatrix() * mesh.inverseBind[size_t(j)]
                         : Mat4(1.0f));
    }
    // A posed character reaches further than its bind pose; lying down, about as far again.
    item.radius *= 1.6f;
  }
  if (bake) {
    // The shader multiplies colour, texture and vertex colour, so white in the first two lets the
    // baked colours through unchanged.
    item.texture = textures_.white().id;
    item.color = {1, 1, 1, 1};
    item.modelGpu = gpu;
    item.part = 0;
    items_.push_back(item);
    return;
  }
  for (size_t p = 0; p < mesh.parts.size(); ++p) {
    const int mi = mesh.parts[p].material;
    const ModelMaterial* mat = mi >= 0 ? &model->materials[size_t(mi)] : nullptr;
    // The renderer's own materials, one per part, stand in for the model's.
    const Material* own = p < r.sharedMaterials.size() ? r.sharedMaterials[p].get() : nullptr;
    Color color = own ? own->color : mat ? mat->baseColor : Color{1, 1, 1, 1};
    item.texture = textures_.white().id;
    // An own material replaces the model's entirely: without a texture the part is plain white
    // times its colour and does not fall back to the model's picture.
    if (own && !own->mainTexture.empty()) {
      item.texture = textures_.Get(own->mainTexture.path).id;
    } else if (!own && mat && mat->image >= 0) {
      const ModelImage& img = model->images[size_t(mat->image)];
      item.texture = textures_.GetEncoded(&img, img.bytes.data(), img.bytes.size()).id;
    }
    item.lit = !(own && ContainsWord(own->shader, "unlit"));
    item.color = ToVec4(color);
    // With an own material only its alpha decides about blending; whether both sides show still
    // comes from the model.
    item.blended = color.a < 0.999f || (mat && mat->blended && !own);
    item.doubleSided = mat && mat->doubleSided;
    item.modelGpu = gpu;
    item.part = p;
    items_.push_back(item);
  }
}

// A character's body and clothes are skinned meshes of one model on one skeleton, usually on
// one object: drawn as one mesh they take one call (and one shadow call) instead of five.
void SceneRenderer::CollectJoined(SceneObject& object, const Mat4& modelMatrix,
                                  std::vector<const Renderer*>& taken) {
  // The first fitting renderer sets the model, joints and shadow settings. Others must agree with
  // it, since the joined mesh has one pose and is drawn or left out of a pass as a whole; those
  // that differ are left to Collect.
  const SkinnedMeshRenderer* first = nullptr;
  const ModelMesh* firstMesh = nullptr;
  std::vector<std::pair<const ModelMesh*, const std::vector<float>*>> meshes;
  std::vector<double> signature;
  for (size_t i = 0; i < object.componentCount(); ++i) {
    const auto* r = dynamic_cast<const SkinnedMeshRenderer*>(&object.component(i));
    if (!r || !r->enabled()) continue;
    const ModelMesh* m = r->modelMesh();
    if (!m || !m->skinned() || r->bones().empty() || !Bakeable(*r, *r->model, *m)) continue;
    if (!first) {
      first = r;
      firstMesh = m;
    } else if (r->model != first->model || m->jointBones != firstMesh->jointBones ||
               r->shadowCastingMode != first->shadowCastingMode ||
               r->receiveShadows != first->receiveShadows) {
      continue;
    }
    taken.push_back(r);
    meshes.emplace_back(m, &r->blendShapeWeights);
    // The meshes by address and their weights: what the joined upload depends on.
    signature.push_back(double(reinterpret_cast<uintptr_t>(m)));
    signature.insert(signature.end(), r->blendShapeWeights.begin(), r->blendShapeWeights.end());
    // Ends the weights of this mesh. Mesh A with weight 0.5 and mesh B with none give: A, 0.5, -1,
    // B, -1.
    signature.push_back(-1);
  }
  // A single mesh gains nothing from joining. Emptying the list hands it back to Collect's
  // ordinary path.
  if (meshes.size() < 2) {
    taken.clear();
    return;
  }
  std::unique_ptr<GpuMesh>& slot = gpuMeshes_[&object];
  // The weights go into the joined vertices, so a change in any one of them uploads the whole mesh
  // anew.
  if (!slot || slot->model != first->model || slot->signature != signature) {
    if (slot) slot->gpu.Release();
    slot = std::make_unique<GpuMesh>();
    slot->model = first->model;
    slot->signature = signature;
    if (!slot->gpu.UploadJoined(meshes, first->model->materials)) {
      slot.reset();
      taken.clear();
      return;
    }
  }
  slot->lastFrame = frame_;
  Item item;
  item.model = modelMatrix;
  item.casts = first->shadowCastingMode != ShadowCastingMode::Off;
  item.visible = first->shadowCastingMode != ShadowCastingMode::ShadowsOnly;
  item.receives = first->receiveShadows;
  float radius = 0;
  for (const auto& [m, w] : meshes) radius = std::max(radius, m->radius());
  const float scale =
      std::max({glm::length(Vec3(modelMatrix[0])), glm::length(Vec3(modelMatrix[1])),
                glm::length(Vec3(modelMatrix[2]))});
  // The same allowance for a posed body as in CollectModel, taken from the largest of the joined
  // meshes.
  item.radius = radius * scale * 1.6f;
  const Mat4 toLocal = glm::inverse(modelMatrix);
  item.boneOffset = int(bones_.size());
  item.boneCount = int(std::min<size_t>(first->bones().size(), 64));
  // One set of joint matrices serves all the joined meshes, read from the first renderer and its
  // mesh.
  for (int j = 0; j < item.boneCount; ++j) {
    const Transform* t = first->bones()[size_t(j)].get();
    bones_.push_back(t ? toLocal * t->localToWorldMatrix() * firstMesh->inverseBind[size_t(j)]
                       : Mat4(1.0f));
  }
  item.texture = textures_.white().id;
  item.color = {1, 1, 1, 1};
  item.modelGpu = &slot->gpu;
  item.part = 0;
  items_.push_back(item);
}

// A skinned item needs the offset that PoseSkinned gave it; both passes skip items that were not
// posed before they call this.
void SceneRenderer::DrawModelItem(const Item& item) const {
  if (item.boneCount > 0)
    item.modelGpu->DrawPosedPart(item.part, skinner_.buffer(), item.posedOffset);
  else
    item.modelGpu->DrawPart(item.part);
}

// Poses each skinned mesh that a pass will draw, once for both passes; its parts (consecutive
// items with the same joints) share the pose.
void SceneRenderer::PoseSkinned() {
  // Must accept whatever either pass would draw, since an item left unposed is skipped there. It
  // reads inView and inLight, so Cull has to run first.
  auto drawn = [&](const Item& item) {
    return item.boneCount > 0 && ((item.visible && item.inView) ||
                                  (shadowsOn_ && item.casts && !item.blended && item.inLight));
  };
  // A first walk only counts vertices, so that Begin knows the total before any mesh is posed.
  // Both walks need the parts of a mesh next to each other, as Collect left them; DrawItems sorts
  // the list later.
  size_t vertices = 0;
  int last = -1;
  for (const Item& item : items_)
    if (drawn(item) && item.boneOffset != last) {
      vertices += item.modelGpu->vertexCount();
      last = item.boneOffset;
    }
  if (vertices == 0) return;
  skinner_.Begin(vertices);
  last = -1;
  size_t offset = 0;
  for (Item& item : items_) {
    if (!drawn(item)) continue;
    if (item.boneOffset != last) {
      // The pointer into bones_ holds because the list stopped growing when Collect finished.
      offset = skinner_.Pose(*item.modelGpu, &bones_[size_t(item.boneOffset)], item.boneCount);
      last = item.boneOffset;
    }
    item.posedOffset = offset;
    item.posed = true;
  }
  skinner_.End();
}

void SceneRenderer::Render(Engine& engine, int width, int height) {
  stats_ = {};
  ++frame_;
  // Items refer to their joints by offset, so the list must start empty before Collect fills it.
  bones_.clear();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  Camera* camera = ready_ ? ChooseCamera() : nullptr;
  if (!camera) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  items_.clear();
  particleSystems_.clear();
  particleMatrices_.clear();
  // Roots start from the identity, so the matrices built on the way down are world matrices.
  for (Scene* scene : {&engine.activeScene(), &engine.persistentScene()})
    for (size_t i = 0; i < scene->rootCount(); ++i) Collect(scene->root(i), Mat4(1.0f), Swing{});

  const Transform& ct = camera->transform();
  const Vec3 cameraPos = ct.position();
  const Quat cameraRot = ct.rotation();
  const Vec3 forward = cameraRot * math::kForward, up = cameraRot * math::kUp;
  // The view is left-handed, looking along +Z, and the projection maps depth to GL's -1..1. This
  // handedness goes with clockwise front faces in both passes.
  const Mat4 view = glm::lookAtLH(cameraPos, cameraPos + forward, up);
  // A window of height 0 would otherwise divide by zero.
  const float aspect = float(width) / float(std::max(height, 1));
  // A near plane at 0 would ruin the depth values, hence the floor of 0.01.
  const Mat4 projection =
      glm::perspectiveLH_NO(glm::radians(camera->fieldOfView), aspect,
                            std::max(camera->nearClipPlane, 0.01f), camera->farClipPlane);
  const Mat4 viewProj = projection * view;

  Light* sun = FindSun();
  const Vec3 lightDir = sun ? sun->transform().forward() : Vec3{0, -1, 0};
  const Vec3 sunDir = -lightDir;

  // One shadow map for the sun, covering what lies in front of the camera.
  Mat4 lightViewProj(1.0f);
  shadowsOn_ = sun && sun->shadows != LightShadows::None && shadowFbo_ && sun->intensity > 0;
  if (shadowsOn_) {
    // The box is 60 m wide around a point 18 m ahead. Looking level under a sun straight overhead,
    // it covers the ground from 12 m behind the camera to 48 m in front.
    const Vec3 centre = cameraPos + forward * 18.f;
    // An up vector parallel to the view direction gives no usable matrix, so a nearly vertical sun
    // takes the forward axis.
    const Vec3 lightUp = std::fabs(lightDir.y) > 0.99f ? math::kForward : math::kUp;
    const Mat4 lightView = glm::lookAtLH(centre - lightDir * 60.f, centre, lightUp);
    const Mat4 lightProj = glm::orthoLH_NO(-30.f, 30.f, -30.f, 30.f, 1.f, 140.f);
    lightViewProj = lightProj * lightView;
  }
  // The order matters: culling marks what each pass needs, posing handles just that, and the
  // shadow pass already draws the posed vertices.
  Cull(view, *camera, aspect, height, lightViewProj);
  PoseSkinned();
  if (shadowsOn_) {
    DrawShadows(lightViewProj);
    // The shadow pass leaves the viewport at the size of its map.
    glViewport(0, 0, width, height);
  }

  const Color bg = camera->backgroundColor;
  glClearColor(bg.r, bg.g, bg.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const RenderSettings& settings = RenderSettings::Current();
  const Color amb = settings.ambientLight;
  const float ai = settings.ambientIntensity;
  const Color lc = sun ? sun->color : Color{0, 0, 0, 1};
  const float li = sun ? sun->intensity : 0.f;
  // Uniforms belong to a program, so both lit programs get the values of the frame. Resetting
  // litCurrent_ forces the switch, because other code has changed the current program since UseLit
  // last ran.
  for (int textured = 0; textured < 2; ++textured) {
    litCurrent_ = -1;
    UseLit(textured == 1);
    glUniformMatrix4fv(u_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(u_.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    glUniform3f(u_.ambient, amb.r * ai, amb.g * ai, amb.b * ai);
    glUniform3f(u_.lightColor, lc.r * li, lc.g * li, lc.b * li);
    glUniform3f(u_.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform1i(u_.tex, 0);
    glUniform1i(u_.shadow, 1);
    glUniform1f(u_.instanced, 0.f);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  // Later texture binds name no unit and are meant for the material's picture on unit 0.
  glActiveTexture(GL_TEXTURE0);

  // Blended items and particles come last because they mix with what is already behind them, the
  // sky included.
  DrawItems(false, viewProj, lightViewProj, cameraPos);
  // The sky after the opaque world, only where nothing was drawn.
  DrawSky(glm::inverse(viewProj), cameraPos, sunDir);
  DrawItems(true, viewProj, lightViewProj, cameraPos);
  DrawParticles(viewProj, cameraRot * math::kRight, up);
  glBindVertexArray(0);
  glUseProgram(0);
  // Bent meshes of renderers that are gone (or straight again) are let go after a while.
  for (auto it = gpuMeshes_.begin(); it != gpuMeshes_.end();) {
    if (frame_ - it->second->lastFrame > 600) {
      it->second->gpu.Release();
      it = gpuMeshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Expects Cull and PoseSkinned to have run. It leaves the default framebuffer bound, but the
// viewport is for the caller to restore.
void SceneRenderer::DrawShadows(const Mat4& lightViewProj) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Faces turned away from the sun make the map: no acne on lit faces, and an upward plane
  // (a floor) costs nothing here.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_FRONT);
  glUseProgram(shadowProgram_);
  const GLint model = glGetUniformLocation(shadowProgram_, "uModel");
  glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uLightViewProj"), 1, GL_FALSE,
                     &lightViewProj[0][0]);
  glUniform1f(shadowInstanced_, 0.f);
  batchItems_.clear();
  for (const Item& item : items_) {
    if (!item.casts || item.blended || !item.inLight) continue;
    if (item.modelGpu && item.boneCount == 0) {
      // Rigid model parts are only gathered here and drawn together below. The pointers hold
      // because items_ is neither sorted nor resized before DrawBatches is done.
      batchItems_.push_back(&item);
      continue;
    }
    if (item.boneCount > 0 && !item.posed) continue;
    glUniformMatrix4fv(model, 1, GL_FALSE, &item.model[0][0]);
    if (item.modelGpu)
      DrawModelItem(item);
    else
      item.coarse->Draw();  // the map is too coarse to show the facets' difference
    ++stats_.drawCalls;
  }
  // Switched on for the batches alone and off again, since uModel is ignored while it is set.
  glUniform1f(shadowInstanced_, 1.f);
  DrawBatches(true);
  glUniform1f(shadowInstanced_, 0.f);
  glCullFace(GL_BACK);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws batchItems_ grouped by mesh part and look, each group in one instanced call.
void SceneRenderer::DrawBatches(bool shadow) {
  if (batchItems_.empty()) return;
  // Mesh and part are compared first, so items equal in these are neighbours whatever their look.
  // That lets the shadow pass form larger groups from the same order.
  auto key = [](const Item* a, const Item* b) {
    if (a->modelGpu != b->modelGpu) return a->modelGpu < b->modelGpu;
    if (a->part != b->part) return a->part < b->part;
    if (a->texture != b->texture) return a->texture < b->texture;
    if (a->receives != b->receives) return a->receives < b->receives;
    if (a->lit != b->lit) return a->lit < b->lit;
    return std::tie(a->color.x, a->color.y, a->color.z, a->color.w) <
           std::tie(b->color.x, b->color.y, b->color.z, b->color.w);
  };
  // A depth map shows no colour or texture, so for shadows the same part is enough.
  auto same = [&](const Item* a, const Item* b) {
    return a->modelGpu == b->modelGpu && a->part == b->part &&
           (shadow || (a->texture == b->texture && a->receives == b->receives && a->lit == b->lit &&
                       a->color == b->color));
  };
  std::sort(batchItems_.begin(), batchItems_.end(), key);
  instances_.clear();
  // Written in sorted order, so that each group's matrices are contiguous in the buffer.
  for (const Item* item : batchItems_) instances_.push_back(item->model);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Replaces the buffer's whole storage, so draws already queued from the shadow pass keep the
  // matrices they were given.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances_.size() * sizeof(Mat4)), instances_.data(),
               GL_STREAM_DRAW);
  GLuint boundTexture = ~0u;
  for (size_t i = 0; i < batchItems_.size();) {
    size_t j = i + 1;
    while (j < batchItems_.size() && same(batchItems_[i], batchItems_[j])) ++j;
    const Item& item = *batchItems_[i];
    if (!shadow) {
      // White multiplies by 1, so the program without a picture lookup gives the same result for
      // less work. It must be chosen first, as the uniforms below go to the current program.
      UseLit(item.texture != textures_.white().id);
      glUniform4f(u_.color, item.color.x, item.color.y, item.color.z, item.color.w);
      glUniform2f(u_.uvScale, 1, 1);
      glUniform2f(u_.uvOffset, 0, 0);
      glUniform1f(u_.lit, item.lit ? 1.f : 0.f);
      glUniform1f(u_.shadowOn, shadowsOn_ && item.receives ? 1.f : 0.f);
      if (item.texture != boundTexture) {
        glBindTexture(GL_TEXTURE_2D, item.texture);
        boundTexture = item.texture;
      }
    }
    // A matrix is 64 bytes: with groups of 3 and 2 items, the second starts at byte 192.
    item.modelGpu->DrawInstanced(item.part, instanceVbo_, i * sizeof(Mat4), int(j - i));
    ++stats_.drawCalls;
    i = j;
  }
}

// Skips the switch when the program is already current, and points u_ at its locations. Code that
// calls glUseProgram itself has to set litCurrent_ to -1 afterwards, as DrawSky does; otherwise
// uniforms would go to the wrong program.
void SceneRenderer::UseLit(bool textured) {
  if (litCurrent_ == int(textured)) return;
  litCurrent_ = int(textured);
  glUseProgram(litPrograms_[size_t(textured)]);
  u_ = litUniforms_[size_t(textured)];
}

// Sets both programs, because a batch or item may use either one.
void SceneRenderer::SetLitInstanced(bool on) {
  for (bool textured : {true, false}) {
    UseLit(textured);
    glUniform1f(u_.instanced, on ? 1.f : 0.f);
  }
}

void SceneRenderer::DrawSky(const Mat4& invViewProj, Vec3 cameraPos, Vec3 sunDir) {
  const Material& sky = RenderSettings::skyboxMaterial();
  glEnable(GL_DEPTH_TEST);
  // The sky lies at depth 1 exactly, the value the buffer was cleared to; a strict less-than would
  // reject it everywhere.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(skyProgram_);
  litCurrent_ = -1;
  const GLuint p = skyProgram_;
  glUniformMatrix4fv(glGetUniformLocation(p, "uInvViewProj"), 1, GL_FALSE, &invViewProj[0][0]);
  glUniform3f(glGetUniformLocation(p, "uCameraPos"), cameraPos.x, cameraPos.y, cameraPos.z);
  glUniform3f(glGetUniformLocation(p, "uSunDir"), sunDir.x, sunDir.y, sunDir.z);
  // A material without the property falls back to the given default.
  auto value = [&](const char* name, float fallback) {
    return sky.HasProperty(name) ? sky.GetFloat(name) : fallback;
  };
  glUniform1f(glGetUniformLocation(p, "uExposure"), value("_Exposure", 1.3f));
  glUniform1f(glGetUniformLocation(p, "uThickness"), value("_AtmosphereThickness", 1.f));
  glUniform1f(glGetUniformLocation(p, "uSunSize"), value("_SunSize", 0.04f));
  glBindVertexArray(emptyVao_);
  // The corners come from gl_VertexID: (-1, -1), (3, -1) and (-1, 3), a triangle that covers the
  // whole screen with no seam across it.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

// Called once for opaque and once for blended items. The matrices go unnamed because Render has
// already set them in both lit programs.
void SceneRenderer::DrawItems(bool blended, const Mat4&, const Mat4&, Vec3) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  if (blended) {
    // Opaque items go to the front and blended ones follow, farthest first, so that nearer ones
    // mix over them. Items at equal depth keep the order they have.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return a.blended && b.blended ? a.depth > b.depth : !a.blended && b.blended;
    });
    glEnable(GL_BLEND);
    // Alpha is blended apart from colour so that the picture stays opaque: 0.5 over 1 gives 0.5 +
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // A blended surface must not hide another behind it through the depth buffer; the sorting does
    // that work.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
  } else {
    // Nearest first: what lies behind fails the depth test before it is shaded. Floors and
    // walls, large enough to lie behind most of the rest, go after everything else.
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      if (a.blended != b.blended) return !a.blended;
      const bool la = a.radius > kLargeRadius, lb = b.radius > kLargeRadius;
      return la != lb ? lb : a.depth < b.depth;
    });
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
  }
  GLuint boundTexture = ~0u;
  // Primitives have no vertex colours: the constant white stands in for them.
  glVertexAttrib4f(3, 1, 1, 1, 1);
  batchItems_.clear();
  // Decides both what is batched and what the loop below skips, so no item is drawn twice or lost.
  // Double-sided parts stay out because DrawBatches leaves culling switched on.
  auto batched = [&](const Item& item) {
    return !blended && item.modelGpu && item.boneCount == 0 && !item.doubleSided && item.visible &&
           item.inView;
  };
  if (!blended) {
    // Props first (they are near and small), in one call per mesh part.
    for (const Item& item : items_)
      if (batched(item)) batchItems_.push_back(&item);
    SetLitInstanced(true);
    DrawBatches(false);
    SetLitInstanced(false);
    glBindTexture(GL_TEXTURE_2D, textures_.white().id);
  }
  bool culling = !blended;
  for (const Item& item : items_) {
    if (item.blended != blended || !item.visible || !item.inView || batched(item)) continue;
    if (item.boneCount > 0 && !item.posed) continue;
    // culling mirrors the GL state. It is wrong for an item exactly when the two flags are equal,
    // so GL is called only on a change.
    if (!blended && item.doubleSided == culling) {
      culling = !item.doubleSided;
      if (culling)
        glEnable(GL_CULL_FACE);
      else
        glDisable(GL_CULL_FACE);
    }
    UseLit(item.texture != textures_.white().id);
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, &item.model[0][0]);
    // The inverse transpose keeps normals at right angles to the surface under uneven scale:
    // stretched by 2 along x, the direction (1, 1, 0) becomes (0.5, 1, 0).
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix3fv(u_.normalMat, 1, GL_FALSE, &normal[0][0]);
    glUniform4f(u_.color, item.color.x, item.color.y, item.color.z, item.color.w);
    glUniform2f(u_.uvScale, item.uvScale.x, item.uvScale.y);
    glUniform2f(u_.uvOffset, item.uvOffset.x, item.uvOffset.y);
    glUniform1f(u_.lit, item.lit ? 1.f : 0.f);
    glUniform1f(u_.shadowOn, shadowsOn_ && item.receives ? 1.f : 0.f);
    if (item.texture != boundTexture) {
      glBindTexture(GL_TEXTURE_2D, item.texture);
      boundTexture = item.texture;
    }
    if (item.modelGpu)
      DrawModelItem(item);
    else
      (item.far ? item.coarse : item.mesh)->Draw();
    ++stats_.drawCalls;
  }
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
}

// Leaves out what lies outside the view (and the light's box) and picks the coarse mesh for
// what is small on screen.
void SceneRenderer::Cull(const Mat4& view, const Camera& camera, float aspect, int height,
                         const Mat4& lightViewProj) {
  // Half the view's height at distance 1; the field of view is the vertical one. Each item is
  // tested as a sphere around its origin, so its radius must be measured from there.
  const float tanY = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  const float tanX = tanY * aspect;
  // Unit normals of the side planes in view space, pointing out of the view.
  const Vec3 right = glm::normalize(Vec3{1, 0, -tanX}), top = glm::normalize(Vec3{0, 1, -tanY});
  // How many pixels one unit covers at distance 1. At height 1080 and 60 degrees that is about
  // 935.
  const float focalPixels = float(height) * 0.5f / tanY;
  for (Item& item : items_) {
    const Vec3 v(view * Vec4(Vec3(item.model[3]), 1.f));
    const float r = item.radius;
    item.depth = v.z;
    // The view is symmetric, so absolute values let one plane stand for left and right, another
    // for top and bottom. With tanX at 1, a point at x 5 and z 4 lies 0.71 outside and stays if
    // the radius is larger.
    item.inView = v.z + r > camera.nearClipPlane && v.z - r < camera.farClipPlane &&
                  glm::dot(Vec3{std::fabs(v.x), 0, v.z}, right) < r &&
                  glm::dot(Vec3{0, std::fabs(v.y), v.z}, top) < r;
    // Small means under 120 pixels across. At 935 pixels, a sphere of radius 1 measures about 94
    // at 20 m and goes coarse, but 125 at 15 m and does not. The first test avoids dividing when
    // the camera is inside or beyond the sphere.
    item.far = v.z > r && r * 2 / v.z * focalPixels < 120.f;
    // Outside the light's box, nothing of it lands on the shadow map.
    const Vec4 p = lightViewProj * Vec4(Vec3(item.model[3]), 1.f);
    const float margin = r / 30.f;  // the box is 60 m across
    item.inLight = std::fabs(p.x) <= 1 + margin && std::fabs(p.y) <= 1 + margin;
  }
}

// Particles as camera-facing quads. Each particle's path is a pure function of its index and
// age, so nothing is kept between frames: the live ones are the last `rate x lifetime`
// emitted, leaving the emitter in a cone around its +Z.
void SceneRenderer::DrawParticles(const Mat4&, Vec3 right, Vec3 up) {
  if (particleSystems_.empty()) return;
  particleVertices_.clear();
  particleIndices_.clear();
  constexpr int kMaxPerSystem = 400;
  for (size_t s = 0; s < particleSystems_.size(); ++s) {
    const auto* ps = static_cast<const ParticleSystem*>(particleSystems_[s]);
    const Mat4& m = particleMatrices_[s];
    const float rate = std::max(ps->emission.rateOverTime, 0.f);
    const float life = std::max(ps->startLifetime, 0.01f);
    // The age below divides by the rate, so a system that emits nothing stops here.
    if (rate <= 0) continue;
    const int64_t emitted = ps->particleCount();
    // A rate of 10 and a life of 2 give 21 candidates; the age test drops any that has expired. k
    // counts back from the newest, so the cap of 400 leaves out the oldest.
    const int alive = int(std::min<int64_t>({emitted, int64_t(rate * life) + 1, kMaxPerSystem}));
    const Vec3 origin(m[3]);
    const Vec3 axisZ = math::Normalized(Vec3(m[2])), axisX = math::Normalized(Vec3(m[0])),
               axisY = math::Normalized(Vec3(m[1]));
    const Color c = ps->startColor;
    for (int k = 0; k < alive; ++k) {
      // The number a particle was emitted with, which stays the same as it ages while k moves up.
      // Its direction is drawn from this and so does not jump between frames.
      const auto id = uint32_t(emitted - 1 - k);
      // The fraction is the part of an interval passed since the last emission. At rate 10 and
      // time 1.23 it is 0.3, so particle k = 2 is 0.23 old. The product is taken in double to keep
      // the fraction exact at long times.
      const float age = (float(k) + float(std::fmod(double(ps->time()) * rate, 1.0))) / rate;
      if (age > life) continue;
      // At most 0.45 sideways for 1 forward, a cone of about 24 degrees to each side. The two
      // hashes take odd and even inputs, so spread and turn are unrelated.
      const float spread = 0.45f * Unit(Hash(id * 2 + 1));
      const float turn = 6.2831853f * Unit(Hash(id * 2 + 2));
      const Vec3 dir =
          math::Normalized(axisZ + (axisX * std::cos(turn) + axisY * std::sin(turn)) * spread);
      const Vec3 p = origin + dir * ps->startSpeed * age;
      const float half = ps->startSize * 0.5f;
      const auto base = uint32_t(particleVertices_.size());
      // Corners run lower left, lower right, upper right, upper left; the indices split them along
      // the diagonal from 0 to 2.
      for (int corner = 0; corner < 4; ++corner) {
        const float sx = (corner == 1 || corner == 2) ? 1.f : -1.f;
        const float sy = corner >= 2 ? 1.f : -1.f;
        particleVertices_.push_back(
            {p + (right * sx + up * sy) * half, {0, 0, -1}, {sx * 0.5f + 0.5f, sy * 0.5f + 0.5f}});
      }
      for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) particleIndices_.push_back(base + i);
    }
    if (particleVertices_.empty()) continue;
    particleMesh_.Upload(particleVertices_, particleIndices_);
    // The corners are already in world space, so the model matrix must not move them again.
    const Mat4 identity(1.0f);
    const glm::mat3 normal(1.0f);
    UseLit(true);
    glUniformMatrix4fv(u_.model, 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix3fv(u_.normalMat, 1, GL_FALSE, &normal[0][0]);
    glUniform4f(u_.color, c.r, c.g, c.b, c.a * 0.8f);
    glUniform2f(u_.uvScale, 1, 1);
    glUniform2f(u_.uvOffset, 0, 0);
    glUniform1f(u_.lit, 0);
    glUniform1f(u_.shadowOn, 0);
    glVertexAttrib4f(3, 1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, textures_.Get(ps->texture.path).id);
    glEnable(GL_BLEND);
    // Adds the particles' light to the picture. Adding gives the same sum in any order, which is
    // why they need no sorting.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    particleMesh_.Draw();
    ++stats_.drawCalls;
    // Every system has its own colour and texture and so its own draw; the shared lists are
    // emptied for the next.
    particleVertices_.clear();
    particleIndices_.clear();
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

#else  // no render data in this build: a black frame

// Init and Release serve both builds, and these bodies implement the same declarations as the ones
// above: a changed signature has to be changed in both halves.
void SceneRenderer::Collect(SceneObject&, const Mat4&, const Swing&) {}
const ModelMeshGpu* SceneRenderer::GpuFor(const ModelRef&, const ModelMesh&, const void*,
                                          const std::vector<float>*, bool) {
  return nullptr;
}
void SceneRenderer::CollectModel(const Renderer&, const ModelRef&, const ModelMesh&, const Mat4&,
                                 const std::vector<float>*, const std::vector<Ref<Transform>>*) {}
void SceneRenderer::DrawModelItem(const Item&) const {}
void SceneRenderer::PoseSkinned() {}
void SceneRenderer::CollectJoined(SceneObject&, const Mat4&, std::vector<const Renderer*>&) {}
void SceneRenderer::DrawBatches(bool) {}
void SceneRenderer::UseLit(bool) {}
void SceneRenderer::SetLitInstanced(bool) {}
void SceneRenderer::Cull(const Mat4&, const Camera&, float, int, const Mat4&) {}
void SceneRenderer::DrawShadows(const Mat4&) {}
void SceneRenderer::DrawSky(const Mat4&, Vec3, Vec3) {}
void SceneRenderer::DrawItems(bool, const Mat4&, const Mat4&, Vec3) {}
void SceneRenderer::DrawParticles(const Mat4&, Vec3, Vec3) {}
// Still clears the window, so that no leftover contents show behind whatever is drawn on top.
void SceneRenderer::Render(Engine&, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

#endif

}  // namespace sd::desktop
