#pragma once
// Objectives: what the player is to do next. An Objective is one step's instruction ("Go to
// the bathroom") and, where the step has a place, the object it points at. A chapter's event
// lists call Show when the step begins and Hide when it is done; the newest one shown is the
// current one. ObjectiveDisplay, on the HUD, shows the current objective's line and stands its
// marker over the target, in LateUpdate, after everything has moved. The autoplay bot reads the
// current objective to know where to go.

#include <string>

#include "platform/core/core.h"

namespace sd {
class Text;
}

namespace sd::game {

class Objective final : public Component {
 public:
  // The one being shown, if any.
  static Ref<Objective> Current;

  std::string text;
  Ref<SceneObject> target;  // none: the step has no place (a tap task, a quiz)
  float radius = 1.2f;      // how near the target counts as there (metres)

  void Show();
  void Hide();
  // An objective switched off with its chapter is no longer shown.
  void OnDisable();
};

class ObjectiveDisplay final : public Component {
 public:
  Ref<SceneObject> Panel;   // the HUD line's background, shown while there is an objective
  Ref<Text> Label;          // the line
  Ref<SceneObject> Marker;  // the world marker, stood over the target
  float Height = 2.4f;      // above the target's origin (metres)

  void LateUpdate();
};

}  // namespace sd::game
