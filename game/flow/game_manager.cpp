#include "game/flow/game_manager.h"

#include <exception>

#include "game/ads/ads.h"
#include "game/flow/activity.h"
#include "game/flow/save_manager.h"
#include "game/flow/startup.h"
#include "game/flow/ui_manager.h"
#include "platform/animation/animation.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// An advert request never stops the game: its failure only reaches the log.
template <class F>
void RequestAdvert(const char* before, const char* onFailure, F&& request) {
  Log::Info(before);
  try {
    request();
  } catch (...) {
    Log::Info(onFailure);
  }
}

}  // namespace

Ref<GameManager> GameManager::Instance;
int32_t GameManager::count = 0;

void GameManager::Awake() {
  if (!Instance) Instance = this;
}

void GameManager::Start() {
  // Only the registered game manager starts the scene: a second copy must not start the
  // chapter again.
  if (Instance.get() != this) return;
  GameInit();
}

void GameManager::GameInit() {
  RunStartup();
}

void GameManager::SetPlayerRotationAndPosition(const Ref<SceneObject>& t) {
  Player->transform().SetPositionAndRotation(t->transform().position(), t->transform().rotation());
}

void GameManager::SetScyclePosAndRotation(const Ref<SceneObject>& t) {
  Cycle->transform().SetPositionAndRotation(t->transform().position(), t->transform().rotation());
}

void GameManager::UnParent(const Ref<SceneObject>& t) {
  t->transform().SetParent(nullptr, true);
}

void GameManager::pickObject() {
  Player->SetTrigger("UseObject");
}

void GameManager::SetTimeScale(float t) {
  sd::Time::SetTimeScale(t);
}

void GameManager::GoogleAnalytic(const std::string& Msg) {
  ReportScreen(Msg);
}

void GameManager::PauseAdds() {
  RequestAdvert("PauseAddsCalled", "PauseAdds", AddsCalling::Show_Ads);
}

void GameManager::LevelCompletedAds() {
  RequestAdvert("LevelCompletedAdsCalled", "LevelCompletedAds", AddsCalling::Show_Ads);
}

void GameManager::RewardedAds() {
  RequestAdvert("RewardedVideoCalled", "RewardedVideo", AddsCalling::Show_Rewarded_Ads);
}

void GameManager::skip() {
  const ActivityManager* activities = ActivityManager::Instance.get();
  game::Activity* current = activities ? activities->currentActivity.get() : nullptr;
  if (!current) return;  // nothing is running (the day is over): nothing to complete
  current->ActivityComplete();
  // Reported straight to both back ends. A missing back end ends the report there; the skip
  // itself has happened and stands.
  const std::string name = "Skipped Level # " + std::to_string(Prefs::GetInt("Activity"));
  try {
    GoogleAnalytics::instance->LogScreen(name);
    FB_Analytics::instance->LogScreen(name);
  } catch (const MissingReference&) {
  }
}

void GameManager::OffObject(const Ref<SceneObject>& obj) {
  count = SaturatingAdd(count, 1);
  StartRoutine(PickUp(obj));
}

Routine GameManager::PickUp(Ref<SceneObject> obj) {
  Player->SetTrigger("PickObjects");
  co_await Wait{0.5};
  obj->SetActive(false);
}

void GameManager::onObject(const Ref<SceneObject>& obj) {
  StartRoutine(PutBack(obj));
}

Routine GameManager::PutBack(Ref<SceneObject> obj) {
  co_await Wait{0.5};
  obj->SetActive(true);
}

void GameManager::DoubleCash() {
  UIManager::Instance->ActivityCompleteCashTxt->text = MoneyText(2 * int64_t(DoubleXCash));
  SaveManager::Instance->AddCash(DoubleXCash);
}

void GameManager::ActiveObject(const Ref<SceneObject>& trail) {
  if (count < 8) return;
  Log::Info("{}", count);
  trail->SetActive(true);
}

}  // namespace sd::game
