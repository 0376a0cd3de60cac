#pragma once
// ActivitySelection: the chapter selection. On its first frame it opens the chapter buttons
// up to the stored "UnlockActivity" (the rest stay locked, their lock shown) and reports the
// screen. Chapter button i calls selectLevel(i), which stores "Activity" and loads "GamePlay"
// behind the loading panel: 1 s of game time, then the progress, in a routine of its object.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd {
class Button;
class Slider;
class Text;
}  // namespace sd

namespace sd::game {

class ActivitySelection final : public Component {
 public:
  static constexpr float kWait = 1;

  Ref<Slider> loadingBar;
  Ref<Text> LoadingText;
  Ref<SceneObject> loadingPanel;
  std::vector<Ref<Button>> Levels;      // element i starts activity i
  std::vector<Ref<SceneObject>> Locks;  // element i shown while chapter i is locked
  std::shared_ptr<AsyncOperation> operation;

  void Start();
  void selectLevel(int32_t levelIndex);
  void levelLoadSelection(const std::string& sceneName);
  void backButton();
  void rateUS();

  // How many chapters of `count` a stored "UnlockActivity" opens: 0 to u inclusive, at least
  // the first, at most all.
  static size_t OpenChapters(int32_t unlocked, size_t count);

 private:
  void Load(const std::string& scene);
};

}  // namespace sd::game
