#include "app/desktop/skinning.h"

#include <algorithm>

namespace sd::desktop {

bool Skinner::Init() {
  glGenBuffers(1, &buffer_);
  return buffer_ != 0;
}

void Skinner::Release() {
  if (buffer_) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  posed_.clear();
  used_ = 0;
}

void Skinner::Begin(size_t vertices) {
  used_ = 0;
  posed_.resize(vertices * 6);
}

size_t Skinner::Pose(const ModelMeshGpu& mesh, const Mat4* joints, int count) {
  const size_t offset = used_ * kVertexBytes;
  const std::vector<ModelMeshGpu::SkinVertex>& source = mesh.skinVertices();
  const size_t n = source.size();
  if (n == 0 || (used_ + n) * 6 > posed_.size()) return offset;
  count = std::clamp(count, 0, kMaxJoints);
  // Weights come heaviest first, so a mesh reads only as many joints as its vertices use
  // (three read as four, the last weight 0).
  const int reads = mesh.influences() <= 1 ? 1 : mesh.influences() == 2 ? 2 : 4;
  static const Mat4 kStill(1.0f);
  float* out = posed_.data() + used_ * 6;
  for (const ModelMeshGpu::SkinVertex& v : source) {
    // Joint matrices are affine: their three upper rows are all the blend needs.
    Vec3 c0(0.f), c1(0.f), c2(0.f), c3(0.f);
    for (int k = 0; k < reads; ++k) {
      const Mat4& j = v.joints[size_t(k)] < count ? joints[v.joints[size_t(k)]] : kStill;
      const float w = v.weights[k];
      c0 += Vec3(j[0]) * w;
      c1 += Vec3(j[1]) * w;
      c2 += Vec3(j[2]) * w;
      c3 += Vec3(j[3]) * w;
    }
    const Vec3 p = c0 * v.position.x + c1 * v.position.y + c2 * v.position.z + c3;
    const Vec3 normal = c0 * v.normal.x + c1 * v.normal.y + c2 * v.normal.z;
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
    out[3] = normal.x;
    out[4] = normal.y;
    out[5] = normal.z;
    out += 6;
  }
  used_ += n;
  return offset;
}

void Skinner::End() {
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(used_ * kVertexBytes), posed_.data(), GL_STREAM_DRAW);
}

}  // namespace sd::desktop
