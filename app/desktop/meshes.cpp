#include "app/desktop/meshes.h"

#include <cmath>

namespace sd::desktop {
namespace {

constexpr float kPi = 3.14159265358979323846f;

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
  const auto base = uint32_t(m.vertices.size());
  for (int i = 0; i <= stacks; ++i) {
    const float lat = -kPi / 2 + kPi * float(i) / float(stacks);
    const float y = std::sin(lat), r = std::cos(lat);
    const float shift = i * 2 < stacks ? -stretch : i * 2 > stacks ? stretch : 0;
    for (int j = 0; j <= slices; ++j) {
      const float lon = 2 * kPi * float(j) / float(slices);
      const Vec3 n{r * std::sin(lon), y, r * std::cos(lon)};
      m.vertices.push_back({n * radius + Vec3{0, shift, 0},
                            n,
                            {float(j) / float(slices), float(i) / float(stacks)}});
    }
  }
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      const uint32_t a = base + uint32_t(i * (slices + 1) + j), b = a + 1;
      const uint32_t c = a + uint32_t(slices + 1), d = c + 1;
      for (uint32_t k : {a, b, d, a, d, c}) m.indices.push_back(k);
    }
}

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
    const uint32_t a = base + uint32_t(j * 2);
    for (uint32_t k : {a, a + 2, a + 3, a, a + 3, a + 1}) m.indices.push_back(k);
  }
  for (float side : {-1.f, 1.f}) {
    const auto centre = uint32_t(m.vertices.size());
    const Vec3 n{0, side, 0};
    m.vertices.push_back({{0, side * halfHeight, 0}, n, {0.5f, 0.5f}});
    for (int j = 0; j <= slices; ++j) {
      const float lon = 2 * kPi * float(j) / float(slices);
      const Vec3 p{std::sin(lon) * radius, side * halfHeight, std::cos(lon) * radius};
      m.vertices.push_back({p, n, {0.5f + std::sin(lon) * 0.5f, 0.5f + std::cos(lon) * 0.5f}});
    }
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
    if (glm::dot(face, a.normal + b.normal + c.normal) < 0)
      std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

}  // namespace

MeshData MakePrimitive(Primitive primitive, bool coarse) {
  MeshData m;
  const int slices = coarse ? 10 : 20, stacks = coarse ? 6 : 14;
  switch (primitive) {
    case Primitive::Box:
      for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f}) {
          Vec3 n{0, 0, 0}, u{0, 0, 0}, v{0, 0, 0};
          n[axis] = side * 2;
          u[(axis + 1) % 3] = 0.5f;
          v[(axis + 2) % 3] = 0.5f;
          if (side < 0) std::swap(u, v);
          Face(m, n * 0.5f, u, v);
        }
      break;
    case Primitive::Sphere:
      Rings(m, 0.5f, 0, slices, stacks);
      break;
    case Primitive::Capsule:
      Rings(m, 0.5f, 0.5f, slices, stacks);
      Tube(m, 0.5f, 0.5f, slices);
      // The tube's caps lie inside the hemispheres; drop them.
      m.indices.resize(m.indices.size() - size_t(2 * slices * 3));
      break;
    case Primitive::Cylinder:
      Tube(m, 0.5f, 1.0f, slices);
      break;
    case Primitive::Plane:
      Face(m, {0, 0, 0}, {0, 0, 5}, {5, 0, 0});
      break;
    case Primitive::Quad:
      Face(m, {0, 0, 0}, {0, 0.5f, 0}, {0.5f, 0, 0});
      break;
    case Primitive::Count:
      break;
  }
  OrientOutward(m);
  return m;
}

}  // namespace sd::desktop
