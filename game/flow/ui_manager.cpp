/*
 * Drives the gameplay screen: it pays and shows rewards, fills the alert and help panels, swaps
 * walking and riding controls, and starts scene loads. Loads go through SceneLoad, whether `next`
 * asks for one or Update finds the device offline. SceneLoad sets `load`, which keeps Update from
 * starting another, and ShowProgress then follows the operation as a routine. Init must run before
 * the reward methods and `next`, which work through `saveManager`.
 */
#include "game/flow/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "game/ads/ads.h"
#include "game/flow/save_manager.h"
#include "platform/animation/animation.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

// Without the platform services (tests that make none) the device counts as connected.
bool Online() {
  Services* services = Services::Current();
  return !services || services->GetDevice().Reachability() != NetworkReachability::NotReachable;
}

}  // namespace

Ref<UIManager> UIManager::Instance;

void UIManager::Awake() {
  if (!Instance) Instance = this;
}

void UIManager::Init() {
  saveManager = SaveManager::Instance;
}

// `rewardCoins` remembers the amount just paid so that DoubleCoins can pay it again: a reward of
// 50 is paid as 50 here and as 50 more there.
void UIManager::ActivityComplete(int32_t Cash) {
  ActivityCompletePanel->SetActive(true);
  ActivityCompleteCashTxt->text = MoneyText(Cash);
  saveManager->Cash(Cash);
  rewardCoins = Cash;
}

void UIManager::DoubleCoins() {
  AddsCalling::Show_Rewarded_Ads();
  saveManager->Cash(rewardCoins);
  ActivityCompleteCashTxt->text = std::to_string(saveManager->Cash());
  // Until ActivityComplete stores a new reward, a further call pays 0.
  rewardCoins = 0;
}

void UIManager::next() {
  // SaturatingAdd holds the chapter number at its maximum instead of letting it overflow.
  saveManager->Activity(SaturatingAdd(saveManager->Activity(), 1));
  SceneLoad("GamePlay");
}

void UIManager::SceneLoad(const std::string& scene) {
  // `load` first: a missing loading screen must not leave the network watch retrying each frame.
  load = true;
  if (Loading) Loading->SetActive(true);
  operation = Engine::Current().LoadSceneAsync(scene);
  // The routine holds its own shared pointer, so a later load that replaces `operation` does not
  // take this one away from it.
  StartRoutine(ShowProgress(operation));
}

// A progress of 0.45 gives 0.5, shown as 50%; anything from 0.9 up gives 1.
float UIManager::LoadingFraction(float progress) {
  return std::clamp(progress / 0.9f, 0.0f, 1.0f);
}

Routine UIManager::ShowProgress(std::shared_ptr<AsyncOperation> op) {
  while (!op->isDone()) {
    const float p = LoadingFraction(op->progress());
    if (LoadingText) LoadingText->text = std::to_string(std::lround(p * 100)) + "%";
    if (LoadingSlider) LoadingSlider->SetValue(p);
    co_await NextFrame{};
  }
  if (!op->failed()) co_return;
  // The player is back in the scene they were in. `load` stays set, so the network watch does
  // not try the same load again every frame.
  if (Loading) Loading->SetActive(false);
  Log::Error("Loading '{}' failed; the loading screen is taken down", op->sceneName());
}

void UIManager::Msg(const std::string& msg, Color textcolor, bool alert,
                    std::function<void()> action) {
  AlertPanel->SetActive(true);
  AlertMsgText->text = msg;
  AlertMsgText->color = textcolor;
  AlertPanelActionButton->gameObject().SetActive(!alert);
  if (action) {
    AlertPanelActionButton->onClick.RemoveAllListeners();
    AlertPanelActionButton->onClick.AddListener(std::move(action));
  }
}

void UIManager::setMsg(const std::string& msg) {
  AlertMsgText->text = msg;
}

void UIManager::HelpSentence(const Ref<Strings>& str) {
  const std::string sentence = str->helpSentence;
  infoPanel->SetActive(true);
  // Two typing routines on one label would interleave their characters.
  if (typing_) StopRoutine(typing_);
  typing_ = StartRoutine(TypeSentence(sentence));
}

// The sentence is taken by value because the routine outlives the call that starts it; a reference
// would dangle after the first wait. Each step appends a whole UTF-8 character, so the label never
// shows half of a multi-byte one.
Routine UIManager::TypeSentence(std::string sentence) {
  infoText->text.clear();
  for (size_t i = 0; i < sentence.size();) {
    const size_t n = Utf8CharLength(sentence, i);
    infoText->text.append(sentence, i, n);
    i += n;
    if (i < sentence.size()) co_await NextFrame{};
  }
}

void UIManager::showInfo(bool show) {
  Animator& animator = infoPanel->GetComponent<Animator>();
  animator.SetBool("Open", show);
  animator.SetBool("Close", !show);
}

void UIManager::Drive(bool isDrive) {
  for (const Ref<SceneObject>& control : PlayerControls)
    if (control) control->SetActive(!isDrive);
  for (const Ref<SceneObject>& control : CarControls)
    if (control) control->SetActive(isDrive);
}

void UIManager::rateUs() {
  AddsCalling::Show_Rating();
}

void UIManager::Update() {
  if (!load && !Online()) SceneLoad("Splash");
}

void UIManager::OnApplicationPause(bool paused) {
  if (paused && !Online()) Engine::Current().Quit();
}

}  // namespace sd::game
