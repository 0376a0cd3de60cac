#pragma once
// PausePanel: the gameplay HUD's pause. The HUD's pause button (after GameManager.PauseAdds)
// and Escape on the desktop call Pause: game time stops (time scale 0) and the panel offers
// resume, settings and the main menu; Resume brings back the time scale the game had. Escape
// is read in Update, so it works while the game's clock stands still.

#include "platform/core/core.h"

namespace sd::game {

class GameSettings;

class PausePanel final : public Component {
 public:
  static constexpr const char* kMenuScene = "MainMenu";

  Ref<SceneObject> Panel;
  Ref<GameSettings> Settings;
  bool paused = false;
  float resumeScale = 1;  // the time scale before the pause

  void Pause();
  void Resume();
  void OpenSettings();
  // Leaves the day for the main menu, behind the loading screen when there is one.
  void MainMenu();

  void Update();
  void OnDestroy();
};

}  // namespace sd::game
