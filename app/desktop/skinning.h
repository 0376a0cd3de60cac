#pragma once
// Poses the frame's skinned meshes once, before any pass draws them: a vertex pass with
// nothing rasterised blends each vertex's joints and writes the posed position and normal
// (transform feedback) into one buffer, which the shadow pass and the main pass then draw
// like an unskinned mesh. Blending joints in both passes' vertex shaders cost the software
// renderer the skinning twice a frame. Used by SceneRenderer in the render phase.

#include <epoxy/gl.h>

#include <array>
#include <cstddef>

#include "app/desktop/meshes.h"
#include "platform/core/math.h"

namespace sd::desktop {

class Skinner {
 public:
  static constexpr int kMaxJoints = 64;
  static constexpr size_t kVertexBytes = 6 * sizeof(float);  // posed position, normal

  // With the GL context current; false (logged) when the programs do not build.
  bool Init();
  void Release();

  // A frame's poses: room for `vertices` posed vertices in all, then one Pose for each
  // skinned mesh drawn, then End before anything draws from buffer().
  void Begin(size_t vertices);
  // Poses `mesh` by its first `count` joint matrices (at most kMaxJoints are read); the byte
  // offset of its posed vertices in buffer().
  size_t Pose(const ModelMeshGpu& mesh, const Mat4* joints, int count);
  void End();
  GLuint buffer() const { return buffer_; }

 private:
  // By how many joints a vertex reads: 1, 2 and 4 (a mesh using 3 reads 4, the last weight 0).
  std::array<GLuint, 3> programs_{};
  std::array<GLint, 3> joints_{};
  GLuint buffer_ = 0;
  size_t capacity_ = 0;  // in vertices
  size_t used_ = 0;      // vertices posed this frame
  int current_ = -1;     // the program of the capture under way, -1 when none is
};

}  // namespace sd::desktop
