/*
 * Describes the folder's records, components and enum to the registry by name, and adds two steps
 * to the gameplay start-up. Members that the classes fill in while running are mostly registered
 * as state, and those set from outside as fields. Methods registered as operations can be named by
 * scene event lists. The registration functions for the separate areas are called from
 * RegisterCharactersTypes at the end.
 */
#include <vector>

#include "game/characters/actions.h"
#include "game/characters/characters.h"
#include "game/characters/dialogue_manager.h"
#include "game/characters/enemy_controller.h"
#include "game/characters/npc_state.h"
#include "game/flow/startup.h"
#include "game/player/camera_manager.h"
#include "platform/animation/animation.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// Copies a queue into a vector in the same order, so whoever reads the state gets a snapshot and
// cannot change the queue through it.
template <class T>
std::vector<T> Listed(const std::deque<T>& queue) {
  return {queue.begin(), queue.end()};
}

void RegisterDialogue(reflect::Registry& registry) {
  // The record is registered before DialogueTrigger, whose dialogue field has this type.
  registry.Record<Dialogue>("Dialogue")
      .field("name", &Dialogue::name)
      .field("Actor", &Dialogue::Actor)
      .field("Focus", &Dialogue::Focus)
      .field("singleAction", &Dialogue::singleAction)
      .field("ActionAnimation", &Dialogue::ActionAnimation)
      .field("TriggerEvents", &Dialogue::TriggerEvents)
      .field("sentences", &Dialogue::sentences);

  using M = DialogueManager;
  // The two texts and the box animator are fields because the manager never assigns them itself.
  // The queues, the speaker, the camera and the flags are state, filled by Init, StartDialogue and
  // the steps that follow. Dialoging stays unregistered, since it is the shared inner step of
  // opening and closing.
  registry.Component<M>("DialogueManager")
      .field("nameText", &M::nameText)
      .field("dialogueText", &M::dialogueText)
      .field("DialogueBoxAnimator", &M::DialogueBoxAnimator)
      .state("sentences", [](const M& m) { return Listed(m.sentences); })
      .state("actions", [](const M& m) { return Listed(m.actions); })
      .state("events", [](const M& m) { return Listed(m.events); })
      .state("isDialoging", &M::isDialoging)
      .state("m_Animator", &M::m_Animator)
      .state("camera", &M::camera)
      .state("singleAction", &M::singleAction)
      .operation("Init", &M::Init)
      .operation("StartDialogue", &M::StartDialogue)
      .operation("DisplayNextSentence", &M::DisplayNextSentence)
      .operation("EndDialogue", &M::EndDialogue)
      .operation("SkipDialogue", &M::SkipDialogue);

  registry.Component<DialogueTrigger>("DialogueTrigger")
      .field("dialogue", &DialogueTrigger::dialogue)
      .operation("TriggerDialogue", &DialogueTrigger::TriggerDialogue);
}

void RegisterNPCStates(reflect::Registry& registry) {
  registry.Record<NPCState>("NPCState")
      .field("Actor", &NPCState::Actor)
      .field("actions", &NPCState::actions)
      .field("ActionPosition", &NPCState::ActionPosition);

  using N = NPCStateManager;
  // Action is a field although ChangeState overwrites it: its initial value is what Start plays.
  // The registered names repeat the members' spelling exactly, so a member renamed in the class
  // keeps its old registered name until the string here is changed too.
  registry.Component<N>("NPCStateManager")
      .field("isPlayer", &N::isPlayer)
      .field("Action", &N::Action)
      .state("actionPositons", [](const N& n) { return Listed(n.actionPositons); })
      .state("actions", [](const N& n) { return Listed(n.actions); })
      .state("m_Animator", &N::m_Animator)
      .operation("AnimationState", &N::AnimationState)
      .operation("ChangeState", &N::ChangeState)
      .operation("EndState", &N::EndState)
      .operation("PositionAndRotaionSet", &N::PositionAndRotaionSet);

  registry.Component<NPCActionTrigger>("NPCActionTrigger")
      .field("state", &NPCActionTrigger::state)
      .operation("TriggerAction", &NPCActionTrigger::TriggerAction)
      .operation("TriggerActionRepeat", &NPCActionTrigger::TriggerActionRepeat)
      .operation("EndState", &NPCActionTrigger::EndState);

  // No operations are listed, because enabling and disabling the component is what drives it.
  registry.Component<StateIK>("StateIK")
      .field("RightHand", &StateIK::RightHand)
      .field("LeftHand", &StateIK::LeftHand)
      .field("actionTrigger", &StateIK::actionTrigger)
      .field("Body", &StateIK::Body);
}

void RegisterEnemy(reflect::Registry& registry) {
  using E = EnemyController;
  // The count is a static member, which has no pointer-to-member form, so a lambda that ignores
  // the instance reads it. Each chaser therefore shows the same number.
  registry.Component<E>("EnemyController")
      .field("lookRadius", &E::lookRadius)
      .field("target", &E::target)
      .state("agent", &E::agent)
      .state("agent_anim", &E::agent_anim)
      .state("character", &E::character)
      .state("player_anim", &E::player_anim)
      .state("Player", &E::Player)
      .state("f_Caughted", [](const E&) { return E::f_Caughted; })
      .operation("OnCaught", &E::OnCaught)
      .operation("SetTarget", &E::SetTarget);
}

}  // namespace

void RegisterCharactersTypes(reflect::Registry& registry) {
  // Init then runs from the start-up, in the dialogue manager's slot.
  EnlistStartupManager<DialogueManager>(StartupSlot::DialogueManager, "DialogueManager");
  // Catches count per play of the chase: a second gameplay start in one run starts again at 0.
  EnlistStartup(StartupSlot::ActivityManager - 1, "EnemyController catches",
                [] { EnemyController::f_Caughted = 0; });

  // Pairs each of the 13 values, 0 to 12, with its name. A value added to the enum needs an entry
  // here as well, or the registry has no name for it.
  registry.Enum<Actions>("Actions", {{"Thinking", Actions::Thinking},
                                     {"Shout", Actions::Shout},
                                     {"Sleeping", Actions::Sleeping},
                                     {"Dizzy", Actions::Dizzy},
                                     {"Happy", Actions::Happy},
                                     {"Sitting", Actions::Sitting},
                                     {"Walking", Actions::Walking},
                                     {"Convo", Actions::Convo},
                                     {"Giving", Actions::Giving},
                                     {"Brushing", Actions::Brushing},
                                     {"Eating", Actions::Eating},
                                     {"Writing", Actions::Writing},
                                     {"HavingMeeting", Actions::HavingMeeting}});
  RegisterDialogue(registry);
  RegisterNPCStates(registry);
  RegisterEnemy(registry);
}

}  // namespace sd::game
