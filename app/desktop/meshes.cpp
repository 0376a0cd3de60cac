/*
 * Generates primitive shapes on the CPU and manages model meshes on the GPU. MakePrimitive
 * assembles a shape from Face, Rings and Tube, then fixes the winding in one pass.
 * ModelMeshGpu::Upload merges a mesh's streams, baked colours and blend shapes into interleaved
 * vertices; the first call also creates the index buffer, vertex arrays and part ranges that the
 * draw methods use. Morph goes back through Upload with the remembered bake list, while
 * UploadJoined merges several meshes and releases the old objects first. The GL work needs a
 * current context.
 */
#include "app/desktop/meshes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sd::desktop {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Appends a quad from its centre and two half edges, so its sides are twice the length of u and v.
// The normal is the direction of u x v; swapping the two turns the quad to face the other way.
void Face(MeshData& m, Vec3 center, Vec3 u, Vec3 v) {
  const Vec3 n = glm::normalize(glm::cross(u, v));
  const auto base = uint32_t(m.vertices.size());
  m.vertices.push_back({center - u - v, n, {0, 0}});
  m.vertices.push_back({center + u - v, n, {1, 0}});
  m.vertices.push_back({center + u + v, n, {1, 1}});
  m.vertices.push_back({center - u + v, n, {0, 1}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Rings of latitude from the bottom pole to the top; `stretch` moves the upper half up and
// the lower half down (a capsule's cylinder part).
void Rings(MeshData& m, float radius, float stretch, int slices, int stacks) {
  // Each ring has slices + 1 vertices: the last repeats the first position with u = 1, so the
  // texture does not run backwards across the seam. With 20 slices and 14 stacks that makes 21 *
  // 15 = 315 vertices.
  const auto base = uint32_t(m.vertices.size());
  for (int i = 0; i <= stacks; ++i) {
    const float lat = -kPi / 2 + kPi * float(i) / float(stacks);
    const float y = std::sin(lat), r = std::cos(lat);
    // With 14 stacks, rings 0 to 6 move down, ring 7 stays on the equator and rings 8 to 14 move
    // up.
    const float shift = i * 2 < stacks ? -stretch : i * 2 > stacks ? stretch : 0;
    for (int j = 0; j <= slices; ++j) {
      const float lon = 2 * kPi * float(j) / float(slices);
      const Vec3 n{r * std::sin(lon), y, r * std::cos(lon)};
      // The point on the unit sphere doubles as the normal. The shift is added to the position
      // alone, so a capsule's ends keep the shading of a sphere.
      m.vertices.push_back({n * radius + Vec3{0, shift, 0},
                            n,
                            {float(j) / float(slices), float(i) / float(stacks)}});
    }
  }
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      // a and b are neighbours on one ring, c and d lie above them on the next. With 10 slices a
      // row is 11 vertices, so i = 1, j = 0 gives 11, 12, 22 and 23.
      const uint32_t a = base + uint32_t(i * (slices + 1) + j), b = a + 1;
      const uint32_t c = a + uint32_t(slices + 1), d = c + 1;
      for (uint32_t k : {a, b, d, a, d, c}) m.indices.push_back(k);
    }
}

// Appends the side wall first and the two caps last. MakePrimitive depends on that order when it
// cuts the caps off a capsule.
void Tube(MeshData& m, float radius, float halfHeight, int slices) {
  const auto base = uint32_t(m.vertices.size());
  for (int j = 0; j <= slices; ++j) {
    const float lon = 2 * kPi * float(j) / float(slices);
    const Vec3 n{std::sin(lon), 0, std::cos(lon)};
    const float u = float(j) / float(slices);
    m.vertices.push_back({n * radius + Vec3{0, -halfHeight, 0}, n, {u, 0}});
    m.vertices.push_back({n * radius + Vec3{0, halfHeight, 0}, n, {u, 1}});
  }
  for (int j = 0; j < slices; ++j) {
    // Wall vertices come in bottom and top pairs: a is a bottom, a + 1 the top above it, a + 2 the
    // next bottom.
    const uint32_t a = base + uint32_t(j * 2);
    for (uint32_t k : {a, a + 2, a + 3, a, a + 3, a + 1}) m.indices.push_back(k);
  }
  // The caps get vertices of their own, because their normals point along Y while the wall's point
  // sideways; sharing them would smooth away the hard edge.
  for (float side : {-1.f, 1.f}) {
    const auto centre = uint32_t(m.vertices.size());
    const Vec3 n{0, side, 0};
    m.vertices.push_back({{0, side * halfHeight, 0}, n, {0.5f, 0.5f}});
    for (int j = 0; j <= slices; ++j) {
      const float lon = 2 * kPi * float(j) / float(slices);
      const Vec3 p{std::sin(lon) * radius, side * halfHeight, std::cos(lon) * radius};
      m.vertices.push_back({p, n, {0.5f + std::sin(lon) * 0.5f, 0.5f + std::cos(lon) * 0.5f}});
    }
    // A fan around the centre vertex. The rim repeats its first point at the end, so the last
    // triangle needs no wrap-around.
    for (int j = 0; j < slices; ++j)
      for (uint32_t k : {centre, centre + 1 + uint32_t(j), centre + 2 + uint32_t(j)})
        m.indices.push_back(k);
  }
}

// Puts every triangle's winding in line with its vertices' normals, so the generators above
// need not care about it.
void OrientOutward(MeshData& m) {
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const Vertex& a = m.vertices[m.indices[t]];
    const Vertex& b = m.vertices[m.indices[t + 1]];
    const Vertex& c = m.vertices[m.indices[t + 2]];
    const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    // A negative dot product means the triangle's cross product opposes its normals. For (0,0,0),
    // (1,0,0), (0,1,0) with normals (0,0,-1) the cross product is (0,0,1) and the dot is -3, so
    // two indices are swapped.
    if (glm::dot(face, a.normal + b.normal + c.normal) < 0)
      std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

}  // namespace

MeshData MakePrimitive(Primitive primitive, bool coarse) {
  MeshData m;
  // Both stack counts are even, which gives Rings a middle ring to leave unshifted. A sphere has
  // 20 * 14 * 2 = 560 triangles, or 10 * 6 * 2 = 120 when coarse.
  const int slices = coarse ? 10 : 20, stacks = coarse ? 6 : 14;
  switch (primitive) {
    case Primitive::Box:
      for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f}) {
          Vec3 n{0, 0, 0}, u{0, 0, 0}, v{0, 0, 0};
          n[axis] = side * 2;
          u[(axis + 1) % 3] = 0.5f;
          v[(axis + 2) % 3] = 0.5f;
          // Face derives its normal from u x v, so the negative sides need the swap to face
          // outward. For axis 0 and side 0.5, u is along Y and v along Z, giving +X; at -0.5 the
          // swap gives -X.
          if (side < 0) std::swap(u, v);
          Face(m, n * 0.5f, u, v);
        }
      break;
    case Primitive::Sphere:
      Rings(m, 0.5f, 0, slices, stacks);
      break;
    case Primitive::Capsule:
      Rings(m, 0.5f, 0.5f, slices, stacks);
      // Its caps end the index list with 2 * slices triangles, 120 indices for 20 slices, so
      // shortening the list removes exactly those.
      Tube(m, 0.5f, 0.5f, slices);
      // The tube's caps lie inside the hemispheres; drop them.
      m.indices.resize(m.indices.size() - size_t(2 * slices * 3));
      break;
    case Primitive::Cylinder:
      Tube(m, 0.5f, 1.0f, slices);
      break;
    case Primitive::Plane:
      // Half edges of 5 make the 10 x 10 size, and Z x X gives the +Y normal.
      Face(m, {0, 0, 0}, {0, 0, 5}, {5, 0, 0});
      break;
    case Primitive::Quad:
      Face(m, {0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0});
      break;
    // Not a shape: the result is an empty mesh, which OrientOutward passes over.
    case Primitive::Count:
      break;
  }
  OrientOutward(m);
  return m;
}

namespace {

// The interleaved layout of vbo_, one member for each attribute slot from 0 to 5. Upload takes
// stride and offsets from this struct, so a change of type here also needs the component count
// there changed.
struct ModelVertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
  Vec4 color;
  Vec4 joints;
  Vec4 weights;
};

}  // namespace

// The first call sets up everything; later calls replace only the vertex data and the CPU copies.
// A repeated call must therefore bring the same indices and parts and the same choice of baking,
// or Release must come first.
bool ModelMeshGpu::Upload(const ModelMesh& mesh, const std::vector<float>* weights,
                          const std::vector<ModelMaterial>* bake) {
  const size_t n = mesh.positions.size();
  // Returns before anything is changed, so an earlier upload stays drawable.
  if (n == 0 || mesh.indices.empty()) return false;
  std::vector<ModelVertex> v(n);
  for (size_t i = 0; i < n; ++i) {
    ModelVertex& out = v[i];
    out.position = mesh.positions[i];
    // Absent streams get neutral values, such as white, which leaves a multiplied colour as it
    // was. A stream that is present must have an entry for each position.
    out.normal = mesh.normals.empty() ? Vec3{0, 1, 0} : mesh.normals[i];
    out.uv = mesh.uvs.empty() ? Vec2{0, 0} : mesh.uvs[i];
    out.color = mesh.colors.empty() ? Vec4{1, 1, 1, 1} : mesh.colors[i];
    if (!mesh.joints.empty()) {
      const auto& j = mesh.joints[i];
      out.joints = {float(j[0]), float(j[1]), float(j[2]), float(j[3])};
      out.weights = mesh.weights[i];
    } else {
      out.joints = {0, 0, 0, 0};
      out.weights = {1, 0, 0, 0};
    }
  }
  if (bake) {
    // Triangles share vertices, so without this mark a base colour of 0.5 would be multiplied in
    // again for each use. A vertex shared by two parts takes the colour of the first.
    std::vector<bool> done(n, false);
    for (const ModelMesh::Part& p : mesh.parts) {
      const Color c = p.material >= 0 && size_t(p.material) < bake->size()
                          ? (*bake)[size_t(p.material)].baseColor
                          : Color{1, 1, 1, 1};
      for (uint32_t k = p.firstIndex; k < p.firstIndex + p.indexCount; ++k) {
        const uint32_t i = mesh.indices[k];
        if (done[i]) continue;
        done[i] = true;
        v[i].color *= Vec4{c.r, c.g, c.b, c.a};
      }
    }
  }
  if (weights)
    for (size_t m = 0; m < mesh.morphs.size() && m < weights->size(); ++m) {
      // Weights are percentages: 50 adds half of the morph's offsets. Several morphs add up.
      const float w = (*weights)[m] / 100.f;
      if (w == 0) continue;
      const ModelMorph& morph = mesh.morphs[m];
      for (size_t i = 0; i < n; ++i) {
        v[i].position += morph.positions[i] * w;
        v[i].normal += morph.normals[i] * w;
      }
    }
  // Read before the names are generated, since vao_ is non-zero afterwards and the steps below
  // still need to know.
  const bool first = !vao_;
  if (first) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(ModelVertex)), v.data(),
               first ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
  if (first) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    auto attrib = [](GLuint slot, GLint size, size_t offset) {
      glEnableVertexAttribArray(slot);
      glVertexAttribPointer(slot, size, GL_FLOAT, GL_FALSE, sizeof(ModelVertex),
                            reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, offsetof(ModelVertex, position));
    attrib(1, 3, offsetof(ModelVertex, normal));
    attrib(2, 2, offsetof(ModelVertex, uv));
    attrib(3, 4, offsetof(ModelVertex, color));
    attrib(4, 4, offsetof(ModelVertex, joints));
    attrib(5, 4, offsetof(ModelVertex, weights));
    // A second vertex array for posed drawing, sharing the index buffer. UVs and colours come from
    // vbo_, which is still the bound array buffer, as that binding is not part of a vertex array.
    // Slots 0 and 1 are enabled without a source here; DrawPosedPart supplies it before each draw.
    if (!mesh.joints.empty()) {
      glGenVertexArrays(1, &posedVao_);
      glBindVertexArray(posedVao_);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
      glEnableVertexAttribArray(0);
      glEnableVertexAttribArray(1);
      attrib(2, 2, offsetof(ModelVertex, uv));
      attrib(3, 4, offsetof(ModelVertex, color));
    }
    parts_.clear();
    // Once colours are in the vertices the parts need no separate materials, so one range covers
    // them and part 0 is the sole valid index.
    if (bake)
      parts_.emplace_back(0u, uint32_t(mesh.indices.size()));
    else
      for (const ModelMesh::Part& p : mesh.parts) parts_.emplace_back(p.firstIndex, p.indexCount);
  }
  glBindVertexArray(0);
  vertexCount_ = n;
  skin_.clear();
  // Rebuilt on each upload, so posing starts from the current blend shapes.
  if (!mesh.joints.empty()) {
    skin_.resize(n);
    for (size_t i = 0; i < n; ++i)
      skin_[i] = {v[i].position, v[i].normal, v[i].weights, mesh.joints[i]};
  }
  weights_ = weights ? *weights : std::vector<float>{};
  // Only the pointer is kept and Morph passes it back to Upload, so the material list must outlive
  // this mesh's morphing.
  bake_ = bake;
  influences_ = std::clamp(mesh.influences, 1, 4);
  return true;
}

// Appends the meshes stream by stream, then uploads the result as a single part. Either all of
// them have joints or none: joints are appended without filler, and Upload reads one entry per
// vertex as soon as there are any.
bool ModelMeshGpu::UploadJoined(
    const std::vector<std::pair<const ModelMesh*, const std::vector<float>*>>& meshes,
    const std::vector<ModelMaterial>& materials) {
  ModelMesh joined;
  for (const auto& [mesh, weights] : meshes) {
    const auto base = uint32_t(joined.positions.size());
    const size_t n = mesh->positions.size();
    // Bent and coloured here; the joined mesh itself has no morphs.
    std::vector<Vec3> pos = mesh->positions;
    std::vector<Vec3> nrm =
        mesh->normals.empty() ? std::vector<Vec3>(n, Vec3{0, 1, 0}) : mesh->normals;
    if (weights)
      for (size_t m = 0; m < mesh->morphs.size() && m < weights->size(); ++m) {
        const float w = (*weights)[m] / 100.f;
        if (w == 0) continue;
        for (size_t i = 0; i < n; ++i) {
          pos[i] += mesh->morphs[m].positions[i] * w;
          nrm[i] += mesh->morphs[m].normals[i] * w;
        }
      }
    std::vector<Vec4> col =
        mesh->colors.empty() ? std::vector<Vec4>(n, Vec4{1, 1, 1, 1}) : mesh->colors;
    std::vector<bool> done(n, false);
    for (const ModelMesh::Part& p : mesh->parts) {
      const Color c = p.material >= 0 && size_t(p.material) < materials.size()
                          ? materials[size_t(p.material)].baseColor
                          : Color{1, 1, 1, 1};
      for (uint32_t k = p.firstIndex; k < p.firstIndex + p.indexCount; ++k) {
        const uint32_t i = mesh->indices[k];
        if (!done[i]) col[i] *= Vec4{c.r, c.g, c.b, c.a};
        done[i] = true;
      }
    }
    joined.positions.insert(joined.positions.end(), pos.begin(), pos.end());
    joined.normals.insert(joined.normals.end(), nrm.begin(), nrm.end());
    joined.colors.insert(joined.colors.end(), col.begin(), col.end());
    // Fills with zeros up to the position count, so positions must be appended first; otherwise
    // the UVs of later meshes would land on the wrong vertices.
    if (mesh->uvs.empty())
      joined.uvs.resize(joined.positions.size(), Vec2{0, 0});
    else
      joined.uvs.insert(joined.uvs.end(), mesh->uvs.begin(), mesh->uvs.end());
    joined.joints.insert(joined.joints.end(), mesh->joints.begin(), mesh->joints.end());
    joined.weights.insert(joined.weights.end(), mesh->weights.begin(), mesh->weights.end());
    // Indices move past the vertices already joined: after a mesh of 100 vertices, index 5 becomes
    // 105.
    for (uint32_t i : mesh->indices) joined.indices.push_back(base + i);
    joined.influences = std::max(joined.influences, mesh->influences);
  }
  joined.parts.push_back({0, uint32_t(joined.indices.size()), -1});
  // Makes Upload take its first-time path. Without it the old index buffer and part ranges would
  // stay in use with the new vertices.
  Release();
  return Upload(joined);
}

// The comparison is exact and includes the length, so going from no weights to a list of zeros
// uploads once more.
void ModelMeshGpu::Morph(const ModelMesh& mesh, const std::vector<float>& weights) {
  if (mesh.morphs.empty() || weights == weights_) return;
  Upload(mesh, &weights, bake_);
}

void ModelMeshGpu::DrawPart(size_t part) const {
  if (!vao_ || part >= parts_.size()) return;
  glBindVertexArray(vao_);
  // GL wants the start as a byte offset into the index buffer: first index 30 becomes 120.
  glDrawElements(GL_TRIANGLES, GLsizei(parts_[part].second), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(size_t(parts_[part].first) * sizeof(uint32_t)));
}

void ModelMeshGpu::DrawPosedPart(size_t part, GLuint posed, size_t offset) const {
  if (!posedVao_ || part >= parts_.size()) return;
  glBindVertexArray(posedVao_);
  glBindBuffer(GL_ARRAY_BUFFER, posed);
  // Position and normal, 24 bytes a vertex, with the normal 12 bytes in. The pointers are set on
  // each draw because buffer and offset can differ between calls.
  constexpr GLsizei kStride = 6 * sizeof(float);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(offset));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride,
                        reinterpret_cast<void*>(offset + 3 * sizeof(float)));
  glDrawElements(GL_TRIANGLES, GLsizei(parts_[part].second), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(size_t(parts_[part].first) * sizeof(uint32_t)));
}

void ModelMeshGpu::DrawInstanced(size_t part, GLuint instances, size_t offset, int count) const {
  if (!vao_ || part >= parts_.size() || count <= 0) return;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, instances);
  // A matrix attribute takes four slots, one per column, at 0, 16, 32 and 48 bytes into each
  // 64-byte matrix. Divisor 1 advances them per instance instead of per vertex.
  for (GLuint k = 0; k < 4; ++k) {
    glEnableVertexAttribArray(6 + k);
    glVertexAttribPointer(6 + k, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4),
                          reinterpret_cast<void*>(offset + k * sizeof(Vec4)));
    glVertexAttribDivisor(6 + k, 1);
  }
  glDrawElementsInstanced(GL_TRIANGLES, GLsizei(parts_[part].second), GL_UNSIGNED_INT,
                          reinterpret_cast<void*>(size_t(parts_[part].first) * sizeof(uint32_t)),
                          count);
  // vao_ is shared with DrawPart and keeps its enabled slots, so they are switched off again to
  // stop plain draws from reading the instance buffer.
  for (GLuint k = 0; k < 4; ++k) glDisableVertexAttribArray(6 + k);
}

void ModelMeshGpu::Release() {
  if (!vao_) return;
  glDeleteVertexArrays(1, &vao_);
  if (posedVao_) glDeleteVertexArrays(1, &posedVao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  vao_ = vbo_ = ibo_ = posedVao_ = 0;
  vertexCount_ = 0;
  skin_.clear();
}

}  // namespace sd::desktop
