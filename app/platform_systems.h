#pragma once
// The platform modules' frame hooks, created once per run and added to the engine in the order
// the frame needs them: input, then the UI event system (it reads this frame's input), physics,
// navigation, animation, particles, audio.

#include <memory>

namespace sd {
class Engine;
class InputSystem;
class EventSystem;
}  // namespace sd

namespace sd::app {

// Connects modules that meet only in the app (motor and animator, mesh colliders and
// renderers); PlatformSystems calls it.
void InstallModuleBridges();

class PlatformSystems {
 public:
  explicit PlatformSystems(Engine& engine);
  ~PlatformSystems();
  InputSystem* input() const;
  EventSystem* events() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sd::app
