#pragma once
// Non-player characters acting out short scripted sequences. An NPCActionTrigger holds one
// NPCState (a character, its actions and its places) and loads it into the character's
// NPCStateManager when enabled; each TriggerAction from a scene event list places the character
// at its next place and starts its next action, and the advance after the last action ends the
// state. A StateIK pins the character's hands to scene objects while it is enabled and plays its
// trigger's state from the start. No game code calls these: scene event lists and switched
// objects do. Placement and action changes are routines on the character (after Update).

#include <deque>
#include <vector>

#include "game/characters/actions.h"
#include "platform/core/core.h"

namespace sd {
class Animator;
class FullBodyBipedIK;
}  // namespace sd

namespace sd::game {

class NPCStateManager;

struct NPCState {
  static constexpr bool kReflectRecord = true;
  Ref<NPCStateManager> Actor;
  std::vector<Actions> actions;
  std::vector<Ref<SceneObject>> ActionPosition;
};

class NPCStateManager final : public Component {
 public:
  bool isPlayer = false;
  Actions Action = Actions::Thinking;
  std::deque<Ref<SceneObject>> actionPositons;
  std::deque<Actions> actions;
  Ref<Animator> m_Animator;

  void AnimationState(const NPCState& state);
  void ChangeState();
  void EndState();
  void PositionAndRotaionSet(const Ref<SceneObject>& t);

  void Start();
  void OnDisable();

 private:
  void TakeAnimator();
  void StopSteps();
  Routine Placement(Ref<SceneObject> t);
  Routine ActionChange(Actions a);
  // Placements still inside their waits, with root motion switched off.
  int placing_ = 0;
  bool animatorTaken_ = false;
};

class NPCActionTrigger final : public Component {
 public:
  NPCState state;

  void TriggerAction();
  void TriggerActionRepeat();
  void EndState();

  void OnEnable();

 private:
  void Load();
};

class StateIK final : public Component {
 public:
  Ref<SceneObject> RightHand;
  Ref<SceneObject> LeftHand;
  Ref<NPCActionTrigger> actionTrigger;
  Ref<FullBodyBipedIK> Body;

  void OnEnable();
  void OnDisable();

 private:
  void HandPose(float weight);
};

}  // namespace sd::game
