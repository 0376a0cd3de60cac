#pragma once
// The teacher's controls: reads the virtual axes "Horizontal" and "Vertical", the buttons "Run"
// and "Jump" and the crouch key C, and hands PlayerMovement on the same object a move relative
// to the gameplay camera (walking pace unless "Run" is held).
// In the frame: a jump press is latched in Update and spent by the next physics step, where
// FixedUpdate calls PlayerMovement.Move.

#include "game/player/player_movement.h"
#include "platform/core/core.h"

namespace sd {
class Camera;
}

namespace sd::game {

class PlayerInput final : public Component {
 public:
  bool CanControl = true;
  Ref<PlayerMovement> m_Character;
  Ref<Camera> m_Cam;
  Vec3 m_CamForward{0, 0, 1};
  Vec3 m_Move{0, 0, 0};
  bool m_Jump = false;

  void Start();
  void Update();
  void FixedUpdate();
};

}  // namespace sd::game
