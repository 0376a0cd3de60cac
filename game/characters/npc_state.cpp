/*
 * Steps a character through queued places and actions, and ties its hands to scene objects. A
 * trigger copies its state into the manager's queues, and each ChangeState takes one entry from
 * both and starts a routine for each. Starting a step first cancels the routines of the previous
 * one and restores the root motion that a cancelled placement had switched off. StateIK drives the
 * same path when it is enabled and disabled.
 */
#include "game/characters/npc_state.h"

#include "platform/animation/animation.h"

namespace sd::game {

namespace {

constexpr float kActionChangeDelay = 0.1f;
constexpr float kPlaceDelay = 0.1f;
constexpr float kSettleTime = 1.0f;
constexpr const char* kNoActor = "There is NPC Manager Attached";

}  // namespace

// ---- NPCStateManager ----

void NPCStateManager::Start() {
  TakeAnimator();
  // A character marked isPlayer gets no starting action here; its action changes when ChangeState
  // is called.
  if (!isPlayer) StartRoutine(ActionChange(Action));
}

void NPCStateManager::TakeAnimator() {
  // A chapter's start-up may advance a state before this character's Start has run: the
  // animator is there all the same, and the step's action must not wait for the next advance.
  if (!animatorTaken_) m_Animator = FindComponent<Animator>();
  animatorTaken_ = true;
}

void NPCStateManager::OnDisable() {
  // Routines end with the object; a placement cut short must not leave root motion off.
  if (placing_ > 0 && m_Animator) m_Animator->applyRootMotion = true;
  placing_ = 0;
}

// Replaces what was left of an earlier state. Nothing moves or plays until ChangeState.
void NPCStateManager::AnimationState(const NPCState& state) {
  actions.assign(state.actions.begin(), state.actions.end());
  actionPositons.assign(state.ActionPosition.begin(), state.ActionPosition.end());
}

void NPCStateManager::ChangeState() {
  TakeAnimator();
  // A placement still waiting from the last step would otherwise move the character after this
  // step has begun.
  StopSteps();
  // The two queues run down independently. With two actions and three places, the third call ends
  // the action but still uses the third place.
  if (actions.empty()) EndState();
  if (!actionPositons.empty()) {
    Ref<SceneObject> place = actionPositons.front();
    actionPositons.pop_front();
    // An empty (or destroyed) place uses up its step and leaves the character where it is.
    if (place) StartRoutine(Placement(place));
  }
  if (!actions.empty() && m_Animator) {
    Action = actions.front();
    actions.pop_front();
    StartRoutine(ActionChange(Action));
  }
}

void NPCStateManager::EndState() {
  TakeAnimator();
  if (m_Animator) m_Animator->SetBool("Action", false);
}

void NPCStateManager::PositionAndRotaionSet(const Ref<SceneObject>& t) {
  if (!t) {
    Log::Error("NPCStateManager: '{}' was given no place", gameObject().path());
    return;
  }
  TakeAnimator();
  StartRoutine(Placement(t));
}

void NPCStateManager::StopSteps() {
  StopAllRoutines();
  if (placing_ > 0 && m_Animator) m_Animator->applyRootMotion = true;
  placing_ = 0;
}

// Root motion is off from the start until 1.1 s later: 0.1 s before the move and 1 s after it, so
// the animation does not shift the character meanwhile. The place is checked again after the first
// wait because it may have been destroyed.
Routine NPCStateManager::Placement(Ref<SceneObject> t) {
  ++placing_;
  if (m_Animator) m_Animator->applyRootMotion = false;
  co_await Wait{kPlaceDelay};
  if (t) transform().SetPositionAndRotation(t->transform().position(), t->transform().rotation());
  co_await Wait{kSettleTime};
  if (placing_ > 0) --placing_;
  if (m_Animator) m_Animator->applyRootMotion = true;
}

Routine NPCStateManager::ActionChange(Actions a) {
  Ref<Animator> animator = m_Animator;
  if (!animator) co_return;
  // An action that is already playing is left alone rather than restarted.
  if (animator->GetBool("Action") && animator->GetInteger("ActionType") == int(a)) co_return;
  animator->SetBool("Action", false);
  co_await Wait{kActionChangeDelay};
  if (!animator) co_return;  // destroyed while waiting
  animator->SetBool("Action", true);
  animator->SetInteger("ActionType", int(a));
}

// ---- NPCActionTrigger ----

void NPCActionTrigger::OnEnable() {
  Load();
}

void NPCActionTrigger::Load() {
  if (!state.Actor) {
    Log::Error(kNoActor);
    return;
  }
  state.Actor->AnimationState(state);
}

void NPCActionTrigger::TriggerAction() {
  if (!state.Actor) {
    Log::Error(kNoActor);
    return;
  }
  state.Actor->ChangeState();
}

// Reloading first makes this start at the first action and place each time, where TriggerAction
// goes on from wherever the queues stand.
void NPCActionTrigger::TriggerActionRepeat() {
  Load();
  TriggerAction();
}

void NPCActionTrigger::EndState() {
  if (!state.Actor) {
    Log::Error(kNoActor);
    return;
  }
  state.Actor->EndState();
}

// ---- StateIK ----

void StateIK::OnEnable() {
  if (!Body) Body = gameObject().FindComponentInParent<FullBodyBipedIK>();
  if (!Body)
    Log::Error(
        "StateIK: '{}' finds no FullBodyBipedIK on its object or a parent; the hands stay "
        "free",
        gameObject().path());
  HandPose(1);
  if (actionTrigger) actionTrigger->TriggerActionRepeat();
}

void StateIK::OnDisable() {
  HandPose(0);
  if (actionTrigger) actionTrigger->EndState();
}

// Weight 1 pulls the hands to their objects and 0 releases them. A hand with no object assigned
// keeps its effector settings.
void StateIK::HandPose(float weight) {
  if (!Body) return;
  auto pin = [weight](IKEffector& effector, const Ref<SceneObject>& target) {
    if (!target) return;
    effector.target = &target->transform();
    effector.positionWeight = weight;
    effector.rotationWeight = weight;
  };
  pin(Body->solver.leftHandEffector, LeftHand);
  pin(Body->solver.rightHandEffector, RightHand);
}

}  // namespace sd::game
