#pragma once
// What a run needs from the machine it runs on: a clock, a place to show frames and the
// player's input. Headless (fixed frame time, nothing shown) and desktop (SDL2 window, OpenGL
// renderer, sound) each implement it in one file; a further backend is one more file.

#include <memory>
#include <optional>
#include <string>

namespace sd {
class Engine;
class Services;
namespace reflect {
class Registry;
}
}  // namespace sd

namespace sd::app {

struct Options;
struct Step;

struct BackendContext {
  Engine& engine;
  Services& services;
  const reflect::Registry& registry;
  const Options& options;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Before the first frame; false when the backend cannot run (it has logged why).
  virtual bool Open(BackendContext& context) = 0;
  // Pumps the platform's events into input and application state and returns this frame's
  // unscaled delta time, or nothing when the player closed the game.
  virtual std::optional<double> BeginFrame() = 0;
  // After the engine's frame: draw and present.
  virtual void EndFrame() = 0;
  // After the last frame (a desktop backend writes --screenshot here).
  virtual void Close() {}
  // A script's device step, due now, played the way the device itself would deliver it (the
  // desktop turns keys into window events, so its own keys such as Escape act on them); false
  // leaves the step to the runner. A step taken but not playable sets `error`.
  virtual bool PlayStep(const Step& /*step*/, std::string* /*error*/) { return false; }
  virtual bool headless() const = 0;
};

std::unique_ptr<Backend> MakeHeadlessBackend(double dt);
// Nothing when this build has no desktop frontend or no display is available.
std::unique_ptr<Backend> MakeDesktopBackend();
bool DisplayAvailable();

}  // namespace sd::app
