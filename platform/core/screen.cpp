/*
 * Holds one process-wide size and density that the getters read and Set replaces, with a version
 * number that readers compare to notice a change.
 */
#include "platform/core/screen.h"

#include "platform/core/log.h"

namespace sd {

namespace {
struct ScreenState {
  int width = 1920;
  int height = 1080;
  float dpi = 400;
  unsigned version = 1;
};
ScreenState& TheScreen() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::width() {
  return TheScreen().width;
}
int Screen::height() {
  return TheScreen().height;
}
float Screen::dpi() {
  return TheScreen().dpi;
}
unsigned Screen::version() {
  return TheScreen().version;
}
void Screen::Set(int width, int height, float dpi) {
  // Written as !(dpi >= 1) so that a NaN density is refused too; dpi < 1 would let it through.
  if (width < 1 || height < 1 || !(dpi >= 1)) {
    Log::Error("Screen: ignoring the size {}x{} at {} dpi", width, height, dpi);
    return;
  }
  ScreenState& s = TheScreen();
  if (s.width == width && s.height == height && s.dpi == dpi) return;
  s.width = width;
  s.height = height;
  s.dpi = dpi;
  ++s.version;
}

}  // namespace sd
