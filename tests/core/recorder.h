#pragma once
// A component that writes every callback it receives into a shared journal, so tests can
// compare whole sequences.

#include <string>
#include <vector>

#include "platform/core/core.h"

namespace sd::test {

inline std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

struct Recorder : Component {
  std::string id;
  explicit Recorder(std::string name = "") : id(std::move(name)) {}
  void Note(const std::string& what) { Journal().push_back(id + "." + what); }
  void Awake() { Note("Awake"); }
  void OnEnable() { Note("OnEnable"); }
  void Start() { Note("Start"); }
  void FixedUpdate() { Note("FixedUpdate"); }
  void Update() { Note("Update"); }
  void LateUpdate() { Note("LateUpdate"); }
  void OnDisable() { Note("OnDisable"); }
  void OnDestroy() { Note("OnDestroy"); }
};

// A fixed-step world for behaviour tests.
struct World {
  Engine engine;
  CaptureSink log;
  World() { Journal().clear(); }
  void Step(int frames = 1, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
};

}  // namespace sd::test
