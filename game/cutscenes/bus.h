#pragma once
// The bus: BusManager puts the passengers on a moving bus (their parent object follows it),
// and BusStopTimeLines plays the ride of the bus the player chose (the stored "SelectedBus",
// 1 to 5) on the stop's director. Both are called from event lists.

#include <vector>

#include "platform/animation/animation.h"
#include "platform/core/core.h"

namespace sd::game {

class BusManager final : public Component {
 public:
  Ref<SceneObject> passengers;

  void setChild(const Ref<SceneObject>& t);
};

class BusStopTimeLines final : public Component {
 public:
  Ref<PlayableDirector> Station;
  std::vector<TimelineAssetRef> Scenes;

  void PlayTimeline();
};

}  // namespace sd::game
