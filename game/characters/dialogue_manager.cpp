/*
 * Plays a dialogue by copying its record into queues of sentences, actions and event lists, then
 * taking from them one step at a time. StartDialogue shows the first sentence, and each continue
 * through DisplayNextSentence(true) runs the event list at the front before the next sentence
 * appears. Typing and the speaker's action change are separate routines, both stopped before a new
 * step starts its own. An event list may call back into the manager, so the queues are updated
 * before the call and checked again after it.
 */
#include "game/characters/dialogue_manager.h"

#include <utility>

#include "game/player/camera_manager.h"
#include "platform/animation/animation.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

constexpr float kActionChangeDelay = 0.1f;

}  // namespace

Ref<DialogueManager> DialogueManager::Instance;

void DialogueManager::Awake() {
  if (!Instance) Instance = this;
}

void DialogueManager::OnDisable() {
  // The routines end with the object; a speaker waiting for its action must not stay without
  // root motion.
  if (rootMotionOff_) rootMotionOff_->applyRootMotion = true;
  rootMotionOff_ = nullptr;
}

void DialogueManager::Init() {
  sentences.clear();
  actions.clear();
  events.clear();
  m_Animator = nullptr;
  camera = CameraManager::Instance;
}

void DialogueManager::StartDialogue(const Dialogue& dialogue) {
  if (!dialogue.Focus) {
    Log::Error("There is No Focus For Dialogue");
    return;
  }
  if (!camera) {
    Log::Error("DialogueManager: there is no camera manager, so the dialogue of {} cannot start",
               QuoteJson(dialogue.name));
    return;
  }
  ++started_;
  camera->Target = dialogue.Focus;
  // A record without an Actor keeps the animator of the dialogue before it.
  if (dialogue.Actor) m_Animator = dialogue.Actor;
  Dialoging(true);
  if (nameText) nameText->text = dialogue.name;
  sentences.assign(dialogue.sentences.begin(), dialogue.sentences.end());
  actions.assign(dialogue.ActionAnimation.begin(), dialogue.ActionAnimation.end());
  events.assign(dialogue.TriggerEvents.begin(), dialogue.TriggerEvents.end());
  singleAction = dialogue.singleAction;
  // Passing false keeps the first event list for the first continue. With two sentences and two
  // lists, the first continue runs list 0 and types sentence 1; the second closes the box and runs
  // list 1.
  DisplayNextSentence(false);
}

void DialogueManager::Dialoging(bool IsDialoging) {
  isDialoging = IsDialoging;
  if (camera) camera->Focus(IsDialoging);
  if (DialogueBoxAnimator) DialogueBoxAnimator->SetBool("IsOpen", IsDialoging);
  if (!singleAction && m_Animator) m_Animator->SetBool("Action", IsDialoging);
}

void DialogueManager::DisplayNextSentence(bool EventCall) {
  // Read before the event list runs, because that list can change the queue. Closing also comes
  // first, so a dialogue started by the event is not closed again.
  const bool last = sentences.empty();
  if (last) Dialoging(false);
  if (EventCall && !events.empty()) {
    EventList<> next = std::move(events.front());
    events.pop_front();
    const uint64_t started = started_;
    next.Invoke();
    // The event may have started another dialogue, which already shows its first sentence.
    if (started_ != started) return;
  }
  if (last || sentences.empty()) return;
  // Without this, the old typing routine would go on appending to the same text as the new one.
  StopSteps();
  std::string sentence = std::move(sentences.front());
  sentences.pop_front();
  StartRoutine(TypeSentence(std::move(sentence)));
  if (m_Animator) {
    // Sentences beyond the end of the action list use Thinking.
    Actions action = Actions::Thinking;
    if (!actions.empty()) {
      action = actions.front();
      actions.pop_front();
    }
    StartRoutine(NextAnimation(int(action)));
  }
}

void DialogueManager::EndDialogue() {
  Dialoging(false);
}

void DialogueManager::SkipDialogue() {
  Dialoging(false);
  // Taken out first: an event that starts another dialogue fills the queue afresh, and those
  // new events are not the skipped ones.
  std::deque<EventList<>> skipped = std::exchange(events, {});
  for (EventList<>& e : skipped) e.Invoke();
}

void DialogueManager::StopSteps() {
  StopAllRoutines();
  if (rootMotionOff_) rootMotionOff_->applyRootMotion = true;
  rootMotionOff_ = nullptr;
}

Routine DialogueManager::TypeSentence(std::string sentence) {
  if (!dialogueText) co_return;
  dialogueText->text.clear();
  for (size_t i = 0; i < sentence.size();) {
    if (!dialogueText) co_return;
    // Advances by a whole character's bytes, so the text is never cut inside one.
    const size_t n = Utf8CharLength(sentence, i);
    dialogueText->text.append(sentence, i, n);
    i += n;
    co_await NextFrame{};
  }
}

Routine DialogueManager::NextAnimation(int action) {
  Ref<Animator> speaker = m_Animator;
  if (!speaker) co_return;
  if (speaker->GetBool("Action") && speaker->GetInteger("ActionType") == action) co_return;
  // Action stays off for the delay before it is turned on with the new type.
  speaker->SetBool("Action", false);
  speaker->applyRootMotion = false;
  // Remembered so that StopSteps or OnDisable can restore root motion if the routine is stopped
  // during the wait.
  rootMotionOff_ = speaker;
  co_await Wait{kActionChangeDelay};
  rootMotionOff_ = nullptr;
  if (!speaker) co_return;  // the speaker was destroyed while waiting
  speaker->applyRootMotion = true;
  speaker->SetBool("Action", true);
  speaker->SetInteger("ActionType", action);
}

void DialogueTrigger::TriggerDialogue() {
  if (!DialogueManager::Instance) {
    Log::Error("DialogueTrigger: there is no DialogueManager for the dialogue of {}",
               QuoteJson(dialogue.name));
    return;
  }
  DialogueManager::Instance->StartDialogue(dialogue);
}

}  // namespace sd::game
