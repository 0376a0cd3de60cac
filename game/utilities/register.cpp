/*
 * Describes this folder's components, and the one record they use, to the reflection registry
 * under string names. Settings go in as fields, values that the running code works out or counts
 * go in as state, and methods to be called by name go in as operations. The strings repeat the
 * members' spelling exactly, odd ones included, so renaming a member means looking for uses of its
 * string too.
 */
#include "game/utilities/utilities.h"

#include "game/utilities/audio_manager.h"
#include "game/utilities/fps_gameplay.h"
#include "game/utilities/held_props.h"
#include "game/utilities/scene_tools.h"
#include "game/utilities/spinners.h"
#include "game/utilities/trail.h"
#include "platform/animation/animation.h"

namespace sd::game {

void RegisterUtilitiesTypes(reflect::Registry& registry) {
  registry.Component<Rotate>("Rotate").state("angle", &Rotate::angle);
  // OnEnable derives c from Clock_Wise the first time, overwriting what c held; after that
  // Change_Rotation keeps the two in step.
  registry.Component<Fan>("Fan")
      .field("speed", &Fan::speed)
      .field("x", &Fan::x)
      .field("y", &Fan::y)
      .field("z", &Fan::z)
      .field("Clock_Wise", &Fan::Clock_Wise)
      .state("c", &Fan::c)
      .operation("Change_Rotation", &Fan::Change_Rotation);
  registry.Component<PlayCeilingFanAnimation>("PlayCeilingFanAnimation")
      .field("TurnFanOn", &PlayCeilingFanAnimation::TurnFanOn);
  // Pair is state because the first OnEnable clears it and collects the lights again.
  registry.Component<Trail>("Trail")
      .state("Pair", &Trail::Pair)
      .field("MainColor", &Trail::MainColor)
      .field("Alpha", &Trail::Alpha)
      .field("Speed", &Trail::Speed)
      .field("NextRound", &Trail::NextRound);
  registry.Component<FPSGameplay>("FPSGameplay")
      .field("updateInterval", &FPSGameplay::updateInterval)
      .state("accum", &FPSGameplay::accum)
      .state("frames", &FPSGameplay::frames)
      .state("timeleft", &FPSGameplay::timeleft)
      .field("guiText", &FPSGameplay::guiText);
  // Nothing in this class calls SetSettings by itself, so the operation is its way in.
  registry.Component<ShadowSetting>("ShadowSetting")
      .field("shadowCasting", &ShadowSetting::shadowCasting)
      .field("ReciveShadow", &ShadowSetting::ReciveShadow)
      .operation("SetSettings", &ShadowSetting::SetSettings);
  registry.Component<GenerateColliders>("GenerateColliders")
      .operation("GanerateColliders", &GenerateColliders::GanerateColliders)
      .operation("RemoveColliders", &GenerateColliders::RemoveColliders);
  registry.Component<AudioManager>("AudioManager")
      .field("aud_Source", &AudioManager::aud_Source)
      .field("win", &AudioManager::win)
      .field("buttonclick", &AudioManager::buttonclick)
      .field("PopUp", &AudioManager::PopUp)
      .operation("activityWin", &AudioManager::activityWin)
      .operation("buttonClick", &AudioManager::buttonClick)
      .operation("EnableObject", &AudioManager::EnableObject);
  // A plain struct rather than a component, registered ahead of HeldProps, whose Props list is
  // made of it.
  registry.Record<HeldProp>("HeldProp")
      .field("Parameter", &HeldProp::Parameter)
      .field("Prop", &HeldProp::Prop)
      .field("Stowed", &HeldProp::Stowed);
  // The private known_ list stays out: Start sizes it to Props, and LateUpdate does nothing while
  // the two sizes differ.
  registry.Component<HeldProps>("HeldProps")
      .field("Actor", &HeldProps::Actor)
      .field("Props", &HeldProps::Props);
  registry.Component<ButtonClickSound>("ButtonClickSound")
      .field("audioManager", &ButtonClickSound::audioManager)
      .state("buttons", &ButtonClickSound::buttons);
}

}  // namespace sd::game
