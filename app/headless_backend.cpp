/*
 * Supplies the backend for runs without a window, which hands the runner the same frame time each
 * frame and never ends the run itself, and tells whether the environment names a display.
 */
#include <cstdlib>

#include "app/backend.h"

namespace sd::app {
namespace {

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(double dt) : dt_(dt) {}
  bool Open(BackendContext&) override { return true; }
  std::optional<double> BeginFrame() override { return dt_; }
  void EndFrame() override {}
  bool headless() const override { return true; }

 private:
  double dt_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(double dt) {
  return std::make_unique<HeadlessBackend>(dt);
}

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x && *x) || (wayland && *wayland);
}

}  // namespace sd::app
