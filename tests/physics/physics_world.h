#pragma once
// A small physics scene for behaviour tests: an engine with a physics world, objects built in
// code, and fixed 0.02 s frames (one physics step each).

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace sd::test {

// Writes every trigger callback its object receives: "<object> enter <other object>".
struct TriggerJournal : Component {
  std::vector<std::string>* out = nullptr;
  explicit TriggerJournal(std::vector<std::string>* o) : out(o) {}
  void OnTriggerEnter(Collider& c) {
    out->push_back(gameObject().name() + " enter " + c.gameObject().name());
  }
  void OnTriggerExit(Collider& c) {
    out->push_back(gameObject().name() + " exit " + c.gameObject().name());
  }
};

struct PhysicsScene {
  std::vector<std::string> journal;  // TriggerJournal lines; outlives the objects
  PhysicsWorld world;                // outlives the engine's objects
  Engine engine;
  CaptureSink log;

  PhysicsScene() { engine.AddSystem(&world); }
  ~PhysicsScene() { engine.RemoveSystem(&world); }

  SceneObject& Box(const std::string& name, Vec3 position, Vec3 size, int layer = 0,
                   bool trigger = false) {
    SceneObject& o = engine.CreateObject(name);
    o.transform().SetPosition(position);
    o.SetLayer(layer);
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.isTrigger = trigger;
    return o;
  }
  SceneObject& Ball(const std::string& name, Vec3 position, float radius, bool kinematic = false) {
    SceneObject& o = engine.CreateObject(name);
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>().SetRadius(radius);
    o.AddComponent<Rigidbody>().SetIsKinematic(kinematic);
    return o;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(0.02);
  }
};

}  // namespace sd::test
