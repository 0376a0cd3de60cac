/*
 * Publishes the folder's components to the reflection registry, with data members as fields or
 * state and methods as operations, under string names. RegisterCutscenesTypes enlists the cutscene
 * manager for startup and then runs three helpers: the cutscene player, the triggers and buttons,
 * and the props. Members listed as state are filled in by the components' own code, for example in
 * Awake, Start or Init. A new member or method has to be added here before it can be found by name
 * through the registry.
 */
#include "game/cutscenes/bus.h"
#include "game/cutscenes/button_events_assign.h"
#include "game/cutscenes/cutscenes.h"
#include "game/cutscenes/delay_trigger_event.h"
#include "game/cutscenes/door.h"
#include "game/cutscenes/scene_events.h"
#include "game/cutscenes/timeline_events.h"
#include "game/cutscenes/timeline_handler.h"
#include "game/cutscenes/timeline_manager.h"
#include "game/cutscenes/trigger_events.h"
#include "game/flow/startup.h"
#include "game/player/orbit_camera.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace sd::game {

using reflect::overload;

namespace {

// The strings repeat the spellings of the code, CleenGround, Custscens and SkipButtonHadler
// included. Renaming a C++ member does not change its string, and correcting a string changes the
// name that lookups have to use.
void RegisterCutscenePlayer(reflect::Registry& registry) {
  // PlayFromTimelines casts the enum to int32_t and uses it as an index into Custscens, so the
  // enumerators' values and the order of that list belong together. Reordering only one of them
  // makes a name play a different cutscene.
  registry.Enum<Cutscene>("Cutscene",
                          {{"WakeUp", Cutscene::WakeUp},
                           {"ToothBrush", Cutscene::ToothBrush},
                           {"BreakFast", Cutscene::BreakFast},
                           {"Recept_Room", Cutscene::Recept_Room},
                           {"Greeting", Cutscene::Greeting},
                           {"ComputerLab", Cutscene::ComputerLab},
                           {"CleenGround", Cutscene::CleenGround},
                           {"CafeLunch", Cutscene::CafeLunch},
                           {"LunchEating", Cutscene::LunchEating},
                           {"DetailsAboutScavengerHunt", Cutscene::DetailsAboutScavengerHunt},
                           {"MallBilling", Cutscene::MallBilling},
                           {"Sleeping", Cutscene::Sleeping},
                           {"HaveDinner", Cutscene::HaveDinner}});

  using M = TimelineManager;
  // Player and MainCamera are state because Init looks both up again, overwriting whatever they
  // held before.
  registry.Component<M>("TimelineManager")
      .field("CutsceneCamera", &M::CutsceneCamera)
      .field("Fade", &M::Fade)
      .field("SkipButton", &M::SkipButton)
      .field("playableDirector", &M::playableDirector)
      .field("Custscens", &M::Custscens)
      .field("CutscenesShowObject", &M::CutscenesShowObject)
      .field("CutscenesHideObjects", &M::CutscenesHideObjects)
      .field("HideUIElement", &M::HideUIElement)
      .state("Player", &M::Player)
      .state("MainCamera", &M::MainCamera)
      .operation("Init", &M::Init)
      // Numbers take the integer overload, names the enum one; both play the same.
      .operation("PlayFromTimelines", overload<int32_t>(&M::PlayFromTimelines))
      .operation("PlayFromTimelines", overload<Cutscene>(&M::PlayFromTimelines))
      .operation("SkipCutscene", &M::SkipCutscene)
      .operation("SkipButtonHadler", &M::SkipButtonHadler)
      .operation("isTimeLine", &M::isTimeLine)
      .operation("FadingAuto", &M::FadingAuto);

  // Awake fills in the animator and its controller, and IsTimeLine looks the grounder up again on
  // each call, so none of the three is set up by hand.
  registry.Component<TimelineHandler>("TimelineHandler")
      .state("m_Animator", &TimelineHandler::m_Animator)
      .state("AnimatorController",
             [](const TimelineHandler& h) {
               // The controller is shown by its asset path; an animator that had none gives an
               // empty string, which avoids reading through a null reference.
               return h.AnimatorController ? h.AnimatorController->assetPath : std::string();
             })
      .state("grounder", &TimelineHandler::grounder)
      .operation("IsTimeLine", &TimelineHandler::IsTimeLine);

  // There are no operations because the component acts when its object is switched on or off,
  // through OnEnable and OnDisable.
  registry.Component<TimelineEvents>("TimelineEvents")
      .field("SkipAble", &TimelineEvents::SkipAble)
      .field("TLObjects", &TimelineEvents::TLObjects)
      .field("OnTimelineStart", &TimelineEvents::OnTimelineStart)
      .field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);

  using C = TimelineController;
  // Play uses Cutscene and the manager's director, while PlayThisTimeline uses OverideThisTimeline
  // and the director passed to it. The playableDirector state is the one SkipCutscene acts on.
  registry.Component<C>("TimelineController")
      .field("Cutscene", &C::Cutscene)
      .field("OverideThisTimeline", &C::OverideThisTimeline)
      .field("SkipButton", &C::SkipButton)
      .state("playableDirector", &C::playableDirector)
      .operation("Play", &C::Play)
      .operation("PlayThisTimeline", &C::PlayThisTimeline)
      .operation("SkipCutscene", &C::SkipCutscene);
}

void RegisterTriggers(reflect::Registry& registry) {
  registry.Component<ConditionalTriggerEvents>("ConditionalTriggerEvents")
      .field("OnTriggerEvent", &ConditionalTriggerEvents::OnTriggerEvent)
      .operation("OnEvent", &ConditionalTriggerEvents::OnEvent);

  using T = TriggerEvents;
  registry.Component<T>("TriggerEvents")
      .field("TriggerTags", &T::TriggerTags)
      .field("OnTriggerEnterEvent", &T::OnTriggerEnterEvent)
      .field("OnTriggerExitEvent", &T::OnTriggerExitEvent)
      .field("OnEnterConditionalEvents", &T::OnEnterConditionalEvents)
      .field("OnExitConditionalEvents", &T::OnExitConditionalEvents)
      .operation("AddOnEnterConditionalEvent", &T::AddOnEnterConditionalEvent)
      .operation("AddOnExitConditionalEvent", &T::AddOnExitConditionalEvent)
      .operation("RemoveOnEnterConditionalEvent", &T::RemoveOnEnterConditionalEvent)
      .operation("RemoveOnExitConditionalEvent", &T::RemoveOnExitConditionalEvent);

  using B = ButtonEventsAssign;
  // The press handler, Events, is private and reached through the button's listener, so it is not
  // listed. ConditionalEvents holds one reference: a second AddConditionalEvent replaces the
  // first.
  registry.Component<B>("ButtonEventsAssign")
      .field("Button", &B::Button)
      .field("Sprite", &B::Sprite)
      .field("OnButtonClick", &B::OnButtonClick)
      .field("ConditionalEvents", &B::ConditionalEvents)
      .operation("AssignEvents", &B::AssignEvents)
      .operation("AddConditionalEvent", &B::AddConditionalEvent)
      .operation("RemoveConditionalEvent", &B::RemoveConditionalEvent);

  registry.Component<ButtonInvoker>("ButtonInvoker")
      .field("Button", &ButtonInvoker::Button)
      .operation("OnClickInvokeButtton", &ButtonInvoker::OnClickInvokeButtton);

  using D = DelayTriggerEvent;
  // The delay is an argument of TriggerEvent and not a field, so different event lists can use one
  // component with different lengths.
  registry.Component<D>("DelayTriggerEvent")
      .field("Events", &D::Events)
      .field("FocusPoint", &D::FocusPoint)
      .field("foucsAuto", &D::foucsAuto)
      .field("TimerText", &D::TimerText)
      .operation("TriggerEvent", &D::TriggerEvent);

  registry.Component<EventTriggers>("EventTriggers")
      .field("OnEnableEvent", &EventTriggers::OnEnableEvent)
      .field("OnStartEvent", &EventTriggers::OnStartEvent);
}

void RegisterProps(reflect::Registry& registry) {
  registry.Component<CityActivator>("CityActivator").field("_Env", &CityActivator::_Env);

  // SetType casts these values to int for the animator's TypeOpen parameter, so changing their
  // numbers also changes what the animator receives.
  registry.Enum<DoorOpenType>("DoorOpenType",
                              {{"IN", DoorOpenType::IN}, {"OUT", DoorOpenType::OUT}});
  registry.Component<Door>("Door")
      .field("openType", &Door::openType)
      .state("animator", &Door::animator)
      .operation("SetType", &Door::SetType);

  registry.Component<BusManager>("BusManager")
      .field("passengers", &BusManager::passengers)
      .operation("setChild", &BusManager::setChild);

  // The order of Scenes matters: entry 0 belongs to bus 1 and entry 4 to bus 5.
  registry.Component<BusStopTimeLines>("BusStopTimeLines")
      .field("Station", &BusStopTimeLines::Station)
      .field("Scenes", &BusStopTimeLines::Scenes)
      .operation("PlayTimeline", &BusStopTimeLines::PlayTimeline);

  registry.Component<PositionRotationSet>("PositionRotationSet")
      .operation("SetPositionAndRotation", &PositionRotationSet::SetPositionAndRotation);

  // Store is listed twice under one name: without an argument it writes the configured Value, with
  // a number it writes that number and leaves Value as it was.
  registry.Component<StoredValue>("StoredValue")
      .field("Key", &StoredValue::Key)
      .field("Value", &StoredValue::Value)
      .operation("Store", overload<>(&StoredValue::Store))
      .operation("Store", overload<int32_t>(&StoredValue::Store));
}

}  // namespace

void RegisterCutscenesTypes(reflect::Registry& registry) {
  // Init reads GameManager.Player and CameraManager.MainCamera, so the manager's startup has to
  // come after both are set.
  EnlistStartupManager<TimelineManager>(StartupSlot::CutsceneManager, "TimelineManager");
  RegisterCutscenePlayer(registry);
  RegisterTriggers(registry);
  RegisterProps(registry);
}

}  // namespace sd::game
