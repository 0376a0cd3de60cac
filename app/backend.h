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
// The desktop frontend itself (app/desktop, linked by its tests and benchmarks): nothing when
// no display is available or no window system answers.
std::unique_ptr<Backend> MakeDesktopBackend();
bool DisplayAvailable();

// The program's way to the desktop frontend, which it loads only for a desktop run (see
// app/desktop_module.h). No backend and no error: this build has no desktop frontend, or no
// window system answers (logged); the run goes on headless. An error: the frontend is missing
// or broken.
struct DesktopLoad {
  std::unique_ptr<Backend> backend;
  std::string error;
};
DesktopLoad LoadDesktopBackend();

}  // namespace sd::app
