#pragma once
// The gameplay scene's start-up table. The game manager runs it once, on the scene's first
// frame, after every Awake: each step in the order of its slot, steps of one slot in the order
// they were enlisted. The managers' slots are fixed (camera, UI, save, dialogue, activity,
// cutscene); a folder after flow enlists its manager's Init, or any other step that must run at
// every gameplay start (resetting a counter), when it registers its types. Enlisting the same
// name again replaces the step, so registering twice (as tests do) runs it once.
//
//   EnlistStartupManager<CameraManager>(StartupSlot::CameraManager, "CameraManager");
//   EnlistStartup(StartupSlot::ActivityManager - 1, "chase catches", [] { ... });

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::game {

namespace StartupSlot {
inline constexpr int CameraManager = 100;
inline constexpr int UIManager = 200;
inline constexpr int SaveManager = 300;
inline constexpr int DialogueManager = 400;
inline constexpr int ActivityManager = 500;
inline constexpr int CutsceneManager = 600;
}  // namespace StartupSlot

struct StartupStep {
  int slot = 0;
  std::string name;
  std::function<void()> run;
};

void EnlistStartup(int slot, std::string name, std::function<void()> run);
// The steps in the order they run.
std::vector<StartupStep> StartupSteps();
// Runs every step; a step that throws is logged under its name and the next one runs.
void RunStartup();

// A manager's Init on its registered Instance; a manager missing from the scene is logged as
// "GameInit: the scene has no <name>" and skipped.
template <class M>
void EnlistStartupManager(int slot, const std::string& name) {
  EnlistStartup(slot, name, [name] {
    if (!M::Instance) {
      Log::Error("GameInit: the scene has no {}", name);
      return;
    }
    try {
      M::Instance->Init();
    } catch (const std::exception& e) {
      Engine::ReportError(*M::Instance, "Init", e.what());
    }
  });
}

}  // namespace sd::game
