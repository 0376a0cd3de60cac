/*
 * Builds a glTF scene in memory and returns it as the bytes of a binary glTF file. The builder
 * gathers everything in one tinygltf model, and its helpers append an element and return that
 * element's index, which later elements store as their reference. Data and parents therefore have
 * to be added before whatever refers to them. The arm function follows that order: nodes, skin,
 * materials, meshes, clips, and last the writing to bytes.
 */
#pragma once
// Small binary glTF files written with tinygltf's writer, for the model, skinning and clip
// tests: a four-bone arm (Hips > UpperArm.L > LowerArm.L > Hand.L) with a skinned quad "Body"
// carrying a "Weight" morph, an unskinned triangle "Hat", and the clips "Walk" (the hips travel
// 1.6 m forward over one second while the elbow bends 90 degrees) and "Wave" (the hand turns).
// Coordinates are written in glTF's frame; the engine reads X mirrored.

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/internal/gltf.h"

namespace sd::test {

class GltfBuilder {
 public:
  // Public so that callers can add what the helpers don't cover or alter an entry afterwards.
  // Indices already handed out stay right only while entries are appended, not removed or
  // reordered.
  tinygltf::Model m;

  // Creates buffer 0 and scene 0, which Raw and Node use without checking that they exist.
  GltfBuilder() {
    m.asset.version = "2.0";
    m.buffers.emplace_back();
    m.scenes.emplace_back();
    m.defaultScene = 0;
  }

  // An accessor over new bytes of the one buffer.
  int Accessor(const std::vector<float>& values, int type, int target = 0) {
    // The element count is the number of floats divided by the components per element: 12 floats
    // as VEC3 are 4 elements. The list should hold whole elements, since the division drops a
    // remainder.
    return Raw(values.data(), values.size() * 4, TINYGLTF_COMPONENT_TYPE_FLOAT, type,
               values.size() / size_t(tinygltf::GetNumComponentsInType(uint32_t(type))), target);
  }
  int Indices(const std::vector<uint16_t>& values) {
    return Raw(values.data(), values.size() * 2, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
               TINYGLTF_TYPE_SCALAR, values.size(), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  }
  int Joints(const std::vector<uint8_t>& values) {
    return Raw(values.data(), values.size(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
               TINYGLTF_TYPE_VEC4, values.size() / 4, TINYGLTF_TARGET_ARRAY_BUFFER);
  }
  // Appends the bytes to the buffer with a view and an accessor of their own, and returns the
  // accessor's index. The data is copied, so the caller's array may go away afterwards. `bytes`
  // and `count` have to agree, as neither is checked against the other.
  int Raw(const void* data, size_t bytes, int componentType, int type, size_t count, int target) {
    // Padding comes first so that each view starts on a multiple of four, the alignment glTF asks
    // of float data. Three 16-bit indices take 6 bytes, for example, so two zeros go in before the
    // next view.
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the insert, so it is the position of the first new byte.
    view.byteOffset = buf.size();
    view.byteLength = bytes;
    view.target = target;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    m.bufferViews.push_back(view);
    tinygltf::Accessor a;
    a.bufferView = int(m.bufferViews.size() - 1);
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && type == TINYGLTF_TYPE_VEC3) {
      // The writer's readers want bounds on positions.
      std::vector<double> lo(3, 1e30), hi(3, -1e30);
      // The cast holds because this branch is entered for float data only. Every float VEC3 gets
      // bounds per axis here, so normals, morph offsets and translation keys have them as well as
      // positions.
      const auto* f = static_cast<const float*>(data);
      for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], double(f[i * 3 + k]));
          hi[k] = std::max(hi[k], double(f[i * 3 + k]));
        }
      a.minValues = lo;
      a.maxValues = hi;
    }
    m.accessors.push_back(a);
    return int(m.accessors.size() - 1);
  }

  // A negative parent makes the node a root of the scene; otherwise the parent must be the index
  // of a node already added. An empty translation, as "Body" uses, leaves the node without one.
  int Node(const std::string& name, std::vector<double> translation, int parent = -1) {
    tinygltf::Node n;
    n.name = name;
    n.translation = std::move(translation);
    m.nodes.push_back(n);
    const int i = int(m.nodes.size() - 1);
    if (parent >= 0)
      m.nodes[size_t(parent)].children.push_back(i);
    else
      m.scenes[0].nodes.push_back(i);
    return i;
  }

  int Material(const std::string& name, std::vector<double> color) {
    tinygltf::Material mat;
    mat.name = name;
    mat.pbrMetallicRoughness.baseColorFactor = std::move(color);
    m.materials.push_back(mat);
    return int(m.materials.size() - 1);
  }

  // Adds one sampler and one channel that uses it. `values` needs four floats per time for a
  // rotation, which is a quaternion in x, y, z, w order, and three per time for any other path.
  void Channel(tinygltf::Animation& a, int node, const char* path, std::vector<float> times,
               std::vector<float> values) {
    tinygltf::AnimationSampler s;
    s.input = Accessor(times, TINYGLTF_TYPE_SCALAR);
    s.output =
        Accessor(values, std::string(path) == "rotation" ? TINYGLTF_TYPE_VEC4 : TINYGLTF_TYPE_VEC3);
    s.interpolation = "LINEAR";
    a.samplers.push_back(s);
    tinygltf::AnimationChannel c;
    c.sampler = int(a.samplers.size() - 1);
    c.target_node = node;
    c.target_path = path;
    a.channels.push_back(c);
  }

  std::string Glb() {
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The flags ask for compact JSON and the binary container. The model tests search the bytes
    // for text such as "children":[1], which would not match if the JSON were spaced out.
    writer.WriteGltfSceneToStream(&m, out, false, true);
    return out.str();
  }
};

// The arm fixture. `withHand` false leaves the hand bone out of the skeleton (for clips that
// name a bone a character lacks).
inline std::string ArmGlb(bool withHand = true) {
  GltfBuilder b;
  // The bones come first and so are nodes 0 to 3; the tests that patch the file's bytes rely on
  // these numbers.
  const int hips = b.Node("Hips", {0, 1, 0});
  const int upper = b.Node("UpperArm.L", {0.3, 0.4, 0}, hips);
  const int lower = b.Node("LowerArm.L", {0, -0.3, 0}, upper);
  const int hand = withHand ? b.Node("Hand.L", {0, -0.3, 0}, lower) : -1;

  tinygltf::Skin skin;
  skin.name = "Arm.Skeleton";
  skin.joints = {hips, upper, lower};
  std::vector<float> ibm;
  // Appends the inverse of a joint's rest placement, given its world position. The bones have no
  // rest rotation, so the inverse is a move by the negated position, kept in the last four floats
  // because glTF matrices are column by column.
  auto translate = [&](float x, float y, float z) {
    const float mat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -x, -y, -z, 1};
    ibm.insert(ibm.end(), mat, mat + 16);
  };
  // World positions, summed down the chain: the upper arm is at 1 + 0.4 = 1.4, the lower arm at
  // 1.4 - 0.3 = 1.1 and the hand at 0.8. The order must be that of `skin.joints`.
  translate(0, 1, 0);
  translate(0.3f, 1.4f, 0);
  translate(0.3f, 1.1f, 0);
  if (withHand) {
    skin.joints.push_back(hand);
    translate(0.3f, 0.8f, 0);
  }
  skin.inverseBindMatrices = b.Accessor(ibm, TINYGLTF_TYPE_MAT4);
  b.m.skins.push_back(skin);

  const int skinMat = b.Material("Skin", {1, 0.5, 0.25, 1});
  const int hatMat = b.Material("Hat", {0.1, 0.2, 0.9, 1});
  {
    tinygltf::Mesh mesh;
    mesh.name = "Body";
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.material = skinMat;
    p.attributes["POSITION"] =
        b.Accessor({0.2f, 1.0f, 0, 0.4f, 1.0f, 0, 0.4f, 1.4f, 0, 0.2f, 1.4f, 0}, TINYGLTF_TYPE_VEC3,
                   TINYGLTF_TARGET_ARRAY_BUFFER);
    p.attributes["NORMAL"] = b.Accessor({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC3,
                                        TINYGLTF_TARGET_ARRAY_BUFFER);
    p.attributes["TEXCOORD_0"] =
        b.Accessor({0, 0, 1, 0, 1, 1, 0, 1}, TINYGLTF_TYPE_VEC2, TINYGLTF_TARGET_ARRAY_BUFFER);
    // These numbers index `skin.joints`, not the nodes. The two lower corners (y = 1.0) follow
    // joint 2, the lower arm, and the two upper ones (y = 1.4) joint 1, the upper arm, each with
    // its full weight in the first slot.
    p.attributes["JOINTS_0"] = b.Joints({2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    p.attributes["WEIGHTS_0"] = b.Accessor({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                           TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
    p.indices = b.Indices({0, 1, 2, 0, 2, 3});
    std::map<std::string, int> target;
    // Morph positions are offsets from the base: at full weight each corner moves 0.1 along X.
    target["POSITION"] = b.Accessor({0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 0, 0, 0.1f, 0, 0},
                                    TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    p.targets.push_back(target);
    mesh.primitives.push_back(p);
    // glTF gives morph targets no name field, so the name goes in the mesh's extras under the
    // customary `targetNames`, in the order of the targets.
    tinygltf::Value::Array names{tinygltf::Value(std::string("Weight"))};
    tinygltf::Value::Object extras;
    extras["targetNames"] = tinygltf::Value(names);
    mesh.extras = tinygltf::Value(extras);
    b.m.meshes.push_back(mesh);
    const int node = b.Node("Body", {});
    b.m.nodes[size_t(node)].mesh = 0;
    b.m.nodes[size_t(node)].skin = 0;
  }
  {
    tinygltf::Mesh mesh;
    mesh.name = "Hat";
    tinygltf::Primitive p;
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.material = hatMat;
    // Has positions only, so readers also meet a mesh without indices, normals or texture
    // coordinates.
    p.attributes["POSITION"] =
        b.Accessor({1, 0, 0, 0, 1, 0, 0, 0, 1}, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
    mesh.primitives.push_back(p);
    b.m.meshes.push_back(mesh);
    const int node = b.Node("Hat", {0, 2, 0});
    b.m.nodes[size_t(node)].mesh = 1;
  }
  {
    tinygltf::Animation walk;
    walk.name = "Walk";
    // Three keys of x, y, z: the hips rise 5 cm halfway and are back at height 1 at the end, while
    // Z goes 0, 0.8, 1.6.
    b.Channel(walk, hips, "translation", {0, 0.5f, 1}, {0, 1, 0, 0, 1.05f, 0.8f, 0, 1, 1.6f});
    // 90 degrees about X over the second: (sin 45, 0, 0, cos 45) at the end.
    b.Channel(walk, lower, "rotation", {0, 1}, {0, 0, 0, 1, 0.70710678f, 0, 0, 0.70710678f});
    b.m.animations.push_back(walk);
  }
  // Without the hand, `hand` is -1 and a channel would have no node to aim at, so the clip is left
  // out too.
  if (withHand) {
    tinygltf::Animation wave;
    wave.name = "Wave";
    b.Channel(wave, hand, "rotation", {0, 0.5f}, {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f});
    b.m.animations.push_back(wave);
  }
  return b.Glb();
}

}  // namespace sd::test
