#include "app/desktop/skinning.h"

#include <algorithm>
#include <string>

#include "app/desktop/gl_util.h"

namespace sd::desktop {
namespace {

// Weights come heaviest first, so a mesh reads only as many joints as its vertices use.
const char* kSkinVertex = R"(
uniform mat4 uJoints[64];
in vec3 aPosition;
in vec3 aNormal;
in vec4 aJoints;
in vec4 aWeights;
out vec3 vPosition;
out vec3 vNormal;
void main() {
  mat4 skin = uJoints[int(aJoints.x)] * aWeights.x;
#if INFLUENCES > 1
  skin += uJoints[int(aJoints.y)] * aWeights.y;
#endif
#if INFLUENCES > 2
  skin += uJoints[int(aJoints.z)] * aWeights.z + uJoints[int(aJoints.w)] * aWeights.w;
#endif
  vPosition = (skin * vec4(aPosition, 1.0)).xyz;
  vNormal = mat3(skin) * aNormal;
  gl_Position = vec4(vPosition, 1.0);
}
)";

// Nothing is rasterised; the program needs a fragment stage all the same.
const char* kSkinFragment = R"(
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }
)";

int ProgramFor(int influences) {
  return influences <= 1 ? 0 : influences == 2 ? 1 : 2;
}

}  // namespace

bool Skinner::Init() {
  const int influences[] = {1, 2, 4};
  for (size_t i = 0; i < programs_.size(); ++i) {
    const std::string vertex =
        "#define INFLUENCES " + std::to_string(influences[i]) + "\n" + kSkinVertex;
    programs_[i] = BuildProgram("skinning", vertex, kSkinFragment, {"vPosition", "vNormal"});
    if (!programs_[i]) return false;
    joints_[i] = glGetUniformLocation(programs_[i], "uJoints");
  }
  glGenBuffers(1, &buffer_);
  return true;
}

void Skinner::Release() {
  for (GLuint& p : programs_) {
    if (p) glDeleteProgram(p);
    p = 0;
  }
  if (buffer_) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  capacity_ = used_ = 0;
}

void Skinner::Begin(size_t vertices) {
  used_ = 0;
  current_ = -1;
  if (vertices > capacity_) {
    // With room to spare, so a few more characters do not grow it every frame.
    capacity_ = std::max(vertices + vertices / 4, size_t(4096));
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_ * kVertexBytes), nullptr, GL_DYNAMIC_COPY);
  }
  glEnable(GL_RASTERIZER_DISCARD);
}

size_t Skinner::Pose(const ModelMeshGpu& mesh, const Mat4* joints, int count) {
  const size_t offset = used_ * kVertexBytes;
  const size_t n = mesh.vertexCount();
  if (n == 0 || used_ + n > capacity_) return offset;
  const int program = ProgramFor(mesh.influences());
  if (program != current_) {
    // The program cannot change while a capture runs; the next one goes on where it ended.
    if (current_ >= 0) glEndTransformFeedback();
    glUseProgram(programs_[size_t(program)]);
    glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer_, GLintptr(offset),
                      GLsizeiptr((capacity_ - used_) * kVertexBytes));
    glBeginTransformFeedback(GL_POINTS);
    current_ = program;
  }
  if (count > 0)
    glUniformMatrix4fv(joints_[size_t(program)], std::min(count, kMaxJoints), GL_FALSE,
                       &joints[0][0][0]);
  mesh.DrawVertices();
  used_ += n;
  return offset;
}

void Skinner::End() {
  if (current_ >= 0) glEndTransformFeedback();
  current_ = -1;
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glDisable(GL_RASTERIZER_DISCARD);
}

}  // namespace sd::desktop
