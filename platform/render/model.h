#pragma once
// Models: glTF 2.0 binary files (content/assets/models/*.glb) read into plain data that both the
// headless world (triangles for colliders and the navigation bake, bones, clip timings) and the
// desktop renderer (vertex arrays, materials, embedded pictures) use. Read through the asset
// cache (Assets::Load<Model>), so every renderer naming a model shares one copy; nothing here
// touches a GPU. A file that does not parse is a logged problem naming the file, never a crash.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {

// A bone of the model's skeleton, in its rest pose (local to its parent bone, or to the model
// for a root bone). Parents come before their children.
struct ModelBone {
  std::string name;
  int parent = -1;
  Vec3 position{0, 0, 0};
  Quat rotation = math::kIdentity;
  Vec3 scale{1, 1, 1};
};

struct ModelMaterial {
  std::string name;
  Color baseColor{1, 1, 1, 1};
  int image = -1;  // index into Model::images, or -1
  bool blended = false;
  bool doubleSided = false;
};

// A picture embedded in the file, still encoded (PNG or JPEG); the desktop decodes it.
struct ModelImage {
  std::string mimeType;
  std::vector<uint8_t> bytes;
};

struct ModelMorph {
  std::string name;
  std::vector<Vec3> positions;  // offsets, one per vertex (empty: none)
  std::vector<Vec3> normals;
};

// One mesh: its primitives joined into one vertex list with a range of indices per material,
// in the engine's frame (glTF's X mirrored). Vertices are in the mesh's own space (a prop's
// moving part has its pivot at the origin); `placement` is where the file puts that space in
// the model. Skinned meshes are in bind pose, moved by their joints.
struct ModelMesh {
  struct Part {
    uint32_t firstIndex = 0, indexCount = 0;
    int material = -1;  // -1: plain white
  };
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Vec2> uvs;                        // empty when the file has none
  std::vector<Vec4> colors;                     // empty when the file has none
  std::vector<std::array<uint16_t, 4>> joints;  // indices into `jointBones`; empty: rigid
  std::vector<Vec4> weights;                    // same index as `joints`, heaviest first
  int influences = 0;                           // the most joints any vertex has a weight on (0..4)
  std::vector<uint32_t> indices;                // triangles
  std::vector<Part> parts;
  std::vector<ModelMorph> morphs;
  std::vector<int> jointBones;    // the bone of each joint slot
  std::vector<Mat4> inverseBind;  // same index as `jointBones`
  Vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
  Mat4 placement{1.0f};
  bool skinned() const { return !jointBones.empty() && !joints.empty(); }
  // The distance from the origin to the farthest corner of the bounds.
  float radius() const;
};

// A keyframed channel of a clip, on one bone.
struct ModelChannel {
  enum class Path : uint8_t { Translation, Rotation, Scale };
  int bone = 0;
  Path path = Path::Translation;
  bool step = false;         // step interpolation (else linear)
  std::vector<float> times;  // seconds, rising
  std::vector<Vec4> values;  // xyz for translation and scale, xyzw for rotation
};

struct ModelAnimation {
  std::string name;
  float length = 0;  // seconds: the last key of any channel
  std::vector<ModelChannel> channels;
};

class Model {
 public:
  static std::shared_ptr<Model> LoadAsset(const std::string& assetPath);
  // Reads a binary glTF held in memory; problems are logged against `assetPath` and give null.
  static std::shared_ptr<Model> FromGlb(const uint8_t* data, size_t size,
                                        const std::string& assetPath);

  std::string assetPath;
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<ModelImage> images;
  std::vector<ModelBone> bones;  // the joints of every skin (all nodes when it has no skin)
  std::vector<ModelAnimation> animations;

  const ModelMesh* FindMesh(std::string_view name) const;
  int FindBone(std::string_view name) const;  // -1 when none
  const ModelAnimation* FindAnimation(std::string_view name) const;
  // The names of the meshes, for messages ("Body, Hair").
  std::string MeshNames() const;
};
using ModelRef = std::shared_ptr<const Model>;

}  // namespace sd

namespace sd::reflect {
// A model field names a model asset; readers share the cached model.
template <>
struct Codec<ModelRef> {
  static bool Read(const Value& v, ModelRef& out, Context& c);
  static std::string Print(const ModelRef& v, const Registry& r);
};
}  // namespace sd::reflect
