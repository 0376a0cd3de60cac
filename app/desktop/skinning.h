#pragma once
// Poses the frame's skinned meshes once, before any pass draws them: each vertex's joints are
// blended by its weights into one buffer of posed positions and normals, which the shadow pass
// and the main pass then draw like an unskinned mesh. Blending joints in both passes' vertex
// shaders cost the software renderer the skinning twice a frame, and its vertex stage (one
// thread) is where the frame goes; here the blend is plain arithmetic on the CPU and one
// upload. Used by SceneRenderer in the render phase.

#include <epoxy/gl.h>

#include <cstddef>
#include <vector>

#include "app/desktop/meshes.h"
#include "platform/core/math.h"

namespace sd::desktop {

class Skinner {
 public:
  static constexpr int kMaxJoints = 64;
  static constexpr size_t kVertexBytes = 6 * sizeof(float);  // posed position, normal

  // With the GL context current.
  bool Init();
  void Release();

  // A frame's poses: room for `vertices` posed vertices in all, then one Pose for each
  // skinned mesh drawn, then End (the upload) before anything draws from buffer().
  void Begin(size_t vertices);
  // Poses `mesh` by its first `count` joint matrices (at most kMaxJoints; a vertex naming a
  // joint past them keeps its place); the byte offset of its posed vertices in buffer().
  size_t Pose(const ModelMeshGpu& mesh, const Mat4* joints, int count);
  void End();
  GLuint buffer() const { return buffer_; }

 private:
  GLuint buffer_ = 0;
  std::vector<float> posed_;  // this frame's, six floats a vertex
  size_t used_ = 0;           // vertices posed this frame
};

}  // namespace sd::desktop
