#pragma once
// The menus' loading routine: after a wait of game time it loads a scene asynchronously and
// shows the load's progress on a bar and a percentage label once per frame. MainMenu and
// ActivitySelection start it on their own object; it runs with the other routines of the
// frame. A load that cannot happen (an unknown or broken scene) takes the loading panel down
// and logs why, so the player is never left behind it.

#include <memory>
#include <string>

#include "platform/core/core.h"

namespace sd {
class Slider;
class Text;
}  // namespace sd

namespace sd::game {

// "50%" for a fraction of 0.5: the fraction of the load shown, as a whole percent.
std::string LoadingPercent(float fraction);

struct LoadingDisplay {
  Ref<SceneObject> panel;
  Ref<Slider> bar;
  Ref<Text> percent;
};

// `operation`, when given, receives the load as soon as it starts; it must outlive the routine
// (a member of the component running it).
Routine LoadWithProgress(std::string scene, float wait, LoadingDisplay display,
                         std::shared_ptr<AsyncOperation>* operation);

}  // namespace sd::game
