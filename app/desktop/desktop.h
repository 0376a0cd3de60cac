#pragma once
// The desktop frontend: the game in an SDL2 window.
// Owns: the window and its OpenGL 3.3 context (shaders kept within OpenGL ES 3.0), the frame
// clock and frame-rate cap, the 3D renderer, the canvases and overlays drawn with Dear ImGui's
// draw lists, mouse / touch / keyboard fed to platform/input, sound through SDL audio, the
// F1 inspector, full screen (F11, Alt+Enter), the window's remembered size and place, and
// --screenshot. Escape reaches the game, whose pause panel answers it.
// Depends on: core, reflect, store, services and, when this build has them (SD_DESKTOP_HAS_*),
// input, ui, render, audio and animation; SDL2, libepoxy, Dear ImGui, stb, the DejaVu font.
// In the frame: BeginFrame, before the engine's frame, pumps the window's events into the
// input queue and the application's pause and focus; EndFrame, after it, draws and presents.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/backend.h"
#include "app/script.h"

namespace sd::desktop {

// The player's display settings, written by the game's settings panel and by F11 / Alt+Enter
// (frame-rate cap 30 or 60, full screen 0 or 1), and the window's size and place, which this
// frontend keeps. --fps and --windowed / --fullscreen win for their run and store nothing.
inline constexpr const char* kFrameRateKey = "SettingFrameRate";
inline constexpr const char* kFullScreenKey = "SettingFullScreen";
inline constexpr const char* kWindowXKey = "WindowX";
inline constexpr const char* kWindowYKey = "WindowY";
inline constexpr const char* kWindowWidthKey = "WindowWidth";
inline constexpr const char* kWindowHeightKey = "WindowHeight";

struct FrameStats {
  int objects = 0;    // active objects the renderer visited
  int drawCalls = 0;  // GL draws of the frame, shadow pass included
};

class DesktopBackend final : public app::Backend {
 public:
  DesktopBackend();
  ~DesktopBackend() override;
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;

  bool Open(app::BackendContext& context) override;
  std::optional<double> BeginFrame() override;
  void EndFrame() override;
  void Close() override;
  // Key steps become window events (so F1 opens the inspector and Escape reaches the game's
  // pause, as for a player); the runner plays every other step.
  bool PlayStep(const app::Step& step, std::string* error) override;
  bool headless() const override { return false; }

  // ---- for tests and tools ----
  // The drawable size in pixels.
  int width() const;
  int height() const;
  // Keeps a copy of every frame before it is presented (on with --screenshot).
  void SetCaptureFrames(bool on);
  // The last captured frame: RGBA, top row first; empty before the first captured frame.
  const std::vector<uint8_t>& lastFrame() const;
  // Input steps of a script (tap, click, drag, key) played as window events at their time,
  // as a player's hand would make them; other kinds are left to the runner.
  void InjectSteps(const std::vector<app::Step>& steps);
  bool injecting() const;
  void SetInspectorOpen(bool open);
  bool inspectorOpen() const;
  bool fullScreen() const;
  int frameRateCap() const;
  bool soundDeviceOpen() const;
  FrameStats frameStats() const;
  // The texts of the canvases the last frame drew, in drawing order.
  std::vector<std::string> drawnTexts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes RGBA pixels (top row first) as a PNG; false (logged) on failure.
bool WritePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width,
              int height);

}  // namespace sd::desktop
