// Links between platform modules that do not depend on each other: the character motor (physics)
// drives animators (animation), the foot grounder (animation) casts rays (physics), and mesh
// colliders (physics) take their triangles from mesh renderers (render), models included.

#include "app/platform_systems.h"
#include "platform/core/core.h"
#if defined(SD_HAS_PHYSICS) && defined(SD_HAS_ANIMATION)
#include "platform/animation/animation.h"
#endif
#ifdef SD_HAS_PHYSICS
#include "platform/physics/physics.h"
#endif
#ifdef SD_HAS_RENDER
#include "platform/render/render.h"
#endif

namespace sd::app {

#if defined(SD_HAS_PHYSICS) && defined(SD_HAS_ANIMATION)
namespace {
class AnimatorForMotor final : public MotorAnimator {
 public:
  explicit AnimatorForMotor(Animator& a) : animator_(&a) {}
  void SetFloat(std::string_view name, float value, float damp, float dt) override {
    if (animator_) animator_->SetFloat(std::string(name), value, damp, dt);
  }
  void SetBool(std::string_view name, bool value) override {
    if (animator_) animator_->SetBool(std::string(name), value);
  }
  void SetApplyRootMotion(bool on) override {
    if (animator_) animator_->applyRootMotion = on;
  }
  bool IsInState(std::string_view name) const override {
    return animator_ && animator_->GetCurrentAnimatorStateInfo().IsName(name);
  }
  float normalizedTime() const override {
    return animator_ ? animator_->GetCurrentAnimatorStateInfo().normalizedTime : 0;
  }
  bool TakeRootMotion(Vec3& deltaPosition, float& deltaTime) override {
    if (!animator_ || !animator_->runtimeAnimatorController()) return false;
    deltaPosition = animator_->deltaPosition();
    deltaTime = Time::deltaTime();
    return true;
  }

 private:
  Ref<Animator> animator_;
};
}  // namespace
#endif

#ifdef SD_HAS_RENDER
namespace {
// Triangles of a unit primitive, wound counter-clockwise seen from outside.
void AddBox(Vec3 half, CollisionMesh& m) {
  const int base = int(m.vertices.size());
  for (int i = 0; i < 8; ++i)
    m.vertices.push_back(
        {(i & 1 ? 1 : -1) * half.x, (i & 2 ? 1 : -1) * half.y, (i & 4 ? 1 : -1) * half.z});
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (auto& f : faces)
    for (int k : f) m.indices.push_back(base + k);
}
}  // namespace
#endif

void InstallModuleBridges() {
#if defined(SD_HAS_PHYSICS) && defined(SD_HAS_ANIMATION)
  SetMotorAnimatorFactory([](SceneObject& o) -> std::unique_ptr<MotorAnimator> {
    if (Animator* a = o.FindComponentInChildren<Animator>(true))
      return std::make_unique<AnimatorForMotor>(*a);
    return nullptr;
  });
#endif
#if defined(SD_HAS_PHYSICS) && defined(SD_HAS_ANIMATION)
  GrounderFBBIK::SetRaycaster(
      [](Vec3 origin, Vec3 direction, float distance, int layers, Vec3& point) {
        RaycastHit hit;
        if (!Physics::Raycast(origin, direction, hit, distance, layers)) return false;
        point = hit.point;
        return true;
      });
#endif
#if defined(SD_HAS_PHYSICS) && defined(SD_HAS_RENDER)
  MeshCollider::SetMeshProvider([](const SceneObject& o, CollisionMesh& mesh) {
    const MeshRenderer* r = o.FindComponent<MeshRenderer>();
    if (!r) return false;
    mesh = {};
    // A model's mesh gives its own triangles, so the headless world collides as it is drawn.
    if (const ModelMesh* m = r->modelMesh()) {
      mesh.vertices = m->positions;
      mesh.indices.assign(m->indices.begin(), m->indices.end());
      return !mesh.indices.empty();
    }
    switch (r->mesh) {
      case PrimitiveType::Plane:  // 10 x 10 in XZ, facing up
        mesh.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        mesh.indices = {0, 2, 1, 0, 3, 2};
        return true;
      case PrimitiveType::Quad:  // 1 x 1 in XY, facing -Z
        mesh.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
        mesh.indices = {0, 2, 1, 0, 3, 2};
        return true;
      case PrimitiveType::Capsule:
        AddBox({0.5f, 1, 0.5f}, mesh);
        return true;
      case PrimitiveType::Cylinder:
        AddBox({0.5f, 1, 0.5f}, mesh);
        return true;
      default:
        AddBox({0.5f, 0.5f, 0.5f}, mesh);
        return true;
    }
  });
#endif
}

}  // namespace sd::app
