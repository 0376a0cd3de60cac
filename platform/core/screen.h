#pragma once
// The simulated or real screen the game draws on: size in pixels and density. The app sets it
// from `--screen WxH --dpi N` (headless default 1920x1080 at 400 dpi); the desktop frontend sets
// it from the window; cameras, widgets and the device read it. Screen positions everywhere in the
// engine are pixels with the origin at the bottom-left corner and y up.

namespace sd {

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  // Sizes below 1 pixel and densities below 1 are logged and ignored.
  static void Set(int width, int height, float dpi);
  // Increases whenever the size or density changes; the UI re-scales its canvases on a change.
  static unsigned version();
};

}  // namespace sd
