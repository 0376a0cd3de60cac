#pragma once
// The dialogue box. A DialogueTrigger (bound to a scene event list) hands its Dialogue record to
// the one DialogueManager, which opens the box, points the camera manager's focus at the
// record's Focus, and shows one sentence at a time: typed one character per frame, with the
// speaker playing that sentence's action. Each continue runs the event list of the sentence
// left behind; the last one closes the box first. The game manager's start-up calls Init after
// the save manager's. Typing and action changes are routines on the manager (after Update).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/characters/actions.h"
#include "platform/core/core.h"

namespace sd {
class Animator;
class Text;
}  // namespace sd

namespace sd::game {

class CameraManager;

struct Dialogue {
  static constexpr bool kReflectRecord = true;
  std::string name;
  Ref<Animator> Actor;
  Ref<SceneObject> Focus;
  bool singleAction = false;
  std::vector<Actions> ActionAnimation;
  std::vector<EventList<>> TriggerEvents;
  std::vector<std::string> sentences;
};

class DialogueManager final : public Component {
 public:
  static Ref<DialogueManager> Instance;

  Ref<Text> nameText;
  Ref<Text> dialogueText;
  Ref<Animator> DialogueBoxAnimator;
  std::deque<std::string> sentences;
  std::deque<Actions> actions;
  std::deque<EventList<>> events;
  bool isDialoging = false;
  Ref<Animator> m_Animator;
  Ref<CameraManager> camera;
  bool singleAction = false;

  void Init();
  // Refused, with nothing changed, when the record has no focus or there is no camera manager.
  void StartDialogue(const Dialogue& dialogue);
  void DisplayNextSentence(bool EventCall);
  void EndDialogue();
  void SkipDialogue();

  void Awake();
  void OnDisable();

 private:
  void Dialoging(bool IsDialoging);
  // Stops the typing and a pending action change; a speaker left without root motion by the
  // change gets it back.
  void StopSteps();
  Routine TypeSentence(std::string sentence);
  Routine NextAnimation(int action);
  // The speaker whose root motion a pending action change switched off.
  Ref<Animator> rootMotionOff_;
  // Counts started dialogues, so a continue can tell that its event list started another.
  uint64_t started_ = 0;
};

class DialogueTrigger final : public Component {
 public:
  Dialogue dialogue;
  void TriggerDialogue();
};

}  // namespace sd::game
