/*
 * Each component does its one job directly inside an engine callback or an operation called from
 * an event list, and a missing reference or key is logged and skipped.
 */
#include "game/cutscenes/scene_events.h"

#include "platform/physics/physics.h"
#include "platform/store/store.h"

namespace sd::game {

void EventTriggers::OnEnable() {
  OnEnableEvent.Invoke();
}

void EventTriggers::Start() {
  OnStartEvent.Invoke();
}

void CityActivator::Awake() {
  for (size_t i = 0; i < _Env.size(); ++i) {
    if (_Env[i])
      _Env[i]->SetActive(true);
    else
      Log::Error("{}: CityActivator._Env[{}] is not set", gameObject().path(), i);
  }
}

void PositionRotationSet::SetPositionAndRotation(const Ref<SceneObject>& t) {
  if (!t) {
    Log::Error("{}: PositionRotationSet.SetPositionAndRotation has no place to go",
               gameObject().path());
    return;
  }
  // The body is stopped before the move, so it does not carry its old speed away from the new
  // place. An object without a Rigidbody is simply moved.
  if (Rigidbody* body = FindComponent<Rigidbody>()) body->SetVelocity({0, 0, 0});
  transform().SetPositionAndRotation(t->transform().position(), t->transform().rotation());
}

void StoredValue::Store() {
  Store(Value);
}

void StoredValue::Store(int32_t value) {
  if (Key.empty()) {
    Log::Error("{}: StoredValue.Key is not set", gameObject().path());
    return;
  }
  Prefs::SetInt(Key, value);
}

}  // namespace sd::game
