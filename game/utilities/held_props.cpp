#include "game/utilities/held_props.h"

#include <algorithm>

#include "platform/animation/animation.h"

namespace sd::game {

void HeldProps::Start() {
  known_.assign(Props.size(), false);
  if (!Actor) {
    Log::Error("{}: HeldProps has no Actor", gameObject().path());
    return;
  }
  for (size_t i = 0; i < Props.size(); ++i) {
    const HeldProp& p = Props[i];
    if (!p.Prop) {
      Log::Error("{}: HeldProps entry '{}' has no Prop", gameObject().path(), p.Parameter);
      continue;
    }
    if (!Actor->HasParameter(p.Parameter)) {
      // Off for good: a parameter that is never set would leave it hanging in her hand.
      Log::Error("{}: HeldProps' animator '{}' has no parameter '{}'", gameObject().path(),
                 Actor->gameObject().path(), p.Parameter);
      p.Prop->SetActive(false);
      continue;
    }
    known_[i] = true;
  }
  LateUpdate();
}

void HeldProps::LateUpdate() {
  if (!Actor || known_.size() != Props.size()) return;
  // A prop named by several entries (one spoon for every meal) is on while any of them is.
  std::vector<SceneObject*> on;
  for (size_t i = 0; i < Props.size(); ++i)
    if (known_[i] && Props[i].Prop && Actor->GetBool(Props[i].Parameter))
      on.push_back(Props[i].Prop.get());
  std::vector<SceneObject*> changed;
  for (size_t i = 0; i < Props.size(); ++i) {
    SceneObject* prop = Props[i].Prop.get();
    if (!known_[i] || !prop) continue;
    const bool wanted = std::find(on.begin(), on.end(), prop) != on.end();
    if (prop->activeSelf() == wanted) continue;
    prop->SetActive(wanted);
    changed.push_back(prop);
  }
  // Only as a prop changes hands, so whatever else moves the resting one is not undone.
  for (const HeldProp& p : Props) {
    if (!p.Stowed || std::find(changed.begin(), changed.end(), p.Prop.get()) == changed.end())
      continue;
    p.Stowed->SetActive(!p.Prop->activeSelf());
  }
}

}  // namespace sd::game
