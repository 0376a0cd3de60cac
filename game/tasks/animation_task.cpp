/*
 * Runs tasks in which the player taps a button to fill a bar while the actor's animation crawls.
 * AnimationTask sets up the camera, button and actor and hands over to the single
 * AnimationTaskManager, which owns the bar, the progress and the actor's speed. A tap raises the
 * progress, a routine moves the bar towards it, and the bar's change event leads to CheckTask. A
 * full bar starts the completion routine, which invokes the current task's OnTaskComplete, and
 * OnEventEnd then clears up. Init must come before the first task, because it makes that
 * subscription.
 */
#include "game/tasks/animation_task.h"

#include <algorithm>

#include "game/flow/ui_manager.h"
#include "game/player/camera_manager.h"
#include "platform/animation/animation.h"
#include "platform/ui/ui.h"

namespace sd::game {

Ref<AnimationTaskManager> AnimationTaskManager::Instance;

namespace {

constexpr float kSlowSpeed = 0.05f;
constexpr float kCompletionDelay = 0.1f;

// Logs on behalf of the asking component and returns null, so callers test the result and carry on
// without the camera.
CameraManager* Cameras(const Component& asking) {
  if (CameraManager* cameras = CameraManager::Instance.get()) return cameras;
  Log::Error("{}: no CameraManager to focus the task on", asking.gameObject().path());
  return nullptr;
}

}  // namespace

void AnimationTaskManager::Awake() {
  // The first manager to wake keeps the place; a later one does not replace it.
  if (!Instance) Instance = this;
}

void AnimationTaskManager::Init() {
  if (!TaskSlider) {
    Log::Error("No Slider");
    return;
  }
  TaskSlider->gameObject().SetActive(false);
  // Enabled again: one subscription, not one per enable.
  if (subscribed_ && checkListener_) subscribed_->onValueChanged.RemoveListener(checkListener_);
  subscribed_ = TaskSlider;
  checkListener_ =
      TaskSlider->onValueChanged.AddListener([self = Ref<AnimationTaskManager>(this)](float) {
        if (self) self->CheckTask();
      });
}

EventList<>* AnimationTaskManager::OnTaskComplete() const {
  return currentTask_ ? &currentTask_->OnTaskComplete : nullptr;
}

// The actor may be null: the bar still runs, and only the speed changes are skipped.
void AnimationTaskManager::StartTask(const Ref<Animator>& actor, float slowDownRate) {
  if (!TaskSlider) {
    Log::Error("No Slider");
    return;
  }
  // The previous task's actor would otherwise stay at the crawl its last tick left it in.
  if (CurrentAnimator && CurrentAnimator.get() != actor.get()) CurrentAnimator->speed = 1;
  TaskSlider->gameObject().SetActive(true);
  progress = 0;
  // A bar left full by the last task would never change again, so it would never notify.
  TaskSlider->SetValueWithoutNotify(TaskSlider->minValue());
  completing_ = false;
  StartRoutine(SlowDown(actor, slowDownRate));
}

void AnimationTaskManager::SetProgress(float value) {
  progress = value;
  if (!TaskSlider) return;
  // The bar never goes past its range, so a target outside it would never be reached.
  const float lo = std::min(TaskSlider->minValue(), TaskSlider->maxValue());
  // Sorted because std::clamp requires its low bound not to exceed the high one.
  const float hi = std::max(TaskSlider->minValue(), TaskSlider->maxValue());
  StartRoutine(ChangeSliderValue(std::clamp(progress, lo, hi)));
}

// Each tap lets the actor move at full speed until SlowDown's next tick.
void AnimationTaskManager::Taping(float amount) {
  if (completing_) return;
  if (CurrentAnimator) CurrentAnimator->speed = 1;
  SetProgress(progress + amount);
}

// Judges the bar itself, not progress, so the task completes when the moving bar arrives rather
// than at the last tap.
void AnimationTaskManager::CheckTask() {
  if (!TaskSlider || completing_) return;
  if (!math::Approximately(TaskSlider->value(), TaskSlider->maxValue())) return;
  completing_ = true;
  // Ends SlowDown and the bar movement. The completion routine must start after this line, or it
  // would be stopped with them.
  StopAllRoutines();
  StartRoutine(CheckTaskIEnumerator(kCompletionDelay));
}

void AnimationTaskManager::CancelTask(const AnimationTask& task) {
  // Once the bar is full the completion runs to its end by itself (it may be what switched the
  // task off).
  if (currentTask_.get() != &task || completing_) return;
  StopAllRoutines();
  performing = false;
  if (CameraManager* cameras = Cameras(*this)) cameras->FocusThis(false, nullptr);
  // Left at the crawl of the last tick, she would walk in slow motion until the next task.
  if (CurrentAnimator) CurrentAnimator->speed = 1;
  if (TaskSlider) TaskSlider->gameObject().SetActive(false);
}

Routine AnimationTaskManager::ChangeSliderValue(float target) {
  while (TaskSlider && !math::Approximately(TaskSlider->value(), target)) {
    // A frame with no elapsed time also leaves the value unchanged, so only an unmoved bar after
    // real time counts as stuck.
    const float before = TaskSlider->value();
    // The bar moves one unit per second: a rise of 0.25 takes a quarter of a second.
    TaskSlider->SetValue(math::MoveTowards(before, target, Time::deltaTime()));
    // A bar that rounds to whole numbers may never reach a fractional target.
    if (TaskSlider && TaskSlider->value() == before && Time::deltaTime() > 0) break;
    co_await NextFrame{};
  }
}

// Waits before slowing, so the actor first plays at its current speed for one interval.
Routine AnimationTaskManager::SlowDown(Ref<Animator> animator, float interval) {
  CurrentAnimator = animator;
  performing = true;
  while (performing) {
    co_await Wait{interval};
    if (CurrentAnimator) CurrentAnimator->speed = kSlowSpeed;
  }
}

// Gives the camera back first, then waits, then notifies. The task is looked up after the wait, so
// the listeners are those of the task current at that moment. The loop at the end lifts a crawling
// actor back to speed 1 on the next frame.
Routine AnimationTaskManager::CheckTaskIEnumerator(float delay) {
  if (CameraManager* cameras = Cameras(*this)) cameras->FocusThis(false, nullptr);
  performing = false;
  co_await Wait{delay};
  if (EventList<>* list = OnTaskComplete()) list->Invoke();
  while (CurrentAnimator && CurrentAnimator->speed != 1) {
    co_await NextFrame{};
    if (CurrentAnimator) CurrentAnimator->speed = 1;
  }
}

void AnimationTask::OnEnable() {
  manager = AnimationTaskManager::Instance;
}

// A task that has finished or was replaced has running_ false and leaves the shared bar and button
// alone. During completion the button is left for OnEventEnd to hide.
void AnimationTask::OnDisable() {
  if (!running_) return;
  running_ = false;
  const bool current = manager && manager->currentTask().get() == this;
  if (manager) manager->CancelTask(*this);
  EndChore();
  if (current && !manager->completing() && TapButton) TapButton->gameObject().SetActive(false);
}

// Until AssignTaskCompletion near the end, the manager's current task is still the previous one,
// which is how that one's chore can be ended here.
void AnimationTask::StartTask() {
  if (!manager) manager = AnimationTaskManager::Instance;
  if (!manager) {
    Log::Error("{}: AnimationTask finds no AnimationTaskManager", gameObject().path());
    return;
  }
  // A task that never finished gives its actor back before this one takes one.
  if (AnimationTask* previous = manager->currentTask().get(); previous && previous != this) {
    previous->running_ = false;
    previous->EndChore();
  }
  running_ = true;
  if (CameraManager* cameras = Cameras(*this)) cameras->FocusThis(true, ActorPosition);
  if (TapButton) {
    TapButton->gameObject().SetActive(true);
    // Removes the handlers of earlier tasks on this button, so one tap counts for one task.
    TapButton->onClick.RemoveAllListeners();
    TapButton->onClick.AddListener([self = Ref<AnimationTask>(this)] {
      if (self) self->Tap();
    });
  } else {
    Log::Error("Button Not Assigned");
  }
  manager->StartTask(Actor, SlowDownRate);
  ShowChore();
  OnTaskStart.Invoke();
  AssignTaskCompletion();
  ShowSprite();
}

void AnimationTask::Tap() {
  if (manager) manager->Taping(TapProgress);
}

// The previous task's listeners are cleared before SetCurrentTask, while the manager still points
// at it. Listeners added to this task's OnTaskComplete earlier, even during OnTaskStart, are
// dropped too.
void AnimationTask::AssignTaskCompletion() {
  OnTaskComplete.RemoveAllListeners();
  if (manager) {
    if (EventList<>* previous = manager->OnTaskComplete()) previous->RemoveAllListeners();
  }
  OnTaskComplete.AddListener([self = Ref<AnimationTask>(this)] {
    if (self) self->OnEventEnd();
  });
  if (manager) manager->SetCurrentTask(this);
}

// An empty ActorParameter means the task shows no chore.
void AnimationTask::ShowChore() {
  if (ActorParameter.empty()) return;
  if (!Actor) {
    Log::Error("{}: AnimationTask has no Actor to show '{}' on", gameObject().path(),
               ActorParameter);
    return;
  }
  if (!Actor->HasParameter(ActorParameter)) {
    Log::Error("{}: AnimationTask's actor '{}' has no animator parameter '{}'", gameObject().path(),
               Actor->gameObject().path(), ActorParameter);
    return;
  }
  Actor->SetBool(ActorParameter, true);
  // Remembers the animator that was switched on, so EndChore switches off that one even if Actor
  // has changed since.
  shown_ = Actor;
}

// Clearing shown_ makes a second call do nothing; disabling, replacement and completion all come
// through here.
void AnimationTask::EndChore() {
  if (shown_) shown_->SetBool(ActorParameter, false);
  shown_ = nullptr;
}

void AnimationTask::OnEventEnd() {
  // Cleared first, so if hiding the bar or button disables this task, OnDisable returns at once.
  running_ = false;
  EndChore();
  if (manager && manager->TaskSlider) manager->TaskSlider->gameObject().SetActive(false);
  if (TapButton) TapButton->gameObject().SetActive(false);
}

void AnimationTask::ShowSprite() {
  if (Sprite == ButtonSpriteType::None || !TapButton) return;
  const UIManager* ui = UIManager::Instance.get();
  // The enumerator's value is the index into the picture list: value 2 takes the third picture.
  const size_t index = size_t(Sprite);
  if (!ui || index >= ui->ActionButtonSprite.size()) {
    Log::Error("{}: AnimationTask finds no picture {} in UIManager.ActionButtonSprite",
               gameObject().path(), index);
    return;
  }
  if (Image* image = TapButton->gameObject().FindComponent<Image>())
    image->sprite = ui->ActionButtonSprite[index];
  else
    Log::Error("{}: AnimationTask's tap button '{}' has no Image for its picture",
               gameObject().path(), TapButton->gameObject().path());
}

}  // namespace sd::game
