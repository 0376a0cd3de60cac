#pragma once
// TimelineEvents: on an object a cutscene timeline keeps active exactly while the cutscene
// runs. Switched on, it offers the skip button (SkipAble), shows its own objects, fires
// OnTimelineStart and switches the player off; switched off, it undoes all of that and fires
// OnTimelineEnd. The director's activation track switches it, in the timeline phase.
//
// TimelineController: starts one cutscene from an event list, on the shared director or on
// a director of its own, with a skip button of its own.

#include <vector>

#include "game/cutscenes/timeline_manager.h"
#include "platform/animation/animation.h"
#include "platform/core/core.h"

namespace sd {
class Button;
}

namespace sd::game {

class TimelineEvents final : public Component {
 public:
  bool SkipAble = false;
  std::vector<Ref<SceneObject>> TLObjects;
  EventList<> OnTimelineStart;
  EventList<> OnTimelineEnd;

  void OnEnable();
  void OnDisable();
};

class TimelineController final : public Component {
 public:
  static constexpr double kSkipLead = 0.2;

  game::Cutscene Cutscene = game::Cutscene::WakeUp;
  TimelineAssetRef OverideThisTimeline;
  Ref<Button> SkipButton;
  Ref<PlayableDirector> playableDirector;

  void Play();
  void PlayThisTimeline(const Ref<PlayableDirector>& playable);
  void SkipCutscene();

  void Start();
};

}  // namespace sd::game
