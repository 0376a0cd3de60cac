/*
 * Start finds the camera and measures its normal distance from the pivot; LateUpdate probes that
 * stretch every frame, eases `m_CurrentDist` toward the nearest obstacle or back to normal, and
 * places the camera there. If Start finds no camera, `ready_` stays false and LateUpdate does
 * nothing.
 */
#include "game/player/camera_wall_protector.h"

#include <algorithm>

#include "platform/render/render.h"

namespace sd::game {

void CameraWallProtector::Start() {
  Camera* cam = gameObject().FindComponentInChildren<Camera>(true);
  if (!cam || !cam->gameObject().parent()) {
    Log::Error("CameraWallProtector: '{}' has no camera among its children", gameObject().path());
    return;
  }
  m_Cam = &cam->gameObject();
  m_Pivot = m_Cam->parent();
  // Only the length is kept: a camera at (0, 3, -4) gives 5 and is later placed at (0, 0, -5).
  m_OriginalDist = m_CurrentDist = math::Magnitude(m_Cam->transform().localPosition());
  m_RayHitComparer = RayHitComparer{};
  ready_ = true;
}

bool CameraWallProtector::Counts(const Collider* c) const {
  if (!c || c->isTrigger) return false;
  // The tag is read from the body's object, so colliders on its children are left out too. A
  // collider without a body, such as a plain wall, counts.
  const Rigidbody* body = c->attachedRigidbody();
  return !body || !body->gameObject().CompareTag(dontClipTag);
}

void CameraWallProtector::LateUpdate() {
  if (!ready_ || !m_Cam || !m_Pivot) return;
  const Transform& pivot = m_Pivot->transform();
  const Vec3 forward = pivot.forward();
  float target = m_OriginalDist;

  m_Ray.origin = pivot.position() + forward * sphereCastRadius;
  m_Ray.direction = -forward;

  bool blocked = false;
  for (Collider* c : Physics::OverlapSphere(m_Ray.origin, sphereCastRadius))
    if (Counts(c)) {
      blocked = true;
      break;
    }

  if (blocked) {
    // The sphere already touches something here, so a thin ray from further forward replaces the
    // sweep.
    m_Ray.origin += forward * sphereCastRadius;
    m_Hits = Physics::RaycastAll(m_Ray, m_OriginalDist - sphereCastRadius);
  } else {
    m_Hits = Physics::SphereCastAll(m_Ray, sphereCastRadius, m_OriginalDist + sphereCastRadius);
  }
  std::sort(m_Hits.begin(), m_Hits.end(), m_RayHitComparer);

  float nearest = Physics::kInfinity;
  bool hitSomething = false;
  // Behind the pivot z is negative, so a hit at z -2 gives a target of 2.
  for (const RaycastHit& hit : m_Hits) {
    if (!(hit.distance < nearest) || !Counts(hit.collider)) continue;
    nearest = hit.distance;
    // A collider the sweep starts inside comes without a point: it sits right at the pivot,
    // so the camera comes as close as it may rather than aiming at the world's origin.
    target = hit.distance <= 0 ? 0 : -pivot.InverseTransformPoint(hit.point).z;
    hitSomething = true;
  }
  protecting_ = hitSomething;

  m_CurrentDist =
      math::SmoothDamp(m_CurrentDist, target, m_MoveVelocity,
                       m_CurrentDist > target ? clipMoveTime : returnTime, Time::deltaTime());
  // A target of 0 still leaves the camera at `closestDistance`.
  m_CurrentDist = math::Clamp(m_CurrentDist, closestDistance, m_OriginalDist);
  m_Cam->transform().SetLocalPosition({0, 0, -m_CurrentDist});
}

}  // namespace sd::game
