#include "game/flow/pause_panel.h"

#include "game/flow/game_settings.h"
#include "game/flow/ui_manager.h"
#include "platform/input/input.h"

namespace sd::game {

void PausePanel::Pause() {
  if (paused) return;
  paused = true;
  resumeScale = sd::Time::timeScale();
  sd::Time::SetTimeScale(0);
  if (Panel) Panel->SetActive(true);
}

void PausePanel::Resume() {
  if (Settings) Settings->Close();
  if (Panel) Panel->SetActive(false);
  if (!paused) return;
  paused = false;
  sd::Time::SetTimeScale(resumeScale);
}

void PausePanel::OpenSettings() {
  if (Settings) Settings->Open();
}

void PausePanel::MainMenu() {
  Resume();
  // The menu runs at normal speed whatever the day was set to.
  sd::Time::SetTimeScale(1);
  if (UIManager::Instance)
    UIManager::Instance->SceneLoad(kMenuScene);
  else
    Engine::Current().LoadScene(kMenuScene);
}

void PausePanel::Update() {
  if (Input::platform() != RuntimePlatform::Desktop || !Input::GetKeyDown(KeyCode::Escape)) return;
  if (!paused)
    Pause();
  else if (Settings && Settings->Panel && Settings->Panel->activeSelf())
    Settings->Close();  // Escape backs out of one panel at a time
  else
    Resume();
}

void PausePanel::OnDestroy() {
  // A scene change under the pause must not leave the next scene frozen.
  if (paused) sd::Time::SetTimeScale(resumeScale);
}

}  // namespace sd::game
