#pragma once
// Keeps a clear line between the orbit rig's pivot and its camera: each frame, after every
// other per-frame update, it probes from the pivot back to the camera's normal distance and
// pulls the camera in front of anything solid in the way, letting it drift back out slowly
// once the way is clear. The player's own colliders and trigger volumes never count. Sits on
// the rig root beside the OrbitCamera; the camera manager switches it off while it shows
// something.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace sd::game {

class CameraWallProtector final : public Component {
 public:
  // Orders hits by their distance along the probe, nearest first.
  struct RayHitComparer {
    bool operator()(const RaycastHit& a, const RaycastHit& b) const {
      return a.distance < b.distance;
    }
  };

  float clipMoveTime = 0.05f;
  float returnTime = 0.4f;
  float sphereCastRadius = 0.1f;
  float closestDistance = 0.5f;
  std::string dontClipTag = "Player";

  Ref<SceneObject> m_Cam;
  Ref<SceneObject> m_Pivot;
  float m_OriginalDist = 0;
  float m_MoveVelocity = 0;
  float m_CurrentDist = 0;
  Ray m_Ray;
  std::vector<RaycastHit> m_Hits;
  RayHitComparer m_RayHitComparer;

  bool protecting() const { return protecting_; }

  void Start();
  void LateUpdate();

 private:
  bool Counts(const Collider* c) const;
  bool protecting_ = false;
  bool ready_ = false;
};

}  // namespace sd::game
