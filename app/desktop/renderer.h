#pragma once
// The 3D renderer of the desktop frontend: the main camera's view of every live scene, lit by
// the sun (a directional light) with one shadow map, in front of a procedural sky driven by
// the sky material and the sun's height; mesh renderers as primitives with their material's
// colour and picture, or as a model's mesh with its materials (repeated props drawn instanced,
// one call per mesh part), skinned meshes posed by their bones' matrices once a frame for
// both passes (skinning.h) and bent by their blend shapes, sprites and particle
// billboards blended on top. Reads the render data of platform/render in the render phase, after
// the engine's frame; it changes nothing.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/desktop/gl_util.h"
#include "app/desktop/meshes.h"
#include "app/desktop/skinning.h"
#include "app/desktop/textures.h"
#include "platform/core/core.h"

namespace sd {
class Camera;
class Renderer;
class Engine;
class SceneObject;
}  // namespace sd

namespace sd::desktop {

class SceneRenderer {
 public:
  struct Stats {
    int objects = 0;    // active objects visited
    int drawCalls = 0;  // of the last frame, shadow pass included
  };

  explicit SceneRenderer(TextureCache& textures) : textures_(textures) {}
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // With the GL context current; false (logged) when the shaders do not build.
  bool Init(int shadowMapSize = 1024);
  // Draws one frame into the default framebuffer of `width` x `height` pixels.
  void Render(Engine& engine, int width, int height);
  void Release();
  const Stats& stats() const { return stats_; }

 private:
  struct Item {
    Mat4 model;
    const Mesh* mesh = nullptr;
    const Mesh* coarse = nullptr;  // the same shape with fewer facets (or the same mesh)
    float radius = 0;              // of a sphere around the object's origin holding the mesh
    Vec4 color;
    GLuint texture;
    Vec2 uvScale{1, 1}, uvOffset{0, 0};
    bool lit = true;
    bool casts = true;
    bool receives = true;
    bool visible = true;  // ShadowsOnly renderers are only in the shadow pass
    bool inView = true;   // inside the camera's view
    bool inLight = true;  // inside the sun's shadow box
    bool far = false;     // small on screen: drawn coarse
    bool blended = false;
    float depth = 0;  // distance along the view, for blending back to front
    // A model's mesh part instead of a primitive; skinned ones have `boneCount` matrices
    // from `boneOffset` in bones_, and once posed their vertices from `posedOffset` in the
    // skinner's buffer.
    const ModelMeshGpu* modelGpu = nullptr;
    size_t part = 0;
    int boneOffset = 0, boneCount = 0;
    bool posed = false;
    size_t posedOffset = 0;
    bool doubleSided = false;
  };
  // Model meshes on the GPU: shared per mesh, or per renderer while its blend shapes bend it.
  struct GpuMesh {
    ModelRef model;  // keeps the mesh alive
    ModelMeshGpu gpu;
    uint64_t lastFrame = 0;
    std::vector<double> signature;  // of a joined mesh: its meshes and their weights
  };
  const ModelMeshGpu* GpuFor(const ModelRef& model, const ModelMesh& mesh, const void* owner,
                             const std::vector<float>* weights, bool bake);
  void DrawBatches(bool shadow);
  void CollectModel(const Renderer& r, const ModelRef& model, const ModelMesh& mesh,
                    const Mat4& modelMatrix, const std::vector<float>* weights,
                    const std::vector<Ref<Transform>>* bones);
  void DrawModelItem(const Item& item) const;
  void PoseSkinned();
  // The skinned meshes on one object that can draw as one; the renderers it took.
  void CollectJoined(SceneObject& object, const Mat4& modelMatrix,
                     std::vector<const Renderer*>& taken);
  // The walk of a character as the renderer shows it: while its animator is in a walking or
  // running state, the body bobs and the limbs below it swing with the state's normalised time.
  struct Swing {
    float phase = 0;      // radians
    float amplitude = 0;  // 0: standing
  };
  void Collect(SceneObject& object, const Mat4& parent, const Swing& swing);
  void Cull(const Mat4& view, const Camera& camera, float aspect, int height,
            const Mat4& lightViewProj);
  void DrawShadows(const Mat4& lightViewProj);
  void DrawSky(const Mat4& invViewProj, Vec3 cameraPos, Vec3 sunDir);
  void DrawItems(bool blended, const Mat4& viewProj, const Mat4& lightViewProj, Vec3 cameraPos);
  void DrawParticles(const Mat4& viewProj, Vec3 cameraRight, Vec3 cameraUp);

  TextureCache& textures_;
  bool ready_ = false;
  std::array<GLuint, 2> litPrograms_{};  // plain colours, and with the material's picture
  int litCurrent_ = -1;                  // which is in use, -1: another program
  GLuint shadowProgram_ = 0, skyProgram_ = 0;
  GLuint emptyVao_ = 0;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 1024;
  std::array<Mesh, size_t(Primitive::Count)> meshes_, coarseMeshes_;
  Mesh particleMesh_;
  std::vector<Item> items_;
  std::unordered_map<const void*, std::unique_ptr<GpuMesh>> gpuMeshes_;
  std::vector<Mat4> bones_;
  uint64_t frame_ = 0;
  GLint shadowInstanced_ = -1;
  Skinner skinner_;
  GLuint instanceVbo_ = 0;
  std::vector<const Item*> batchItems_;  // model parts drawn instanced this pass
  std::vector<Mat4> instances_;
  std::vector<const Renderer*> taken_;
  std::vector<const void*> particleSystems_;
  std::vector<Mat4> particleMatrices_;
  std::vector<Vertex> particleVertices_;
  std::vector<uint32_t> particleIndices_;
  Stats stats_;
  bool shadowsOn_ = false;
  // Uniform locations of the lit programs; u_ holds those of the one in use.
  struct LitUniforms {
    GLint viewProj, model, normalMat, lightViewProj, color, tex, shadow, lightDir, lightColor,
        ambient, lit, shadowOn, uvScale, uvOffset, instanced;
  };
  std::array<LitUniforms, 2> litUniforms_{};
  LitUniforms u_{};
  void UseLit(bool textured);
  void SetLitInstanced(bool on);  // in both lit programs
};

}  // namespace sd::desktop
