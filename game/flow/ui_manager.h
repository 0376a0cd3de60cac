#pragma once
// UIManager: the gameplay scene's heads-up display and panels (clock, activity-complete panel
// with its reward doubling, alert, help panel, loading screen, walking and riding controls),
// and the network watch that sends a player without a connection back to "Splash".
// Strings: one help sentence kept in the scene for the help panel.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"

namespace sd {
class Text;
class Slider;
class Button;
class CanvasGroup;
}  // namespace sd

namespace sd::game {

class SaveManager;

class Strings final : public Component {
 public:
  std::string helpSentence;
};

class UIManager final : public Component {
 public:
  static Ref<UIManager> Instance;

  Ref<CanvasGroup> Controls;
  Ref<SceneObject> ActivityCompletePanel;
  Ref<SceneObject> AlertPanel;
  Ref<SceneObject> Loading;
  Ref<SceneObject> infoPanel;  // carries an Animator with the bools "Open" and "Close"
  Ref<Slider> LoadingSlider;
  Ref<Text> ActivityCompleteCashTxt;
  Ref<Text> TimerTxt;
  Ref<Text> Pricetxt;
  Ref<Text> AlertMsgText;
  Ref<Text> LoadingText;
  Ref<Text> infoText;
  Ref<Button> AlertPanelActionButton;
  std::vector<reflect::AssetPath> ActionButtonSprite;  // indexed by ButtonSpriteType
  std::vector<Ref<SceneObject>> PlayerControls;
  std::vector<Ref<SceneObject>> CarControls;

  int32_t rewardCoins = 0;
  Ref<SaveManager> saveManager;
  std::shared_ptr<AsyncOperation> operation;
  bool load = false;

  void Init();
  // Shows the completion panel with the reward and pays it.
  void ActivityComplete(int32_t Cash);
  // Pays the remembered reward a second time (once).
  void DoubleCoins();
  // The next chapter: "Activity" + 1, then "GamePlay" again.
  void next();
  void SceneLoad(const std::string& scene);
  // alert true hides the action button; an action replaces the button's run-time listeners,
  // no action keeps them.
  void Msg(const std::string& msg, Color textcolor, bool alert, std::function<void()> action);
  void setMsg(const std::string& msg);
  // Types the sentence into infoText one character per frame; a new sentence replaces one
  // still being typed.
  void HelpSentence(const Ref<Strings>& str);
  void showInfo(bool show);
  void Drive(bool isDrive);
  void rateUs();

  void Awake();
  void Update();
  void OnApplicationPause(bool paused);

  // The loading screen's fraction for a load progress: clamp(progress / 0.9, 0, 1).
  static float LoadingFraction(float progress);

 private:
  Routine TypeSentence(std::string sentence);
  Routine ShowProgress(std::shared_ptr<AsyncOperation> op);
  RoutineHandle typing_;
};

}  // namespace sd::game
