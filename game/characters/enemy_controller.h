#pragma once
// EnemyController: a character the player has to catch. While the player keeps beyond
// lookRadius it stands still; within it, it runs along the navigation mesh toward `target`,
// walking with its CharacterMotor so it animates like everyone else. The scene reports each
// catch (OnCaught); the third catch since the gameplay scene started completes the running
// activity 3 s later. Steers in Update; its agent plans in the animation phase, so the
// velocity it follows is one frame old.

#include <cstdint>

#include "platform/core/core.h"

namespace sd {
class Animator;
class CharacterMotor;
class NavMeshAgent;
}  // namespace sd

namespace sd::game {

class EnemyController final : public Component {
 public:
  // Catches since the gameplay scene started, shared by every chaser; the start-up resets it.
  static int32_t f_Caughted;
  static constexpr int32_t kCatchesToComplete = 3;
  static constexpr float kRunSpeed = 2;
  static constexpr float kCompleteDelay = 3;

  float lookRadius = 10;
  Ref<SceneObject> target;
  Ref<NavMeshAgent> agent;
  Ref<Animator> agent_anim;
  Ref<CharacterMotor> character;
  Ref<Animator> player_anim;
  Ref<SceneObject> Player;

  void OnCaught();
  void SetTarget(const Ref<SceneObject>& t);

  void Start();
  void Update();

 private:
  // Each missing piece is reported once, not every frame.
  enum Missing : unsigned { kNoPlayer = 1, kNoTarget = 2, kNoParts = 4 };
  void ReportOnce(Missing what, const char* message);
  unsigned reported_ = 0;
};

}  // namespace sd::game
