#pragma once
// The primitive meshes every renderer draws with, in object space: a unit box, a sphere of
// diameter 1, a capsule and a cylinder 2 high and 1 across, a 10 x 10 plane facing +Y and a
// unit quad facing -Z. Every triangle is wound clockwise seen from outside (the side its
// normal points to), which is how they appear on screen under the left-handed projection.

#include <array>
#include <cstdint>
#include <vector>

#include "app/desktop/gl_util.h"
#include "platform/render/model.h"

namespace sd::desktop {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane, Quad, Count };

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
};

// `coarse` gives the same shape with fewer facets, for distant objects and the shadow map.
MeshData MakePrimitive(Primitive primitive, bool coarse = false);

// A model's mesh on the GPU: positions, normals, UVs, vertex colours and skin joints and
// weights (attribute slots 0-5), with its parts drawn one range of indices each. Meshes with
// blend shapes weighted above zero are uploaded again, morphed, when their weights change.
// A skinned mesh is posed by the Skinner (skinning.h) and drawn from its posed vertices.
class ModelMeshGpu {
 public:
  // What posing reads of a skinned mesh's vertex: its place and normal as uploaded (blend
  // shapes applied) and its joints, heaviest first.
  struct SkinVertex {
    Vec3 position, normal;
    Vec4 weights;
    std::array<uint16_t, 4> joints;
  };

  ModelMeshGpu() = default;
  ModelMeshGpu(const ModelMeshGpu&) = delete;
  ModelMeshGpu& operator=(const ModelMeshGpu&) = delete;
  ~ModelMeshGpu() = default;  // GL objects go in Release, with the context current

  // `weights` are 0..100 per morph (may be shorter); with `bake`, each part's base colour is
  // multiplied into its vertex colours and the parts draw as one. False for an empty mesh.
  bool Upload(const ModelMesh& mesh, const std::vector<float>* weights = nullptr,
              const std::vector<ModelMaterial>* bake = nullptr);
  // Several meshes of one model on one skeleton as one mesh (each bent by its weights, its
  // parts' colours baked), drawn in one call.
  bool UploadJoined(
      const std::vector<std::pair<const ModelMesh*, const std::vector<float>*>>& meshes,
      const std::vector<ModelMaterial>& materials);
  // Uploads again only when the weights differ from the last upload's.
  void Morph(const ModelMesh& mesh, const std::vector<float>& weights);
  void DrawPart(size_t part) const;
  // A part with the positions and normals read from `posed` (as the Skinner writes them, six
  // floats a vertex) from byte `offset`; UVs and colours are the mesh's own.
  void DrawPosedPart(size_t part, GLuint posed, size_t offset) const;
  size_t vertexCount() const { return vertexCount_; }
  const std::vector<SkinVertex>& skinVertices() const { return skin_; }  // empty: rigid
  // `count` instances, their model matrices read from `instances` (bound as an array buffer)
  // starting at byte `offset`.
  void DrawInstanced(size_t part, GLuint instances, size_t offset, int count) const;
  size_t partCount() const { return parts_.size(); }
  int influences() const { return influences_; }  // joints per vertex the skinning reads
  void Release();

 private:
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLuint posedVao_ = 0;  // skinned meshes: UVs, colours and indices, positions set per draw
  size_t vertexCount_ = 0;
  std::vector<SkinVertex> skin_;
  std::vector<std::pair<uint32_t, uint32_t>> parts_;  // first index, count
  std::vector<float> weights_;
  const std::vector<ModelMaterial>* bake_ = nullptr;
  int influences_ = 4;
};

}  // namespace sd::desktop
