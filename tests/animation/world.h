#pragma once
// A small world for animation tests: an engine with the animation system, stepped at a fixed
// frame time.

#include <memory>
#include <string>

#include "platform/animation/animation.h"

namespace sd::test {

struct AnimWorld {
  Engine engine;
  AnimationSystem animation;
  AnimWorld() { engine.AddSystem(&animation); }
  ~AnimWorld() { engine.RemoveSystem(&animation); }
  // Frame 0 has a delta time of 0, so the first call steps one extra frame.
  void Step(int frames = 1, double dt = 0.1) {
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
};

inline AnimatorControllerRef Controller(const std::string& yaml) {
  auto c = AnimatorController::FromYaml(yaml, "test.yaml");
  return c;
}

}  // namespace sd::test
