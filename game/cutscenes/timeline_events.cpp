/*
 * Ties a cutscene's start and end to the scene around it, and starts or skips single cutscenes.
 * TimelineEvents works through its object being switched on and off, using the TimelineManager for
 * the skip button and the GameManager for the player. TimelineController passes a cutscene to the
 * manager or plays its own timeline on a given director, and remembers that director so that a
 * later skip reaches the right one.
 */
#include "game/cutscenes/timeline_events.h"

#include "game/flow/game_manager.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// The player's object (the game manager's Player), or nullptr with the reason logged.
SceneObject* PlayerObject(const Component& asking) {
  if (GameManager* game = GameManager::Instance.get(); game && game->Player)
    return &game->Player->gameObject();
  Log::Error("{}: TimelineEvents finds no player (GameManager.Player)", asking.gameObject().path());
  return nullptr;
}

// An empty entry is logged with its index and the rest are still switched.
void SetObjects(const Component& owner, const std::vector<Ref<SceneObject>>& objects, bool on) {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i])
      objects[i]->SetActive(on);
    else
      Log::Error("{}: TimelineEvents.TLObjects[{}] is not set", owner.gameObject().path(), i);
  }
}

void OfferSkip(const Component& owner, bool skiable) {
  if (TimelineManager::Instance)
    TimelineManager::Instance->SkipButtonHadler(skiable);
  else
    Log::Error("{}: TimelineEvents finds no TimelineManager", owner.gameObject().path());
}

}  // namespace

void TimelineEvents::OnEnable() {
  OfferSkip(*this, SkipAble);
  SetObjects(*this, TLObjects, true);
  OnTimelineStart.Invoke();
  // The player goes off last, so the OnTimelineStart events still find it as it was before the
  // cutscene.
  if (SceneObject* player = PlayerObject(*this)) player->SetActive(false);
}

void TimelineEvents::OnDisable() {
  // This object or the scene is going away (the shared director, stopping as the managers
  // are torn down, switches it off too): no cutscene ends, and its end events (which may
  // complete the chapter) must not run.
  const TimelineManager* manager = TimelineManager::Instance.get();
  // The manager is tested for null first: without one, the end events still run and OfferSkip logs
  // that it is missing.
  if (gameObject().beingDestroyed() || !gameObject().scene().live() ||
      (manager && manager->gameObject().beingDestroyed()))
    return;
  OfferSkip(*this, false);
  SetObjects(*this, TLObjects, false);
  OnTimelineEnd.Invoke();
  // The player comes back after OnTimelineEnd, so those events run while it is still inactive.
  // TimelineHandler::IsTimeLine allows for this by searching inactive objects for the grounder.
  if (SceneObject* player = PlayerObject(*this)) player->SetActive(true);
}

void TimelineController::Start() {
  // A director that is already set is kept; the shared one is only the fallback.
  if (!playableDirector && TimelineManager::Instance)
    playableDirector = TimelineManager::Instance->playableDirector;
}

void TimelineController::Play() {
  if (!TimelineManager::Instance) {
    Log::Error("{}: TimelineController finds no TimelineManager", gameObject().path());
    return;
  }
  TimelineManager::Instance->PlayFromTimelines(Cutscene);
}

void TimelineController::PlayThisTimeline(const Ref<PlayableDirector>& playable) {
  if (!playable) {
    Log::Error("{}: TimelineController.PlayThisTimeline has no director to play on",
               gameObject().path());
    return;
  }
  if (!OverideThisTimeline) {
    Log::Error("{}: TimelineController.OverideThisTimeline is not set", gameObject().path());
    return;
  }
  playable->Play(OverideThisTimeline);
  // Remembered before the button is checked, so SkipCutscene works on this director even when
  // there is no SkipButton.
  playableDirector = playable;
  if (!SkipButton) {
    Log::Error("NoSkipButtton");
    return;
  }
  // Earlier listeners are cleared so that presses do not also skip on behalf of a cutscene started
  // before.
  SkipButton->onClick.RemoveAllListeners();
  SkipButton->onClick.AddListener([self = Ref<TimelineController>(this)] {
    if (self) self->SkipCutscene();
  });
}

void TimelineController::SkipCutscene() {
  if (!playableDirector) {
    Log::Error("{}: TimelineController.playableDirector is not set", gameObject().path());
    return;
  }
  TimelineManager::SkipTo(*playableDirector, kSkipLead);
}

}  // namespace sd::game
