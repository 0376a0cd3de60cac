#pragma once
// Small one-purpose components for the story's wiring in scene data:
//  EventTriggers       fires a list each time its object is switched on, and one on its first
//                      frame (after every object of the scene exists);
//  CityActivator       switches an area's objects on when it is created;
//  PositionRotationSet places an object (stopping its body) where another one is;
//  StoredValue         writes a configured stored key (a chapter's choice, such as the bus
//                      picked for the way to school) when an event list calls it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::game {

class EventTriggers final : public Component {
 public:
  EventList<> OnEnableEvent;
  EventList<> OnStartEvent;

  void OnEnable();
  void Start();
};

class CityActivator final : public Component {
 public:
  std::vector<Ref<SceneObject>> _Env;

  void Awake();
};

class PositionRotationSet final : public Component {
 public:
  void SetPositionAndRotation(const Ref<SceneObject>& t);
};

class StoredValue final : public Component {
 public:
  std::string Key;
  int32_t Value = 0;

  // Writes Value under Key.
  void Store();
  // Writes the given value under Key.
  void Store(int32_t value);
};

}  // namespace sd::game
