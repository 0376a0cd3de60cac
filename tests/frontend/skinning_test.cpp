// Skinned meshes posed once a frame into one buffer: each vertex's posed position and normal
// are its joints' matrices blended by its weights, for meshes reading one, two and four joints
// posed one after another, each at its own place in the buffer; a joint the skeleton does not
// have leaves its share of the vertex where it is.

#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

#include "app/desktop/meshes.h"
#include "app/desktop/skinning.h"
#include "tests/frontend/frontend_world.h"

namespace sd::test {
namespace {

struct SkinVertex {
  Vec3 position, normal;
  std::array<uint16_t, 4> joints;
  Vec4 weights;
};

ModelMesh MakeMesh(const std::vector<SkinVertex>& vertices, int influences) {
  ModelMesh m;
  for (const SkinVertex& v : vertices) {
    m.positions.push_back(v.position);
    m.normals.push_back(v.normal);
    m.joints.push_back(v.joints);
    m.weights.push_back(v.weights);
  }
  m.indices = {0, 1, 2};
  m.parts.push_back({0, 3, -1});
  m.influences = influences;
  m.jointBones = {0, 1, 2, 3};
  m.inverseBind.assign(4, Mat4(1.0f));
  return m;
}

TEST(FrontendSkinning, PosedVerticesAreTheirJointsBlendedByTheirWeights) {
  FrontendWorld w;
  if (!w.Open()) GTEST_SKIP() << "no Xvfb or no desktop backend on this machine";
  // Two skeletons' poses: moves, a turn and an uneven scale, so a wrong joint, weight or
  // normal transform shows.
  const std::vector<Mat4> poseA = {glm::translate(Mat4(1.0f), {1, 0, 0}),
                                   glm::rotate(Mat4(1.0f), glm::radians(90.f), Vec3{0, 1, 0}),
                                   glm::scale(glm::translate(Mat4(1.0f), {0, 1, 0}), {2, 1, 1}),
                                   glm::translate(Mat4(1.0f), {0, 0, -3})};
  const std::vector<Mat4> poseB = {glm::rotate(Mat4(1.0f), glm::radians(-45.f), Vec3{1, 0, 0}),
                                   glm::translate(Mat4(1.0f), {0, 2, 0}), Mat4(1.0f), Mat4(1.0f)};
  const Vec3 p{1, 2, 3}, q{-1, 0.5f, 2}, n{0, 0, 1};
  struct Case {
    const char* what;
    ModelMesh mesh;
    const std::vector<Mat4>* pose;
    int joints = 4;  // how many of the pose's matrices the skeleton has
  };
  const Case cases[] = {
      {"one joint",
       MakeMesh({{p, n, {1, 0, 0, 0}, {1, 0, 0, 0}},
                 {q, n, {2, 0, 0, 0}, {1, 0, 0, 0}},
                 {p, n, {0, 0, 0, 0}, {1, 0, 0, 0}}},
                1),
       &poseA},
      {"two joints",
       MakeMesh({{p, n, {0, 2, 0, 0}, {0.75f, 0.25f, 0, 0}},
                 {q, n, {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}},
                 {q, n, {3, 1, 0, 0}, {0.9f, 0.1f, 0, 0}}},
                2),
       &poseA},
      {"four joints",
       MakeMesh({{p, n, {0, 1, 2, 3}, {0.4f, 0.3f, 0.2f, 0.1f}},
                 {q, n, {3, 2, 1, 0}, {0.4f, 0.3f, 0.2f, 0.1f}},
                 {p, n, {2, 0, 0, 0}, {1, 0, 0, 0}}},
                4),
       &poseA},
      // The same two-joint mesh on the other skeleton, after the four-joint one.
      {"two joints, other pose",
       MakeMesh({{p, n, {0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}},
                 {q, n, {1, 0, 0, 0}, {0.8f, 0.2f, 0, 0}},
                 {p, n, {0, 0, 0, 0}, {1, 0, 0, 0}}},
                2),
       &poseB},
      // Joints 2 and 3 are past this skeleton's two.
      {"joints the skeleton lacks",
       MakeMesh({{p, n, {3, 0, 0, 0}, {0.5f, 0.5f, 0, 0}},
                 {q, n, {1, 2, 0, 0}, {0.7f, 0.3f, 0, 0}},
                 {p, n, {0, 0, 0, 0}, {1, 0, 0, 0}}},
                2),
       &poseA, 2},
  };

  desktop::Skinner skinner;
  ASSERT_TRUE(skinner.Init());
  std::vector<desktop::ModelMeshGpu> gpu(std::size(cases));
  std::vector<size_t> offsets;
  skinner.Begin(3 * std::size(cases));
  for (size_t c = 0; c < std::size(cases); ++c) {
    ASSERT_TRUE(gpu[c].Upload(cases[c].mesh));
    offsets.push_back(skinner.Pose(gpu[c], cases[c].pose->data(), cases[c].joints));
  }
  skinner.End();

  std::vector<float> posed(3 * std::size(cases) * 6);
  glBindBuffer(GL_ARRAY_BUFFER, skinner.buffer());
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(posed.size() * sizeof(float)), posed.data());
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  for (size_t c = 0; c < std::size(cases); ++c) {
    SCOPED_TRACE(cases[c].what);
    EXPECT_EQ(offsets[c], c * 3 * desktop::Skinner::kVertexBytes);
    const ModelMesh& m = cases[c].mesh;
    for (size_t v = 0; v < 3; ++v) {
      Mat4 skin(0.0f);
      for (int k = 0; k < 4; ++k) {
        const int j = m.joints[v][size_t(k)];
        skin += (j < cases[c].joints ? (*cases[c].pose)[size_t(j)] : Mat4(1.0f)) * m.weights[v][k];
      }
      const Vec3 position = Vec3(skin * Vec4(m.positions[v], 1));
      const Vec3 normal = glm::mat3(skin) * m.normals[v];
      const float* got = &posed[offsets[c] / sizeof(float) + v * 6];
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], position[k], 1e-4f) << "vertex " << v;
        EXPECT_NEAR(got[3 + k], normal[k], 1e-4f) << "vertex " << v;
      }
    }
  }
  for (auto& g : gpu) g.Release();
  skinner.Release();
}

}  // namespace
}  // namespace sd::test
