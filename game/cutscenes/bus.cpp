/*
 * Each call checks its references first and, if one is missing, logs the object's path and changes
 * nothing, so a wiring mistake in the scene shows up in the log.
 */
#include "game/cutscenes/bus.h"

#include "platform/store/store.h"

namespace sd::game {

void BusManager::setChild(const Ref<SceneObject>& t) {
  if (!passengers) {
    Log::Error("{}: BusManager.passengers is not set", gameObject().path());
    return;
  }
  if (!t) {
    Log::Error("{}: BusManager.setChild has no bus to put the passengers on", gameObject().path());
    return;
  }
  passengers->transform().SetParent(&t->transform(), true);
}

void BusStopTimeLines::PlayTimeline() {
  const int32_t bus = Prefs::GetInt("SelectedBus");
  // 1 to 5 pick a bus; anything else (0 is the bicycle, or no choice yet) plays nothing.
  if (bus < 1 || bus > 5) return;
  // The stored choice starts at 1 and Scenes at 0: bus 3 plays Scenes[2], and a list of two
  // entries makes it an error, not a read past the end.
  const size_t index = size_t(bus - 1);
  if (index >= Scenes.size() || !Scenes[index]) {
    Log::Error("{}: BusStopTimeLines has no timeline for bus {} (Scenes[{}])", gameObject().path(),
               bus, index);
    return;
  }
  if (!Station) {
    Log::Error("{}: BusStopTimeLines.Station is not set", gameObject().path());
    return;
  }
  Station->Play(Scenes[index]);
}

}  // namespace sd::game
