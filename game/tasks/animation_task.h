#pragma once
// Tap tasks: a character performs a chore while the player taps a button. AnimationTaskManager
// (one per gameplay scene, on Managers) owns the progress bar and the actor's playback speed;
// AnimationTask (one per chore) is started from a scene event list, shows its tap button and
// hands the manager its actor and completion list. While it runs, the task holds a bool of the
// actor's animator on (`ActorParameter`, e.g. "Brushing"), whose controller plays the chore;
// completion, a task started after it and the task being switched off before its bar filled let
// it go. Taps arrive as button clicks in the UI pass of the input; the bar's
// animation, the slow-down ticks and the completion wait are routines on the manager.

#include <string>

#include "game/flow/button_sprite_type.h"
#include "platform/core/core.h"

namespace sd {
class Animator;
class Button;
class Slider;
}  // namespace sd

namespace sd::game {

class AnimationTask;

class AnimationTaskManager final : public Component {
 public:
  static Ref<AnimationTaskManager> Instance;

  Ref<Slider> TaskSlider;
  bool performing = false;
  float progress = 0;
  Ref<Animator> CurrentAnimator;

  float Progress() const { return progress; }
  // Stores the value and starts a bar animation toward it (within the bar's range).
  void SetProgress(float value);

  // The completion list of the current task: the task's own list, or nothing once the task is
  // gone.
  EventList<>* OnTaskComplete() const;
  const Ref<AnimationTask>& currentTask() const { return currentTask_; }

  void StartTask(const Ref<Animator>& actor, float slowDownRate);
  void Taping(float amount);
  void Init();
  void CheckTask();
  // The task stopped before its bar filled (switched off): its sequences stop, the camera is
  // released, its actor plays at normal speed again and the bar hides. Nothing happens for a
  // task that is not current.
  void CancelTask(const AnimationTask& task);
  // The task whose OnTaskComplete the manager fires from now on.
  void SetCurrentTask(AnimationTask* task) { currentTask_ = task; }
  bool completing() const { return completing_; }

  void Awake();
  void OnEnable() { Init(); }

 private:
  Routine ChangeSliderValue(float target);
  Routine SlowDown(Ref<Animator> animator, float interval);
  Routine CheckTaskIEnumerator(float delay);

  Ref<AnimationTask> currentTask_;
  ListenerId checkListener_;
  Ref<Slider> subscribed_;  // the slider checkListener_ is on
  // From the full bar until the next start: further taps would start a sequence the completion
  // no longer stops, so they are ignored.
  bool completing_ = false;
};

class AnimationTask final : public Component {
 public:
  Ref<Button> TapButton;
  ButtonSpriteType Sprite = ButtonSpriteType::None;
  float TapProgress = 3.0f;
  float SlowDownRate = 0.3f;
  Ref<Animator> Actor;
  Ref<SceneObject> ActorPosition;
  // A bool parameter of the actor's animator, on from the start until the task ends; "" for
  // none.
  std::string ActorParameter;
  Ref<AnimationTaskManager> manager;
  EventList<> OnTaskStart;
  EventList<> OnTaskComplete;

  void StartTask();
  void Tap();
  void AssignTaskCompletion();
  void OnEventEnd();

  void OnEnable();
  void OnDisable();

 private:
  void ShowSprite();
  void ShowChore();
  void EndChore();

  Ref<Animator> shown_;   // the animator whose ActorParameter this task turned on
  bool running_ = false;  // started, and neither complete nor given way to another task
};

}  // namespace sd::game
