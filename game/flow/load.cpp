/*
 * Lets one covering object live for at most kLifetime, with later copies removed at once.
 */
#include "game/flow/load.h"

#include "platform/store/store.h"

namespace sd::game {

Ref<load> load::instance;

SceneObject& load::Covered() {
  SceneObject* parent = gameObject().parent();
  if (!parent || parent->name() == "1") return gameObject();
  return *parent;
}

void load::Start() {
  SceneObject& covered = Covered();
  // Scheduled before the duplicate test, so the registered instance expires too.
  Engine::Current().Destroy(&covered, kLifetime);
  if (instance && instance.get() != this) {
    Engine::Current().Destroy(&covered);
    return;
  }
  instance = this;
  // Removes only this object, not the covered parent.
  if (Prefs::GetInt("adspur") == 1) Engine::Current().Destroy(&gameObject());
}

}  // namespace sd::game
