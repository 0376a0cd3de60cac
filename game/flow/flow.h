#pragma once
// game/flow: the gameplay scene's progress and flow. SaveManager (the stored chapter index and
// cash, the cash labels), Activity and ActivityManager (the chapters of the day), UIManager and
// Strings (HUD, completion panel, alert, help panel, loading screen, network watch) and
// GameManager (the scene's start-up and its small operations, analytics and advert doors).
//
// Depends on: platform core, reflect, store, services, ui and animation; game/ads (the
// analytics trackers and advert entry points). Later folders reach flow's start-up through the
// table of startup.h.
// In the frame: GameManager's Start runs the start-up on the scene's first frame, after every
// Awake (each manager registers its Instance in Awake); the UI manager's network watch runs in
// Update; typing, loading and delayed pick-ups and completions are routines.

#include "game/flow/activity.h"
#include "game/flow/game_manager.h"
#include "game/flow/startup.h"
#include "game/flow/save_manager.h"
#include "game/flow/ui_manager.h"
#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterFlowTypes(reflect::Registry& registry);

}  // namespace sd::game
