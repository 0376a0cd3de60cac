/*
 * Plays cutscenes on one shared director and switches the scene between gameplay and cutscene
 * mode. Init finds the player's handler and the gameplay camera and then sets gameplay mode, so it
 * has to run before isTimeLine can switch either of them. PlayFromTimelines starts a timeline and
 * points the skip button at it; the mode itself is switched by separate calls to isTimeLine. Fades
 * run as coroutines on one overlay, and leaving cutscene mode starts a fade back to clear.
 */
#include "game/cutscenes/timeline_manager.h"

#include <algorithm>

#include "game/cutscenes/timeline_handler.h"
#include "game/flow/game_manager.h"
#include "game/player/camera_manager.h"
#include "game/player/orbit_camera.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sd::game {

Ref<TimelineManager> TimelineManager::Instance;

void TimelineManager::Awake() {
  // The first manager to wake keeps the role; a later one does not replace it while it exists.
  if (!Instance) Instance = this;
}

void TimelineManager::ReportMissing(const char* field) const {
  Log::Error("{}: TimelineManager.{} is not set", gameObject().path(), field);
}

void TimelineManager::Init() {
  // Cleared first, so a failed lookup does not leave the handler of an earlier player in place.
  Player = nullptr;
  if (GameManager* game = GameManager::Instance.get(); game && game->Player) {
    Player = game->Player->gameObject().FindComponent<TimelineHandler>();
    if (!Player)
      Log::Error("{}: TimelineManager finds no TimelineHandler on the player '{}'",
                 gameObject().path(), game->Player->gameObject().path());
  } else {
    Log::Error("{}: TimelineManager finds no player (GameManager.Player)", gameObject().path());
  }
  MainCamera = CameraManager::Instance ? CameraManager::Instance->MainCamera : nullptr;
  if (!MainCamera)
    Log::Error("{}: TimelineManager finds no gameplay camera (CameraManager.MainCamera)",
               gameObject().path());
  isTimeLine(false);
}

void TimelineManager::PlayFromTimelines(Cutscene cutscene) {
  PlayFromTimelines(static_cast<int32_t>(cutscene));
}

void TimelineManager::PlayFromTimelines(int32_t index) {
  if (Custscens.empty()) {
    Log::Error("{}: TimelineManager has no cutscenes to play (Custscens is empty)",
               gameObject().path());
    return;
  }
  if (index < 0) {
    Log::Error("{}: TimelineManager has no cutscene {}", gameObject().path(), index);
    return;
  }
  // An index past the end plays the last cutscene: with 5 entries, 20 becomes 4. The list is known
  // not to be empty here, so the result cannot be -1.
  index = std::min<int32_t>(index, int32_t(Custscens.size()) - 1);
  if (!playableDirector) {
    ReportMissing("playableDirector");
    return;
  }
  if (!Custscens[size_t(index)]) {
    Log::Error("{}: TimelineManager.Custscens[{}] has no timeline", gameObject().path(), index);
    return;
  }
  playableDirector->Play(Custscens[size_t(index)]);
  if (!SkipButton) {
    ReportMissing("SkipButton");
    return;
  }
  // The button is taken over at each start, so listeners do not pile up over several cutscenes.
  SkipButton->onClick.RemoveAllListeners();
  SkipButton->onClick.AddListener([self = Ref<TimelineManager>(this)] {
    if (self) self->SkipCutscene();
  });
}

void TimelineManager::SkipTo(PlayableDirector& director, double lead) {
  // Only a playing timeline is skipped, and only forwards: a second press (or a press in the
  // last moments) must not replay the ending, or its end events would fire again.
  if (!director.playableAsset || director.state() != PlayState::Playing) return;
  // With a duration of 10 and a lead of 0.2 the target is 9.8: a press at 4 jumps there, a press
  // at 9.9 does nothing. The part after the target still plays, so the cutscene reaches its end
  // normally. A timeline shorter than the lead gives 0, which is never ahead of the current time.
  const double target = std::max(0.0, director.duration() - lead);
  if (target > director.time()) director.SetTime(target);
}

void TimelineManager::SkipCutscene() {
  if (!playableDirector) {
    ReportMissing("playableDirector");
    return;
  }
  SkipTo(*playableDirector, kSkipLead);
}

void TimelineManager::SkipButtonHadler(bool skiable) {
  if (gameObject().beingDestroyed()) return;
  if (!SkipButton) {
    ReportMissing("SkipButton");
    return;
  }
  SkipButton->gameObject().SetActive(skiable);
}

// Each reference is checked on its own, so a missing one is logged and the others still change
// mode. With status true the cutscene camera and the show list go on, and the gameplay camera and
// the hide list go off.
void TimelineManager::isTimeLine(bool status) {
  if (gameObject().beingDestroyed()) return;  // the scene is being torn down
  if (Player)
    Player->IsTimeLine(status);
  else
    ReportMissing("Player");
  if (MainCamera)
    MainCamera->gameObject().SetActive(!status);
  else
    ReportMissing("MainCamera");
  if (CutsceneCamera)
    CutsceneCamera->gameObject().SetActive(status);
  else
    ReportMissing("CutsceneCamera");
  for (size_t i = 0; i < CutscenesHideObjects.size(); ++i) {
    if (CutscenesHideObjects[i])
      CutscenesHideObjects[i]->SetActive(!status);
    else
      Log::Error("{}: TimelineManager.CutscenesHideObjects[{}] is not set", gameObject().path(), i);
  }
  for (size_t i = 0; i < CutscenesShowObject.size(); ++i) {
    if (CutscenesShowObject[i])
      CutscenesShowObject[i]->SetActive(status);
    else
      Log::Error("{}: TimelineManager.CutscenesShowObject[{}] is not set", gameObject().path(), i);
  }
  for (size_t i = 0; i < HideUIElement.size(); ++i) {
    if (CanvasGroup* group = HideUIElement[i].get()) {
      group->alpha = status ? 0.0f : 1.0f;
      // The interface groups stay active and are only made transparent, so they must also stop
      // catching presses while they cannot be seen.
      group->blocksRaycasts = !status;
    } else {
      Log::Error("{}: TimelineManager.HideUIElement[{}] is not set", gameObject().path(), i);
    }
  }
  // Init comes through here too, so a scene that starts with a dark overlay fades to clear.
  if (!status) StartRoutine(Fading(0));
}

void TimelineManager::FadingAuto(float timer) {
  StartRoutine(FadingInOut(timer));
}

// Tells the fade routines whether the overlay was already showing, has just been switched on, or
// cannot be shown. They wait one frame in the second case and give up in the third.
TimelineManager::FadeReady TimelineManager::ShowFade() {
  if (!Fade) {
    ReportMissing("Fade");
    return FadeReady::Unavailable;
  }
  SceneObject& overlay = Fade->gameObject();
  if (overlay.activeInHierarchy()) return FadeReady::Active;
  // Switched on once: if an inactive parent still hides it, waiting would never end.
  overlay.SetActive(true);
  if (!overlay.activeInHierarchy()) {
    Log::Error("{}: the fade overlay '{}' stays hidden under an inactive parent; no fade",
               gameObject().path(), overlay.path());
    return FadeReady::Unavailable;
  }
  return FadeReady::SwitchedOn;
}

Routine TimelineManager::Fading(float target) {
  const FadeReady ready = ShowFade();
  if (ready == FadeReady::Unavailable) co_return;
  if (ready == FadeReady::SwitchedOn) co_await NextFrame{};
  // Fade is read again after each wait, because the overlay may be destroyed while the routine is
  // suspended; the loop then ends.
  while (CanvasGroup* fade = Fade.get()) {
    if (math::Approximately(fade->alpha, target)) {
      fade->alpha = target;
      co_return;
    }
    // Alpha changes by one per second, so a fade from 1 to 0 takes about a second and one from
    // 0.25 about a quarter of that.
    fade->alpha = math::MoveTowards(fade->alpha, target, Time::deltaTime());
    co_await NextFrame{};
  }
}

// From a clear overlay, a timer of 2 gives about one second of darkening, two seconds dark and one
// second of clearing, about four in all.
Routine TimelineManager::FadingInOut(float timer) {
  const FadeReady ready = ShowFade();
  if (ready == FadeReady::Unavailable) co_return;
  if (ready == FadeReady::SwitchedOn) co_await NextFrame{};
  if (!Fade) co_return;
  // Presses are blocked from the start of the darkening until the overlay is clear again, so the
  // interface behind it cannot be used meanwhile.
  Fade->blocksRaycasts = true;
  while (Fade && !math::Approximately(Fade->alpha, 1)) {
    Fade->alpha = math::MoveTowards(Fade->alpha, 1, Time::deltaTime());
    co_await NextFrame{};
  }
  if (!Fade) co_return;
  Fade->alpha = 1;
  co_await Wait{timer};
  while (Fade && !math::Approximately(Fade->alpha, 0)) {
    Fade->alpha = math::MoveTowards(Fade->alpha, 0, Time::deltaTime());
    co_await NextFrame{};
  }
  // The loop above also ends when the overlay is gone, so this check has to come before the last
  // two writes.
  if (!Fade) co_return;
  Fade->blocksRaycasts = false;
  Fade->alpha = 0;
}

}  // namespace sd::game
