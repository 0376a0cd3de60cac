/*
 * Waits, starts the asynchronous load, then copies its progress to the display once a frame until
 * it is done.
 */
#include "game/flow/menu_loading.h"

#include <cmath>

#include "game/flow/ui_manager.h"
#include "platform/ui/ui.h"

namespace sd::game {

// Rounds to the nearest whole percent: 0.456 gives 45.6 and so "46%".
std::string LoadingPercent(float fraction) {
  return std::to_string(std::lround(fraction * 100)) + "%";
}

Routine LoadWithProgress(std::string scene, float wait, LoadingDisplay display,
                         std::shared_ptr<AsyncOperation>* operation) {
  if (wait > 0) co_await Wait{wait};
  std::shared_ptr<AsyncOperation> op = Engine::Current().LoadSceneAsync(scene);
  if (operation) *operation = op;
  while (!op->isDone()) {
    const float p = UIManager::LoadingFraction(op->progress());
    if (display.bar) display.bar->SetValue(p);
    if (display.percent) display.percent->text = LoadingPercent(p);
    co_await NextFrame{};
  }
  // A successful load leaves the panel up; only a failed one takes it down.
  if (!op->failed()) co_return;
  if (display.panel) display.panel->SetActive(false);
  Log::Error("Loading '{}' failed; the loading screen is taken down", op->sceneName());
}

}  // namespace sd::game
