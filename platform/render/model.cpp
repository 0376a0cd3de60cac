// Reading binary glTF into Model. tinygltf parses the container and the JSON; everything read
// from its buffers is bounds-checked here, because a damaged or hostile file must end as a
// problem message and never as a read past a buffer.

#define TINYGLTF_IMPLEMENTATION
#include "platform/render/model.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/reflect/assets.h"
#include "platform/render/internal/gltf.h"

namespace sd {

namespace {

// Both FromGlb and LoadAsset hold to this limit, LoadAsset before it allocates its buffer. It is
// 268435456 bytes, so the narrowing to unsigned for tinygltf loses nothing.
constexpr size_t kMaxFileBytes = size_t(256) << 20;
constexpr int kMaxDepth = 64;  // node nesting

// Keeps references to the parsed file and the path, so it must not outlive either. Its readers
// return false once a problem is recorded, and the callers pass that false up to FromGlb, which
// reports the text.
struct Reader {
  const tinygltf::Model& g;
  const std::string& path;
  std::string problem;  // the first one; reading stops there

  // Returns false so that a check can record its message and leave in one statement. Later
  // messages are dropped: in ReadMesh a bad weights accessor keeps its own text although "has
  // joints without weights" is raised after it.
  bool Fail(std::string message) {
    if (problem.empty()) problem = std::move(message);
    return false;
  }

  // The bytes of an accessor's elements: where element i starts and the stride between them,
  // after checking that every element lies inside its buffer.
  bool Span(int accessor, int components, const uint8_t*& base, size_t& stride, size_t& count,
            int& componentType, bool& normalized) {
    if (accessor < 0 || size_t(accessor) >= g.accessors.size())
      return Fail("accessor " + std::to_string(accessor) + " does not exist");
    const tinygltf::Accessor& a = g.accessors[size_t(accessor)];
    // An unknown type yields -1 here, which matches no requested count and so is refused by the
    // next check.
    const int have = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    if (have != components)
      return Fail("accessor " + std::to_string(accessor) + " has " + std::to_string(have) +
                  " components where " + std::to_string(components) + " are expected");
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (size <= 0) return Fail("accessor " + std::to_string(accessor) + " has a bad type");
    if (a.sparse.isSparse) return Fail("sparse accessors are not supported");
    count = a.count;
    componentType = a.componentType;
    normalized = a.normalized;
    // An accessor without elements needs no buffer view. The null base is never read, because the
    // callers' loops run zero times.
    if (count == 0) {
      base = nullptr;
      stride = 0;
      return true;
    }
    if (a.bufferView < 0 || size_t(a.bufferView) >= g.bufferViews.size())
      return Fail("accessor " + std::to_string(accessor) + " has no buffer view");
    const tinygltf::BufferView& v = g.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= g.buffers.size())
      return Fail("buffer view " + std::to_string(a.bufferView) + " has no buffer");
    const std::vector<unsigned char>& buffer = g.buffers[size_t(v.buffer)].data;
    const uint64_t element = uint64_t(size) * uint64_t(components);
    // A stride of 0 means the elements are tightly packed, so three floats advance by 12 bytes.
    stride = v.byteStride ? v.byteStride : size_t(element);
    const uint64_t start = uint64_t(v.byteOffset) + uint64_t(a.byteOffset);
    // The last element needs only its own bytes, not a whole stride: 10 elements of 12 bytes at
    // stride 32 need 32 * 9 + 12 = 300 bytes, not 320.
    const uint64_t need = uint64_t(stride) * (uint64_t(count) - 1) + element;
    // The range has to fit both the view and the bytes the buffer really holds, since the view's
    // length is only what the file claims. A stride shorter than an element would make neighbours
    // overlap.
    if (count > (uint64_t(1) << 32) || stride < element || a.byteOffset + need > v.byteLength ||
        start + need > buffer.size())
      return Fail("accessor " + std::to_string(accessor) + " reaches past its buffer");
    base = buffer.data() + start;
    return true;
  }

  // Reads one number at `p`, which must lie in a range that Span has accepted. The wider types go
  // through memcpy because a file's offsets need not be aligned for them. Normalized integers
  // become fractions, so an unsigned byte of 255 reads as 1.
  static float Component(const uint8_t* p, int type, bool normalized) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        // Infinities and NaN become 0 here, so that the bounds, the normalizing and the key time
        // checks further on work with finite input.
        return std::isfinite(f) ? f : 0.f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? float(*p) / 255.f : float(*p);
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto v = float(int8_t(*p));
        // Signed bytes reach one further down than up: -128 / 127 is about -1.008, so it is
        // clamped and reads as -1 just like -127.
        return normalized ? std::max(v / 127.f, -1.f) : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? float(v) / 65535.f : float(v);
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(float(v) / 32767.f, -1.f) : float(v);
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return float(v);
      }
      default:
        return 0.f;
    }
  }

  // Elements of `components` numbers each, as floats.
  bool Floats(int accessor, int components, std::vector<float>& out) {
    const uint8_t* base;
    size_t stride, count;
    int type;
    bool normalized;
    if (!Span(accessor, components, base, stride, count, type, normalized)) return false;
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(type));
    out.resize(count * size_t(components));
    // The result is packed whatever the stride was. With floats at stride 32, component 2 of
    // element 5 is read from byte 5 * 32 + 2 * 4 = 168 and, for three components, stored at index
    // 17.
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < components; ++k)
        out[i * size_t(components) + size_t(k)] =
            Component(base + i * stride + size_t(k * size), type, normalized);
    return true;
  }

  // The same walk as Floats, but the values stay exact, as vertex indices and joint numbers must.
  // Signed and float accessors are refused, narrower types are widened to 32 bits, and the
  // normalized flag has no effect.
  bool Integers(int accessor, int components, std::vector<uint32_t>& out) {
    const uint8_t* base;
    size_t stride, count;
    int type;
    bool normalized;
    if (!Span(accessor, components, base, stride, count, type, normalized)) return false;
    if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      return Fail("accessor " + std::to_string(accessor) + " should hold unsigned integers");
    const int size = tinygltf::GetComponentSizeInBytes(uint32_t(type));
    out.resize(count * size_t(components));
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < components; ++k) {
        const uint8_t* p = base + i * stride + size_t(k * size);
        uint32_t v = 0;
        if (size == 1)
          v = *p;
        else if (size == 2) {
          uint16_t s;
          std::memcpy(&s, p, 2);
          v = s;
        } else {
          std::memcpy(&v, p, 4);
        }
        out[i * size_t(components) + size_t(k)] = v;
      }
    return true;
  }
};

// glTF is right-handed and the engine left-handed, both +Y up and +Z forward: reading mirrors
// X (and swaps two corners of every triangle, so fronts stay fronts).
Mat4 Mirror(const Mat4& a) {
  // The mirror is its own inverse, so this changes the basis on both sides: a translation of (2,
  // 3, 4) becomes (-2, 3, 4). Products survive it, Mirror(a) * Mirror(b) being Mirror(a * b),
  // which lets Convert mirror each node on its own and multiply afterwards.
  const Mat4 m = glm::scale(Mat4(1.0f), Vec3{-1, 1, 1});
  return m * a * m;
}

// A node carries either a whole matrix or separate parts, and the matrix wins. Its 16 numbers are
// column-major as in glm, so they are copied in order. Otherwise the parts combine as translation
// * rotation * scale, with the scale acting first and a missing part counting as identity.
Mat4 GltfNodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = float(n.matrix[size_t(i)]);
    return m;
  }
  Mat4 m(1.0f);
  if (n.translation.size() == 3)
    m = glm::translate(
        m, Vec3(float(n.translation[0]), float(n.translation[1]), float(n.translation[2])));
  // glTF stores a quaternion as x, y, z, w while the constructor takes w first, hence index 3 in
  // front.
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(glm::normalize(Quat(float(n.rotation[3]), float(n.rotation[0]),
                                            float(n.rotation[1]), float(n.rotation[2]))));
  if (n.scale.size() == 3)
    m = glm::scale(m, Vec3(float(n.scale[0]), float(n.scale[1]), float(n.scale[2])));
  return m;
}

Mat4 NodeMatrix(const tinygltf::Node& n) {
  return Mirror(GltfNodeMatrix(n));
}

// Skew and perspective are discarded. A matrix that cannot be taken apart, such as one with a zero
// scale, keeps its translation and gets no rotation and unit scale.
void Decompose(const Mat4& m, Vec3& position, Quat& rotation, Vec3& scale) {
  Vec3 skew;
  Vec4 perspective;
  if (!glm::decompose(m, scale, rotation, position, skew, perspective)) {
    position = Vec3(m[3]);
    rotation = math::kIdentity;
    scale = {1, 1, 1};
    return;
  }
  rotation = glm::normalize(rotation);
}

// Serves positions, normals and morph offsets alike: negating X is linear, so it holds for
// differences as well as for points.
Vec3 At3(const std::vector<float>& f, size_t i) {
  return {-f[i * 3], f[i * 3 + 1], f[i * 3 + 2]};  // mirrored
}

// Joins the triangle primitives of a mesh into one vertex list and one index list, with a Part for
// each primitive. The vertex lists are either empty or as long as the positions. `out.name` must
// be set beforehand because the messages use it. With a null `bake` the vertices stay in the
// mesh's own space, which suits Convert, as it stores the placement separately.
bool ReadMesh(Reader& r, const tinygltf::Mesh& gm, const Mat4* bake, ModelMesh& out) {
  for (const tinygltf::Primitive& p : gm.primitives) {
    // Mode -1 is a primitive that does not state its mode, and triangles are glTF's default.
    // Strips and fans are skipped too.
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) continue;  // lines and points: none
    auto attr = [&](const char* name) {
      auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    const int posAcc = attr("POSITION");
    if (posAcc < 0) return r.Fail("mesh '" + out.name + "' has a primitive without positions");
    std::vector<float> pos, nrm, uv, col, wts;
    std::vector<uint32_t> jnt, idx;
    if (!r.Floats(posAcc, 3, pos)) return false;
    const size_t n = pos.size() / 3;
    // The number of vertices before this primitive. It is added to the primitive's indices and is
    // the length that older lists are padded to, so it must be taken before any vertex is
    // appended.
    const auto base = uint32_t(out.positions.size());
    // Keeping the total at or below 2^31 means that base plus an index still fits in 32 bits.
    if (uint64_t(base) + n > (uint64_t(1) << 31))
      return r.Fail("mesh '" + out.name + "' is too big");
    auto sameCount = [&](const std::vector<float>& v, size_t k, const char* what) {
      if (v.size() == n * k) return true;
      return r.Fail(std::string("mesh '") + out.name + "': " + what +
                    " count differs from positions");
    };
    if (attr("NORMAL") >= 0 && (!r.Floats(attr("NORMAL"), 3, nrm) || !sameCount(nrm, 3, "normal")))
      return false;
    if (attr("TEXCOORD_0") >= 0 &&
        (!r.Floats(attr("TEXCOORD_0"), 2, uv) || !sameCount(uv, 2, "UV")))
      return false;
    // Colours may have three or four components, so the accessor's type is looked at first. The
    // index is tested before that look; a bad index or any other type falls through to 4, and
    // Floats then refuses it.
    if (const int c = attr("COLOR_0"); c >= 0) {
      const int k =
          c < int(r.g.accessors.size()) && r.g.accessors[size_t(c)].type == TINYGLTF_TYPE_VEC3 ? 3
                                                                                               : 4;
      if (!r.Floats(c, k, col) || !sameCount(col, size_t(k), "colour")) return false;
      // Colours without alpha are widened to four numbers with alpha 1, so the code below handles
      // one layout.
      if (k == 3) {
        std::vector<float> rgba(n * 4, 1.f);
        for (size_t i = 0; i < n; ++i)
          for (size_t j = 0; j < 3; ++j) rgba[i * 4 + j] = col[i * 3 + j];
        col = std::move(rgba);
      }
    }
    if (attr("JOINTS_0") >= 0) {
      if (!r.Integers(attr("JOINTS_0"), 4, jnt)) return false;
      if (jnt.size() != n * 4) return r.Fail("mesh '" + out.name + "': joint count differs");
      if (attr("WEIGHTS_0") < 0 || !r.Floats(attr("WEIGHTS_0"), 4, wts) ||
          !sameCount(wts, 4, "weight"))
        return r.Fail("mesh '" + out.name + "' has joints without weights");
    }
    if (p.indices >= 0) {
      if (!r.Integers(p.indices, 1, idx)) return false;
    } else {
      // Without an index list the vertices form triangles in the order they are stored.
      idx.resize(n);
      for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
    }
    if (idx.size() % 3) return r.Fail("mesh '" + out.name + "' has a broken triangle list");
    // Tested against this primitive's own count before base is added; afterwards a bad index could
    // land on a vertex of another primitive unnoticed.
    for (uint32_t i : idx)
      if (i >= n) return r.Fail("mesh '" + out.name + "' indexes a vertex it does not have");

    // The attributes of earlier primitives that this one lacks (or the reverse) get defaults.
    auto pad = [&](auto& list, auto value, bool have) {
      // An attribute that no primitive has had so far stays an empty list. Otherwise the list is
      // brought up to base: if 100 vertices came without normals and this primitive has them, 100
      // default normals go in first.
      if (list.empty() && !have) return;
      list.resize(base, value);
    };
    pad(out.normals, Vec3{0, 1, 0}, !nrm.empty());
    pad(out.uvs, Vec2{0, 0}, !uv.empty());
    pad(out.colors, Vec4{1, 1, 1, 1}, !col.empty());
    pad(out.joints, std::array<uint16_t, 4>{0, 0, 0, 0}, !jnt.empty());
    // Depends on the joints rather than on the weights, so both lists grow together.
    pad(out.weights, Vec4{1, 0, 0, 0}, !jnt.empty());
    // Normals need the inverse transpose to stay perpendicular under uneven scale: stretching X by
    // 2 halves a normal's X before it is normalized again.
    const glm::mat3 normalBake =
        bake ? glm::transpose(glm::inverse(glm::mat3(*bake))) : glm::mat3(1);
    for (size_t i = 0; i < n; ++i) {
      Vec3 v = At3(pos, i);
      if (bake) v = Vec3(*bake * Vec4(v, 1));
      out.positions.push_back(v);
      // The second test matters for the first vertex of a mesh, when the output list is still
      // empty although this primitive has normals. The same pair of tests guards each optional
      // list below.
      if (!out.normals.empty() || !nrm.empty()) {
        Vec3 nv = nrm.empty() ? Vec3{0, 1, 0} : At3(nrm, i);
        if (bake) nv = normalBake * nv;
        const float len = glm::length(nv);
        // A normal of no length cannot be normalized and would give NaN, so it points up instead.
        out.normals.push_back(len > 1e-12f ? nv / len : Vec3{0, 1, 0});
      }
      if (!out.uvs.empty() || !uv.empty())
        out.uvs.push_back(uv.empty() ? Vec2{0, 0} : Vec2{uv[i * 2], uv[i * 2 + 1]});
      if (!out.colors.empty() || !col.empty())
        out.colors.push_back(
            col.empty() ? Vec4{1, 1, 1, 1}
                        : Vec4{col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]});
      if (!out.joints.empty() || !jnt.empty()) {
        std::array<uint16_t, 4> j{0, 0, 0, 0};
        Vec4 w{1, 0, 0, 0};
        if (!jnt.empty()) {
          // A plain cast would wrap joint 65536 to 0 and make it look valid. Clamped to 65535 it
          // is caught by the range check in Convert, unless the skin really has that many joints.
          for (size_t k = 0; k < 4; ++k) j[k] = uint16_t(std::min<uint32_t>(jnt[i * 4 + k], 65535));
          w = {wts[i * 4], wts[i * 4 + 1], wts[i * 4 + 2], wts[i * 4 + 3]};
          const float sum = w.x + w.y + w.z + w.w;
          // Scales the weights to a sum of 1, so 2, 1, 1, 0 become 0.5, 0.25, 0.25, 0. If they add
          // up to almost nothing, the first joint takes the full weight.
          w = sum > 1e-6f ? w / sum : Vec4{1, 0, 0, 0};
          // Heaviest first, so a skinning pass may stop at the mesh's most influences.
          for (int a = 1; a < 4; ++a)
            for (int b = a; b > 0 && w[b] > w[b - 1]; --b) {
              // Weight and joint move as a pair. Weights 0.1, 0.6, 0.3, 0 end as 0.6, 0.3, 0.1, 0,
              // and equal weights keep their file order because the comparison is strict.
              std::swap(w[b], w[b - 1]);
              std::swap(j[size_t(b)], j[size_t(b - 1)]);
            }
          int used = 0;
          for (int k = 0; k < 4; ++k) used += w[k] > 0 ? 1 : 0;
          // Holds the largest number of non-zero weights on any one vertex, and at least 1 once a
          // skinned vertex has been read.
          out.influences = std::max(out.influences, std::max(used, 1));
        }
        out.joints.push_back(j);
        out.weights.push_back(w);
      }
    }
    // Morph targets line up by index across primitives.
    for (size_t t = 0; t < p.targets.size(); ++t) {
      if (out.morphs.size() <= t) out.morphs.resize(t + 1);
      ModelMorph& m = out.morphs[t];
      // Vertices of earlier primitives that lacked this target get a zero offset, so entry i of a
      // morph still belongs to vertex i of the mesh.
      m.positions.resize(base, Vec3{0, 0, 0});
      m.normals.resize(base, Vec3{0, 0, 0});
      std::vector<float> dp, dn;
      auto it = p.targets[t].find("POSITION");
      if (it != p.targets[t].end() && (!r.Floats(it->second, 3, dp) || !sameCount(dp, 3, "morph")))
        return false;
      it = p.targets[t].find("NORMAL");
      if (it != p.targets[t].end() && (!r.Floats(it->second, 3, dn) || !sameCount(dn, 3, "morph")))
        return false;
      for (size_t i = 0; i < n; ++i) {
        m.positions.push_back(dp.empty() ? Vec3{0, 0, 0} : At3(dp, i));
        m.normals.push_back(dn.empty() ? Vec3{0, 0, 0} : At3(dn, i));
      }
    }
    ModelMesh::Part part;
    part.firstIndex = uint32_t(out.indices.size());
    part.indexCount = uint32_t(idx.size());
    // A missing or out of range material becomes -1, so a part never carries an index past the
    // file's material list.
    part.material = p.material >= 0 && size_t(p.material) < r.g.materials.size() ? p.material : -1;
    // The mirror turns each triangle's winding; swapping two corners turns it back.
    for (size_t t = 0; t < idx.size(); t += 3) {
      // With base 100, the triangle 0, 1, 2 is stored as 100, 102, 101.
      out.indices.push_back(base + idx[t]);
      out.indices.push_back(base + idx[t + 2]);
      out.indices.push_back(base + idx[t + 1]);
    }
    out.parts.push_back(part);
  }
  // A later primitive with fewer targets leaves the remaining morphs short, so they are filled
  // with zero offsets up to the final vertex count.
  for (ModelMorph& m : out.morphs) {
    m.positions.resize(out.positions.size(), Vec3{0, 0, 0});
    m.normals.resize(out.positions.size(), Vec3{0, 0, 0});
  }
  // Target names are not a core glTF property but are commonly written to the mesh's extras.
  // Surplus names are ignored, and entries that are not strings fall to the numbered names below.
  if (gm.extras.Has("targetNames") && gm.extras.Get("targetNames").IsArray()) {
    const tinygltf::Value& names = gm.extras.Get("targetNames");
    for (size_t i = 0; i < out.morphs.size() && i < names.ArrayLen(); ++i)
      if (names.Get(int(i)).IsString()) out.morphs[i].name = names.Get(int(i)).Get<std::string>();
  }
  for (size_t i = 0; i < out.morphs.size(); ++i)
    if (out.morphs[i].name.empty()) out.morphs[i].name = "Shape" + std::to_string(i);
  if (!out.positions.empty()) {
    // Starting from a real vertex rather than from zero keeps the origin out of the box when the
    // mesh lies away from it.
    out.boundsMin = out.boundsMax = out.positions.front();
    for (const Vec3& v : out.positions) {
      out.boundsMin = glm::min(out.boundsMin, v);
      out.boundsMax = glm::max(out.boundsMax, v);
    }
  }
  return true;
}

// Turns the channels of one clip into keys relative to each bone's parent bone, in the engine's
// mirrored space. `boneOfNode` gives a node's bone or -1, while `boneParentFix` is indexed by
// bone, so both must come from the same pass in Convert.
bool ReadAnimation(Reader& r, const tinygltf::Animation& ga, const std::vector<int>& boneOfNode,
                   const std::vector<Mat4>& boneParentFix, ModelAnimation& out) {
  for (const tinygltf::AnimationChannel& ch : ga.channels) {
    if (ch.target_node < 0 || size_t(ch.target_node) >= boneOfNode.size()) continue;
    const int bone = boneOfNode[size_t(ch.target_node)];
    if (bone < 0) continue;  // a node outside the skeleton (an armature's own object)
    ModelChannel c;
    c.bone = bone;
    // Numbers in one key: three for translation and scale, four for a rotation.
    int k = 3;
    if (ch.target_path == "translation") {
      c.path = ModelChannel::Path::Translation;
    } else if (ch.target_path == "rotation") {
      c.path = ModelChannel::Path::Rotation;
      k = 4;
    } else if (ch.target_path == "scale") {
      c.path = ModelChannel::Path::Scale;
    } else {
      continue;  // morph weights are not animated by clips
    }
    if (ch.sampler < 0 || size_t(ch.sampler) >= ga.samplers.size())
      return r.Fail("animation '" + out.name + "' names a sampler it does not have");
    const tinygltf::AnimationSampler& s = ga.samplers[size_t(ch.sampler)];
    std::vector<float> times, values;
    if (!r.Floats(s.input, 1, times) || !r.Floats(s.output, k, values)) return false;
    // A cubic key stores an incoming tangent, the value and an outgoing tangent. Only the value is
    // kept, but the count check must allow for all three: 5 rotation keys take 5 * 4 * 3 = 60
    // numbers.
    const bool cubic = s.interpolation == "CUBICSPLINE";
    c.step = s.interpolation == "STEP";
    const size_t per = cubic ? 3 : 1;
    // Everything below relies on this: the value offsets stay inside the list, and times.back()
    // exists.
    if (times.empty() || values.size() != times.size() * size_t(k) * per)
      return r.Fail("animation '" + out.name + "' has keys and values that do not match");
    // Equal neighbouring times are accepted; only a step back in time is refused.
    for (size_t i = 1; i < times.size(); ++i)
      if (!(times[i] >= times[i - 1]))
        return r.Fail("animation '" + out.name + "' has key times that do not rise");
    const Mat4& fix = boneParentFix[size_t(bone)];
    const Quat fixRot = glm::normalize(glm::quat_cast(glm::mat3(fix)));
    const bool identity = fix == Mat4(1.0f);
    c.times = times;
    c.values.reserve(times.size());
    for (size_t i = 0; i < times.size(); ++i) {
      // Key 2 of a cubic rotation starts at (2 * 3 + 1) * 4 = 28, and of a plain one at 2 * 4 = 8.
      const size_t at =
          (i * per + (cubic ? 1 : 0)) * size_t(k);  // a cubic key's value is in the middle
      Vec4 v{values[at], values[at + 1], values[at + 2], k == 4 ? values[at + 3] : 0.f};
      if (c.path == ModelChannel::Path::Translation) v.x = -v.x;
      // Mirroring X keeps turns about X and reverses those about Y and Z, which matches what
      // Mirror does to a node's matrix. Without it the clips would disagree with the rest pose.
      if (c.path == ModelChannel::Path::Rotation) v = {v.x, -v.y, -v.z, v.w};
      if (!identity) {
        if (c.path == ModelChannel::Path::Translation) {
          // The translation is transformed as a point, with w = 1, so that it also picks up the
          // offset of the nodes between the parent bone and this one.
          v = Vec4(Vec3(fix * Vec4(Vec3(v), 1)), 0);
        } else if (c.path == ModelChannel::Path::Rotation) {
          // The correction goes on the left because it lies on the parent's side of the key's own
          // rotation.
          const Quat q = fixRot * Quat(v.w, v.x, v.y, v.z);
          v = {q.x, q.y, q.z, q.w};
        }
      }
      if (c.path == ModelChannel::Path::Rotation) {
        const float len = glm::length(v);
        // Stored keys may be off unit length, particularly when they come from normalized
        // integers. A zero quaternion becomes no rotation.
        v = len > 1e-12f ? v / len : Vec4{0, 0, 0, 1};
      }
      c.values.push_back(v);
    }
    // Times do not fall, so the last key is a channel's latest; the clip lasts as long as its
    // longest channel.
    out.length = std::max(out.length, times.back());
    out.channels.push_back(std::move(c));
  }
  return true;
}

// The order matters: world matrices need the checked hierarchy, meshes and clips need the bone
// table, and materials check their picture against the images already added. On failure `m` is
// left half filled and FromGlb discards it.
bool Convert(Reader& r, Model& m) {
  const tinygltf::Model& g = r.g;
  const size_t nodeCount = g.nodes.size();
  // Parents, refusing a node claimed twice or a loop.
  std::vector<int> parent(nodeCount, -1);
  for (size_t i = 0; i < nodeCount; ++i)
    for (int c : g.nodes[i].children) {
      // After this pass each node has at most one parent, so walking upwards follows a single
      // path.
      if (c < 0 || size_t(c) >= nodeCount || size_t(c) == i || parent[size_t(c)] >= 0)
        return r.Fail("node " + std::to_string(i) + " has a bad child " + std::to_string(c));
      parent[size_t(c)] = int(i);
    }
  std::vector<int> depth(nodeCount, 0);
  for (size_t i = 0; i < nodeCount; ++i) {
    int d = 0;
    // Two nodes that are each other's child pass the check above and have no root, so this walk
    // would not end without the limit. A node with 64 ancestors is accepted and one with 65 is
    // refused.
    for (int p = parent[i]; p >= 0; p = parent[size_t(p)])
      if (++d > kMaxDepth) return r.Fail("nodes nest too deep or in a loop");
    depth[i] = d;
  }
  std::vector<size_t> byDepth(nodeCount);
  for (size_t i = 0; i < nodeCount; ++i) byDepth[i] = i;
  // A file may list children before their parents. Sorting by depth lets a single pass find each
  // parent's result ready, and the stable sort keeps file order within a depth.
  std::stable_sort(byDepth.begin(), byDepth.end(),
                   [&](size_t a, size_t b) { return depth[a] < depth[b]; });
  std::vector<Mat4> world(nodeCount, Mat4(1.0f));
  for (size_t i : byDepth)
    world[i] = (parent[i] >= 0 ? world[size_t(parent[i])] : Mat4(1.0f)) * NodeMatrix(g.nodes[i]);

  // The skeleton: every skin's joints (every node when there is no skin), parents first.
  std::vector<bool> isBone(nodeCount, g.skins.empty());
  for (const tinygltf::Skin& s : g.skins)
    for (int j : s.joints) {
      if (j < 0 || size_t(j) >= nodeCount) return r.Fail("a skin names a node that does not exist");
      isBone[size_t(j)] = true;
    }
  std::vector<int> boneOfNode(nodeCount, -1);
  std::vector<Mat4> parentFix;
  for (size_t i : byDepth) {
    if (!isBone[i]) continue;
    ModelBone b;
    b.name = g.nodes[i].name.empty() ? "Bone" + std::to_string(i) : g.nodes[i].name;
    // Nodes that are not joints are passed over: in Hip, Helper, Knee with only Hip and Knee as
    // joints, Knee gets Hip as its parent. Its entry in boneOfNode is already set because parents
    // come first.
    int p = parent[i];
    while (p >= 0 && !isBone[size_t(p)]) p = parent[size_t(p)];
    b.parent = p >= 0 ? boneOfNode[size_t(p)] : -1;
    const Mat4 parentWorld = p >= 0 ? world[size_t(p)] : Mat4(1.0f);
    const Mat4 nodeParentWorld = parent[i] >= 0 ? world[size_t(parent[i])] : Mat4(1.0f);
    // Measured against the parent bone's world matrix, so the transforms of any skipped nodes
    // between them are folded into this bone.
    Decompose(glm::inverse(parentWorld) * world[i], b.position, b.rotation, b.scale);
    // Clip keys are local to the node's own parent; this takes them to the parent bone.
    parentFix.push_back(glm::inverse(parentWorld) * nodeParentWorld);
    boneOfNode[i] = int(m.bones.size());
    m.bones.push_back(std::move(b));
  }

  // Each image gets an entry, even one without bytes, so the image numbers used by the textures
  // stay valid as positions in this list.
  for (size_t i = 0; i < g.images.size(); ++i) {
    ModelImage img;
    img.mimeType = g.images[i].mimeType;
    img.bytes.assign(g.images[i].image.begin(), g.images[i].image.end());
    m.images.push_back(std::move(img));
  }
  for (const tinygltf::Material& gm : g.materials) {
    ModelMaterial mat;
    mat.name = gm.name;
    const auto& f = gm.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4) mat.baseColor = {float(f[0]), float(f[1]), float(f[2]), float(f[3])};
    const int tex = gm.pbrMetallicRoughness.baseColorTexture.index;
    // The path runs from material to texture to image, and each index is checked. A broken link
    // leaves the material without a picture from the file instead of failing the model.
    if (tex >= 0 && size_t(tex) < g.textures.size()) {
      const int src = g.textures[size_t(tex)].source;
      if (src >= 0 && size_t(src) < m.images.size()) mat.image = src;
    }
    mat.blended = gm.alphaMode == "BLEND";
    mat.doubleSided = gm.doubleSided;
    m.materials.push_back(std::move(mat));
  }

  for (size_t mi = 0; mi < g.meshes.size(); ++mi) {
    const tinygltf::Mesh& gm = g.meshes[mi];
    // The first node that uses the mesh supplies its fallback name, skin and placement. Other
    // nodes sharing it are not looked at, and a mesh no node uses is still kept, placed at the
    // origin.
    int node = -1;
    for (size_t i = 0; i < nodeCount && node < 0; ++i)
      if (g.nodes[i].mesh == int(mi)) node = int(i);
    ModelMesh mesh;
    mesh.name = !gm.name.empty()                                   ? gm.name
                : node >= 0 && !g.nodes[size_t(node)].name.empty() ? g.nodes[size_t(node)].name
                                                                   : "Mesh" + std::to_string(mi);
    const int skin = node >= 0 ? g.nodes[size_t(node)].skin : -1;
    if (skin >= 0) {
      if (size_t(skin) >= g.skins.size())
        return r.Fail("mesh '" + mesh.name + "' names a missing skin");
      const tinygltf::Skin& s = g.skins[size_t(skin)];
      std::vector<float> ibm;
      // Bind matrices are optional in glTF; without them each joint gets the identity.
      if (s.inverseBindMatrices >= 0 && !r.Floats(s.inverseBindMatrices, 16, ibm)) return false;
      if (!ibm.empty() && ibm.size() != s.joints.size() * 16)
        return r.Fail("skin " + std::to_string(skin) + " has the wrong number of bind matrices");
      for (size_t j = 0; j < s.joints.size(); ++j) {
        // The joint numbers were checked when the skeleton was gathered, and each of them was made
        // a bone, so this lookup stays in range and never yields -1.
        mesh.jointBones.push_back(boneOfNode[size_t(s.joints[j])]);
        Mat4 inv(1.0f);
        if (!ibm.empty()) std::memcpy(glm::value_ptr(inv), &ibm[j * 16], sizeof(float) * 16);
        // The vertices are mirrored as they are read, so the bind matrices have to be mirrored to
        // act in the same space.
        mesh.inverseBind.push_back(Mirror(inv));
      }
    }
    mesh.placement = node >= 0 ? world[size_t(node)] : Mat4(1.0f);
    if (!ReadMesh(r, gm, nullptr, mesh)) return false;
    if (!mesh.joints.empty()) {
      if (mesh.jointBones.empty()) {
        mesh.joints.clear();  // joints without a skin: drawn rigid
        mesh.weights.clear();
      } else {
        // Slots with zero weight are checked as well, so any stored joint can index jointBones and
        // inverseBind.
        for (const auto& j : mesh.joints)
          for (uint16_t k : j)
            if (k >= mesh.jointBones.size())
              return r.Fail("mesh '" + mesh.name + "' names a joint its skin does not have");
      }
    }
    m.meshes.push_back(std::move(mesh));
  }

  for (size_t ai = 0; ai < g.animations.size(); ++ai) {
    ModelAnimation a;
    a.name = g.animations[ai].name.empty() ? "Clip" + std::to_string(ai) : g.animations[ai].name;
    if (!ReadAnimation(r, g.animations[ai], boneOfNode, parentFix, a)) return false;
    m.animations.push_back(std::move(a));
  }
  return true;
}

// The pictures stay encoded: the desktop decodes the ones it draws.
bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
  if (size > 0) image->image.assign(bytes, bytes + size);
  // Tells tinygltf that the bytes are the encoded picture and not pixels. Convert later copies
  // them into the model.
  image->as_is = true;
  return true;
}

// Models are single files: nothing they name outside themselves is read.
bool NoFileExists(const std::string&, void*) {
  return false;
}
// The path comes back unchanged, with no variables or home directory filled in.
std::string NoExpand(const std::string& path, void*) {
  return path;
}
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err = "external file '" + path + "' refused: models are single .glb files";
  return false;
}
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}

}  // namespace

// The radius of a sphere around the mesh's own origin, not around the middle of its box. With
// bounds (-1, 0, -2) to (3, 1, 1) the farthest reach per axis is 3, 1, 2, which gives about 3.74.
float ModelMesh::radius() const {
  return glm::length(glm::max(glm::abs(boundsMin), glm::abs(boundsMax)));
}

// Returns null on failure, after reporting one problem against the asset with line and column 0,
// since a binary file has no text position.
std::shared_ptr<Model> Model::FromGlb(const uint8_t* data, size_t size,
                                      const std::string& assetPath) {
  if (size > kMaxFileBytes) {
    Assets::ReportProblem(assetPath, 0, 0, "model file is too big");
    return nullptr;
  }
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(&KeepEncoded, nullptr);
  // Must be installed before loading, or tinygltf would use its own file access for anything the
  // model names.
  tinygltf::FsCallbacks fs{&NoFileExists, &NoExpand, &NoRead, &NoWrite, nullptr};
  loader.SetFsCallbacks(fs);
  tinygltf::Model g;
  std::string err, warn;
  bool ok = false;
  try {
    ok = loader.LoadBinaryFromMemory(&g, &err, &warn, data, unsigned(size), "");
  } catch (const std::exception& e) {
    err = e.what();
  }
  // The loader's messages tend to end in line breaks, which are trimmed so that the report stays
  // on one line.
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    Assets::ReportProblem(
        assetPath, 0, 0,
        "not a readable glTF binary model: " + (err.empty() ? "unknown error" : err));
    return nullptr;
  }
  auto model = std::make_shared<Model>();
  model->assetPath = assetPath;
  Reader r{g, assetPath, {}};
  bool converted = false;
  try {
    converted = Convert(r, *model);
  } catch (const std::exception& e) {  // allocation failures on absurd counts
    // Has no effect if a check has already recorded its own problem.
    r.Fail(e.what());
  }
  if (!converted) {
    Assets::ReportProblem(assetPath, 0, 0, r.problem);
    return nullptr;
  }
  return model;
}

std::shared_ptr<Model> Model::LoadAsset(const std::string& assetPath) {
  std::ifstream in(Assets::FilePath(assetPath), std::ios::binary);
  if (!in) {
    Assets::ReportProblem(assetPath, 0, 0, "missing model file");
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  // tellg gives -1 when the seek or the query failed, so the test for a negative size must come
  // before the cast to unsigned.
  const auto size = std::streamoff(in.tellg());
  if (size < 0 || uint64_t(size) > kMaxFileBytes) {
    Assets::ReportProblem(assetPath, 0, 0, "model file is too big");
    return nullptr;
  }
  in.seekg(0);
  std::vector<uint8_t> bytes;
  bytes.resize(size_t(size));
  // A file that turns out shorter than measured sets the stream's fail state, which the next check
  // sees. An empty file skips the read and is refused by the loader in FromGlb.
  if (size > 0) in.read(reinterpret_cast<char*>(bytes.data()), size);
  if (!in) {
    Assets::ReportProblem(assetPath, 0, 0, "model file could not be read");
    return nullptr;
  }
  return FromGlb(bytes.data(), bytes.size(), assetPath);
}

// Names are not made unique on loading, so the first match in file order wins. The pointer leads
// into the model's own list and is good only while the model lives and that list is unchanged.
const ModelMesh* Model::FindMesh(std::string_view name) const {
  for (const ModelMesh& m : meshes)
    if (m.name == name) return &m;
  return nullptr;
}

// Gives a position in `bones`, the same numbering that bone parents, channels and jointBones use,
// or -1 when nothing matches.
int Model::FindBone(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return int(i);
  return -1;
}

const ModelAnimation* Model::FindAnimation(std::string_view name) const {
  for (const ModelAnimation& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

// Two meshes give text such as "Body, Hat"; a model without meshes gives "none" rather than an
// empty string.
std::string Model::MeshNames() const {
  std::string s;
  for (const ModelMesh& m : meshes) s += (s.empty() ? "" : ", ") + m.name;
  return s.empty() ? "none" : s;
}

}  // namespace sd

namespace sd::reflect {

bool Codec<ModelRef>::Read(const Value& v, ModelRef& out, Context& c) {
  std::string path;
  if (!detail::ReadAsset(v, path, c)) return false;
  // An empty path is a valid value meaning no model, so nothing is loaded and no problem is
  // raised.
  if (path.empty()) {
    out = nullptr;
    return true;
  }
  // The model is loaded even when the context is only checking, so a damaged file is reported at
  // the place in the scene that names it. The loader has its own message about the file itself.
  ModelRef m = Assets::Load<Model>(path);
  if (!m) {
    c.Problem(v.mark, "model '" + path + "' could not be read");
    return false;
  }
  // A checking pass leaves the target as it was after a successful load.
  if (!c.checking()) out = std::move(m);
  return true;
}

// A path is printed in quotes and a missing model as a bare word, so a file that happened to be
// called none could still be told apart.
std::string Codec<ModelRef>::Print(const ModelRef& v, const Registry&) {
  return v ? QuoteJson(v->assetPath) : "none";
}

}  // namespace sd::reflect
