#include "game/flow/splash.h"

#include "platform/services/services.h"

namespace sd::game {

namespace {
constexpr const char* kMenuScene = "MainMenu";
}

void KeepScreenAwake() {
  if (Services* services = Services::Current()) services->GetDevice().SetKeepScreenAwake(true);
}

void Splash::Start() {
  KeepScreenAwake();
  // A player sent back here from a paused game (time scale 0) would otherwise wait for ever.
  sd::Time::SetTimeScale(1);
  StartRoutine(LoadMenu());
}

Routine Splash::LoadMenu() {
  co_await Wait{kWait};
  Engine::Current().LoadScene(kMenuScene);
}

void splash::Start() {
  sd::Time::SetTimeScale(1);
  Invoke([] { Engine::Current().LoadScene(kMenuScene); }, kWait);
  KeepScreenAwake();
}

}  // namespace sd::game
