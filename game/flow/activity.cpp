/*
 * Runs the day as a row of child objects, of which the manager switches on one. Init collects the
 * children and NextActivity starts the one the stored index names; being enabled makes that
 * chapter fire OnInit after its delay. ActivityComplete does not itself advance the index, so
 * NextActivity starts whatever is stored when it is called.
 */
#include "game/flow/activity.h"

#include "game/flow/game_manager.h"
#include "game/flow/save_manager.h"
#include "game/flow/ui_manager.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {
constexpr const char* kActivityKey = "Activity";
constexpr const char* kUnlockKey = "UnlockActivity";
}  // namespace

// ---- Activity ----

void Activity::Awake() {
  // Nothing runs before the manager picks the chapter. An activity saved inactive wakes only
  // when the manager switches it on, and must then stay on.
  if (ActivityManager::Instance && ActivityManager::Instance->IsStarting(gameObject())) return;
  gameObject().SetActive(false);
}

// Runs at each switch-on, so a chapter switched off and on again schedules OnInit anew.
void Activity::OnEnable() {
  UI = UIManager::Instance;
  // A scene may leave out the clock label (or the managers); the chapter starts all the same.
  if (UI && UI->TimerTxt) UI->TimerTxt->text = Time;
  if (GameManager::Instance)
    GameManager::Instance->GoogleAnalytic(gameObject().name() + " Activity Start");
  StartRoutine(InitAfterDelay());
}

Routine Activity::InitAfterDelay() {
  co_await Wait{OnInitDelayTimer};
  OnInit.Invoke();
}

void Activity::OnActivityInit() {
  StartRoutine(InitAfterDelay());
}

void Activity::ActivityComplete(float delay) {
  StartRoutine(CompleteAfter(delay));
}

Routine Activity::CompleteAfter(float delay) {
  co_await Wait{delay};
  ActivityComplete();
}

void Activity::ActivityComplete() {
  // Uses the reference OnEnable took, so the chapter must have been enabled while a UIManager was
  // registered.
  UI->ActivityComplete(Cash);
  OnComplete.Invoke();
  GameManager::Instance->LevelCompletedAds();
  GameManager::Instance->GoogleAnalytic(gameObject().name() + " Activity Completed");
}

void Activity::ActivityFailed() {
  OnFailed.Invoke();
}

// ---- ActivityManager ----

Ref<ActivityManager> ActivityManager::Instance;

void ActivityManager::Awake() {
  if (!Instance) Instance = this;
}

void ActivityManager::Init() {
  saveManager = SaveManager::Instance;
  GetActivites();
  NextActivity();
}

void ActivityManager::GetActivites() {
  // Cleared first so that a second Init does not list the chapters twice.
  Activity.clear();
  const SceneObject& parent = *Activities;
  for (size_t i = 0; i < parent.childCount(); ++i) Activity.emplace_back(&parent.child(i));
}

void ActivityManager::NextActivity() {
  for (const Ref<SceneObject>& a : Activity)
    if (a) a->SetActive(false);
  currentActivity = nullptr;
  if (Activity.empty()) {
    Log::Error("There are no activities to start");
    return;
  }
  int32_t n = Prefs::GetInt(kActivityKey);
  // With 12 chapters the valid indexes are 0 to 11, so a stored 12 ends the day.
  if (n >= int32_t(Activity.size())) return EndOfDay();
  if (n < 0) {
    Log::Warning("The stored activity {} names no activity; starting activity 0", n);
    n = 0;
    Prefs::SetInt(kActivityKey, n);
  }
  SceneObject& chosen = *Activity[size_t(n)];
  // Set just around the switch-on, because a chapter saved inactive runs its Awake inside
  // SetActive and asks IsStarting there.
  starting_ = &chosen;
  chosen.SetActive(true);
  starting_ = nullptr;
  currentActivity = chosen.FindComponent<game::Activity>();
}

void ActivityManager::EndOfDay() {
  Log::Info("All Activities Completed");
  // Must precede the NextActivity call below: with 0 stored and a list that is not empty, that
  // call cannot come back here.
  Prefs::SetInt(kActivityKey, 0);
  SceneSource* scenes = Engine::Current().sceneSource();
  if (scenes && scenes->BuildIndex(kMenuScene) >= 0) {
    if (UIManager::Instance)
      UIManager::Instance->SceneLoad(kMenuScene);
    else
      Engine::Current().LoadScene(kMenuScene);
    return;
  }
  NextActivity();
}

// With 3 unlocked, finishing chapter 3 stores 4, while replaying chapter 1 leaves 3.
void ActivityManager::NexActivityUnlock() {
  const int32_t unlocked = Prefs::GetInt(kUnlockKey);
  if (Prefs::GetInt(kActivityKey) == unlocked)
    Prefs::SetInt(kUnlockKey, SaturatingAdd(unlocked, 1));
}

// Unlike the overload above, this sets the chapter to play and leaves the unlocked count alone.
void ActivityManager::NexActivityUnlock(int32_t i) {
  Prefs::SetInt(kActivityKey, i);
}

}  // namespace sd::game
