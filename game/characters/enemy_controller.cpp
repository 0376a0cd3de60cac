/*
 * Makes a character run to its target while the player is near, and counts how often such
 * characters are caught. Start collects the parts and the player, Update steers from them, and
 * OnCaught raises a count that is shared by the instances.
 */
#include "game/characters/enemy_controller.h"

#include "game/flow/activity.h"
#include "game/flow/game_manager.h"
#include "platform/animation/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace sd::game {

int32_t EnemyController::f_Caughted = 0;

void EnemyController::Start() {
  agent = FindComponent<NavMeshAgent>();
  agent_anim = FindComponent<Animator>();
  character = FindComponent<CharacterMotor>();
  if (GameManager::Instance) player_anim = GameManager::Instance->Player;
  if (player_anim) Player = &player_anim->gameObject();
}

void EnemyController::SetTarget(const Ref<SceneObject>& t) {
  target = t;
}

// Each kind of problem has its own bit in reported_. After kNoPlayer (1) and kNoTarget (2) the
// value is 3, and further calls for either return at once.
void EnemyController::ReportOnce(Missing what, const char* message) {
  if (reported_ & what) return;
  reported_ |= what;
  Log::Error("EnemyController: '{}' {}", gameObject().path(), message);
}

void EnemyController::Update() {
  if (!agent || !character) {
    ReportOnce(kNoParts, "needs a NavMeshAgent and a CharacterMotor on its object");
    return;
  }
  if (!Player) {
    ReportOnce(kNoPlayer, "has no player to run from (the game manager names none)");
    return;
  }
  const float d = glm::distance(Player->transform().position(), transform().position());
  if (d <= lookRadius && target) {
    // Set again each frame, so a target that moves or is replaced is followed.
    agent->SetDestination(target->transform().position());
    agent->speed = kRunSpeed;
    character->Move(agent->desiredVelocity(), false, false);
    return;
  }
  if (d <= lookRadius) ReportOnce(kNoTarget, "has no target to run to");
  // Reached when the player is beyond lookRadius or there is no target; the zero velocity stops
  // the motor.
  character->Move(Vec3{0, 0, 0}, false, false);
  agent->speed = 0;
}

void EnemyController::OnCaught() {
  ++f_Caughted;
  if (player_anim) player_anim->SetTrigger("UseObject");
  if (agent) agent->Stop();
  if (agent_anim) agent_anim->SetTrigger("OnCaught");
  // Tests for equality, so the third catch completes the activity and a fourth does not complete
  // it again.
  if (f_Caughted != kCatchesToComplete) return;
  // As the HUD's skip: with no chapter running there is nothing to complete.
  const ActivityManager* activities = ActivityManager::Instance.get();
  Activity* current = activities ? activities->currentActivity.get() : nullptr;
  if (current) current->ActivityComplete(kCompleteDelay);
}

}  // namespace sd::game
