#include "game/cutscenes/timeline_handler.h"

namespace sd::game {

void TimelineHandler::Awake() {
  m_Animator = FindComponent<Animator>();
  if (m_Animator)
    AnimatorController = m_Animator->runtimeAnimatorController();
  else
    Log::Error("{}: TimelineHandler finds no Animator on the character", gameObject().path());
}

void TimelineHandler::IsTimeLine(bool timeline) {
  if (m_Animator) m_Animator->SetController(timeline ? nullptr : AnimatorController);
  // A cutscene ends while the character is still switched off (its events switch it back on
  // afterwards), so the grounder is looked up among inactive objects too.
  grounder = gameObject().FindComponentInChildren<GrounderFBBIK>(true);
  if (grounder) grounder->SetEnabled(!timeline);
}

}  // namespace sd::game
