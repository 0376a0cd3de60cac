/*
 * Describes the tap tasks, the quizzes and the puzzle to the reflection registry by pairing
 * strings with members and methods. State entries hold values the components work out while
 * running, such as count or glow; operations are methods offered by name. RegisterTasksTypes is
 * the single way in and runs the three groups in turn. The strings are independent of the C++
 * names, so renaming a member leaves its registered name as it was.
 */
#include "game/flow/button_sprite_type.h"
#include "game/tasks/animation_task.h"
#include "game/tasks/puzzle_manager.h"
#include "game/tasks/quiz.h"
#include "game/tasks/tap_manager.h"
#include "game/tasks/tasks.h"
#include "platform/animation/animation.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

void RegisterTapTasks(reflect::Registry& registry) {
  using M = AnimationTaskManager;
  // Two entries differ only in case: progress is the stored member and Progress the accessor,
  // which returns the same value. The manager's StartTask, CancelTask and SetCurrentTask are not
  // offered here; by name, a chore starts through AnimationTask's StartTask.
  registry.Component<M>("AnimationTaskManager")
      .field("TaskSlider", &M::TaskSlider)
      .state("performing", &M::performing)
      .state("progress", &M::progress)
      .state("Progress", [](const M& m) { return m.Progress(); })
      .state("OnTaskComplete",
             [](const M& m) {
               // The list is null once the task is gone, which reads as 0. Otherwise the state is
               // the number of persistent calls, so a list with two of them reads 2.
               const EventList<>* list = m.OnTaskComplete();
               return int32_t(list ? list->persistentCallCount() : 0);
             })
      .state("CurrentAnimator", &M::CurrentAnimator)
      .operation("Taping", &M::Taping)
      .operation("Init", &M::Init)
      .operation("CheckTask", &M::CheckTask);

  using T = AnimationTask;
  registry.Component<T>("AnimationTask")
      .field("TapButton", &T::TapButton)
      .field("Sprite", &T::Sprite)
      .field("TapProgress", &T::TapProgress)
      .field("SlowDownRate", &T::SlowDownRate)
      .field("Actor", &T::Actor)
      .field("ActorPosition", &T::ActorPosition)
      .field("ActorParameter", &T::ActorParameter)
      .state("manager", &T::manager)
      .field("OnTaskStart", &T::OnTaskStart)
      .field("OnTaskComplete", &T::OnTaskComplete)
      .operation("StartTask", &T::StartTask)
      .operation("Tap", &T::Tap)
      .operation("AssignTaskCompletion", &T::AssignTaskCompletion)
      .operation("OnEventEnd", &T::OnEventEnd);

  registry.Enum<Device>("Device", {{"DeskTop", Device::DeskTop}, {"Mobile", Device::Mobile}});
  registry.Component<TapManager>("TapManager")
      .field("CurrentDevices", &TapManager::CurrentDevices)
      .operation("Init", &TapManager::Init);
}

// A template because each quiz has its own TypeBuilder type, while the members belong to the
// shared base; Q must therefore derive from Quiz. The builder comes by reference so that these
// entries join those the caller adds.
template <class Q>
void RegisterQuizCommon(reflect::TypeBuilder<Q>& type) {
  type.field("wrong", &Quiz::wrong)
      .field("correct", &Quiz::correct)
      .field("Source", &Quiz::Source)
      .field("userAnswer", &Quiz::userAnswer)
      .field("warningText", &Quiz::warningText)
      .field("HintTxt", &Quiz::HintTxt)
      .field("correctAns", &Quiz::correctAns)
      .field("queTxtCount", &Quiz::queTxtCount)
      .field("OnComplete", &Quiz::OnComplete)
      .state("count", &Quiz::count)
      .state("answers", &Quiz::answers)
      .state("isTrue", &Quiz::isTrue)
      .operation("GetInput", &Quiz::GetInput)
      .operation("AnswerChecker", &Quiz::AnswerChecker)
      .operation("Hint", &Quiz::Hint)
      .operation("PlayAudio", &Quiz::PlayAudio)
      .operation("playSfx", &Quiz::playSfx)
      .operation("result", &Quiz::result)
      .operation("onComplete", &Quiz::onComplete);
}

void RegisterQuizzes(reflect::Registry& registry) {
  auto maths = registry.Component<MathsQuestion>("MathsQuestion");
  RegisterQuizCommon(maths);
  maths.field("Questions", &MathsQuestion::Questions)
      .field("Answers", &MathsQuestion::Answers)
      .field("QueTxt", &MathsQuestion::QueTxt);

  auto pictures = registry.Component<QuestionManager>("QuestionManager");
  RegisterQuizCommon(pictures);
  // Images_Names goes through PictureNames so that reading uses its Codec, which rejects a name
  // such as "Rose" and accepts "rose". The getter and setter only wrap and unwrap the vector.
  pictures.field("FlowerImages", &QuestionManager::FlowerImages)
      .property(
          "Images_Names", [](const QuestionManager& q) { return PictureNames{q.Images_Names}; },
          [](QuestionManager& q, const PictureNames& names) { q.Images_Names = names.names; })
      .field("audioclips", &QuestionManager::audioclips)
      .operation("AudioChanger", &QuestionManager::AudioChanger);
}

void RegisterPuzzle(reflect::Registry& registry) {
  using P = PuzzleManager;
  registry.Component<P>("PuzzleManager")
      .field("PuzzleContainer", &P::PuzzleContainer)
      .field("ViewImage", &P::ViewImage)
      .field("PreviewSprite", &P::PreviewSprite)
      .field("TotalPuzzlePieces", &P::TotalPuzzlePieces)
      .state("Draging", &P::Draging)
      .field("OnComplete", &P::OnComplete)
      .state("solvedCount", &P::solvedCount)
      .operation("StartPuzzle", &P::StartPuzzle)
      .operation("Result", &P::Result)
      .operation("Complete", &P::Complete);

  // originalPos is the position recorded in Start, OriginalPosition the one where the latest drag
  // began.
  registry.Component<Dragger>("Dragger")
      .state("manager", &Dragger::manager)
      .state("OriginalPosition", &Dragger::OriginalPosition)
      .state("canvasGroup", &Dragger::canvasGroup)
      .field("DropeZone", &Dragger::DropeZone)
      .state("originalPos", &Dragger::originalPos)
      .state("defualtSize", &Dragger::defualtSize)
      .state("originalParent", &Dragger::originalParent)
      .operation("init", &Dragger::init);

  // target is state, not a field: a piece names its zone in DropeZone and calls SetTarget when
  // enabled, so the pairing is configured on the Dragger.
  registry.Component<Droper>("Droper")
      .state("manager", &Droper::manager)
      .state("target", &Droper::target)
      .state("glow", &Droper::glow)
      .operation("SetTarget", &Droper::SetTarget);
}

}  // namespace

void RegisterTasksTypes(reflect::Registry& registry) {
  RegisterTapTasks(registry);
  RegisterQuizzes(registry);
  RegisterPuzzle(registry);
}

}  // namespace sd::game
