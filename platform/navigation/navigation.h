#pragma once
// platform/navigation: a navigation mesh baked with Recast and agents that plan on it with
// Detour.
//
// Owns: the NavigationSystem (one, added to the engine by the app) with the baked mesh of the
// current scene and a cache of baked meshes by scene, and the NavMeshAgent components.
// Depends on: platform/core, platform/physics (the colliders are the geometry), platform/reflect
// (registration), Recast and Detour.
// In the frame: the mesh is baked when a scene has loaded (OnSceneLoaded), from every enabled,
// solid collider below an active NavMeshSurface (the surface's object and its children, on the
// layers of its layerMask): floors become walkable where they are flat enough and wide enough,
// everything standing on them is an obstacle. Agents plan when given a destination and steer in
// OnAnimate, after Update, so a component that sets a destination in Update reads the new
// desiredVelocity in the next frame.
//
// An agent moves its transform along the mesh unless updatePosition is off or a CharacterMotor
// on its object drives it; then it only follows the transform and offers desiredVelocity.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd {

namespace reflect {
class Registry;
}
namespace navigation_detail {
struct Mesh;
struct AgentState;
}  // namespace navigation_detail

// Marks the walkable geometry of a scene: the colliders of this object and its children.
class NavMeshSurface final : public Component {
 public:
  float agentRadius = 0.5f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;   // highest step, metres
  float agentSlope = 45.0f;  // steepest walkable slope, degrees
  float voxelSize = 0.1666667f;
  int layerMask = ~0;
};

class NavMeshAgent final : public Component {
 public:
  NavMeshAgent();
  ~NavMeshAgent() override;

  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;  // degrees per second
  float stoppingDistance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0.0f;
  bool autoBraking = true;
  bool updatePosition = true;
  bool updateRotation = true;

  Vec3 destination() const { return destination_; }
  void SetDestination(Vec3 target);
  // Keeps the path; the agent holds still while stopped.
  bool isStopped() const { return isStopped_; }
  void SetIsStopped(bool stopped);
  void Stop() { SetIsStopped(true); }
  void Resume() { SetIsStopped(false); }
  void ResetPath();
  // Jumps to the nearest point of the mesh; false when there is none near.
  bool Warp(Vec3 position);

  // The velocity the agent wants: toward the next corner of its path at up to `speed`.
  Vec3 desiredVelocity() const { return desired_; }
  Vec3 velocity() const { return velocity_; }
  Vec3 nextPosition() const { return position_; }
  bool hasPath() const { return hasPath_; }
  bool isOnNavMesh() const;
  float remainingDistance() const { return remaining_; }
  const std::vector<Vec3>& corners() const { return corners_; }

  void OnEnable();
  void OnDisable();
  void Start();

 private:
  friend class NavigationSystem;
  void Step(float dt);
  bool Plan();
  bool Locate();
  Vec3 destination_{0, 0, 0};
  Vec3 position_{0, 0, 0};
  Vec3 velocity_{0, 0, 0};
  Vec3 desired_{0, 0, 0};
  Vec3 badDestination_{NAN, NAN, NAN};
  float remaining_ = 0;
  bool isStopped_ = false;
  bool hasPath_ = false;
  bool wantPath_ = false;
  bool motorDriven_ = false;
  std::vector<Vec3> corners_;
  std::unique_ptr<navigation_detail::AgentState> state_;
};

class NavigationSystem final : public System {
 public:
  NavigationSystem();
  ~NavigationSystem() override;
  static NavigationSystem* Current();

  void OnSceneLoaded(Scene& scene) override;
  void OnSceneUnloaded(Scene& scene) override;
  void OnAnimate(float dt) override;

  // Bakes (or takes from the cache) the mesh of the live scenes' surfaces now; `key` names the
  // cache entry (the scene's name on load). False when there is nothing walkable.
  bool Bake(const std::string& key = "");
  bool hasMesh() const;
  // The nearest point of the mesh within maxDistance.
  bool SamplePosition(Vec3 position, Vec3& hit, float maxDistance) const;
  // Corners of the shortest path; false when either end is off the mesh.
  bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;
  size_t bakeCount() const { return bakes_; }  // Recast builds done (cache misses)

  navigation_detail::Mesh* mesh() const { return current_.get(); }

 private:
  std::shared_ptr<navigation_detail::Mesh> current_;
  std::map<std::string, std::shared_ptr<navigation_detail::Mesh>> cache_;
  std::vector<NavMeshAgent*> agents_;
  size_t bakes_ = 0;
  friend class NavMeshAgent;
};

// Registers NavMeshSurface and NavMeshAgent.
void RegisterNavigationTypes(reflect::Registry& registry);

}  // namespace sd
