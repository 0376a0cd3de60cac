#pragma once
// MainMenu: the main menu's component. Its buttons call SceneLoad (Play into "Modes", the
// modes screen into "LevelSelection"), RateUs, MoreGames, OpenPrivacy, Quit and the advert
// doors. On its first frame it sets the time scale to 1, reports the screen and hides the
// buttons this device or build has no use for (Privacy without an address, Quit on a phone).
// Loads run as a routine of its object: the loading panel, an interstitial, 4 s of game time,
// then the progress.

#include <memory>
#include <string>

#include "platform/core/core.h"

namespace sd {
class Slider;
class Text;
}  // namespace sd

namespace sd::game {

class MainMenu final : public Component {
 public:
  static constexpr float kWait = 4;

  Ref<Slider> LoadingSlider;
  Ref<Text> LoadingText;
  Ref<SceneObject> Loading;
  Ref<SceneObject> PrivacyButton;  // hidden while the privacy address setting is empty
  Ref<SceneObject> QuitButton;     // only a desktop has a way out of the app
  std::shared_ptr<AsyncOperation> operation;

  void Start();
  void SceneLoad(const std::string& scene);
  void GoogleAnalytic(const std::string& Msg);
  void RateUs();
  void MoreGames();
  void OpenPrivacy();
  void Adds();
  void Quit();
};

}  // namespace sd::game
