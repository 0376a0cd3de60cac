#pragma once
// game/cutscenes: cutscenes, trigger volumes, the context action button, delayed events, doors and
// the bus. TimelineManager (the cutscene player and its modes), TimelineHandler, TimelineEvents and
// TimelineController; TriggerEvents with ConditionalTriggerEvents, ButtonEventsAssign and
// ButtonInvoker, DelayTriggerEvent, EventTriggers, CityActivator, PositionRotationSet and
// StoredValue; Door; BusManager and BusStopTimeLines.
//
// Depends on: platform animation (timelines), physics (trigger volumes), ui; game/flow,
// game/player. In the frame: trigger callbacks after each physics step; fades and delays are
// routines; the cutscene events follow the directors' activation tracks in the timeline phase.

#include "game/cutscenes/bus.h"
#include "game/cutscenes/button_events_assign.h"
#include "game/cutscenes/delay_trigger_event.h"
#include "game/cutscenes/door.h"
#include "game/cutscenes/scene_events.h"
#include "game/cutscenes/timeline_events.h"
#include "game/cutscenes/timeline_handler.h"
#include "game/cutscenes/timeline_manager.h"
#include "game/cutscenes/trigger_events.h"
#include "platform/reflect/registry.h"

namespace sd::game {

// Registers every component of this folder with its fields and operations.
void RegisterCutscenesTypes(reflect::Registry& registry);

}  // namespace sd::game
