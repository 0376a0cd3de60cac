#pragma once
// TimelineHandler: on the player character; hands the character's animation to a cutscene
// timeline and back. TimelineManager::isTimeLine calls it when the scene changes mode.

#include "platform/animation/animation.h"
#include "platform/core/core.h"

namespace sd::game {

class TimelineHandler final : public Component {
 public:
  Ref<Animator> m_Animator;
  AnimatorControllerRef AnimatorController;  // the controller the animator had at Awake
  Ref<GrounderFBBIK> grounder;

  // true: no controller, the timeline drives the bones and the feet are not grounded;
  // false: the saved controller and the grounder are back.
  void IsTimeLine(bool timeline);

  void Awake();
};

}  // namespace sd::game
