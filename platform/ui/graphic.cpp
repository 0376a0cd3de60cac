/*
 * Sizes a label through one process-wide measure function, falling back to an estimate that needs
 * no font, and keeps an image's fill inside 0..1.
 */
#include "platform/ui/graphic.h"

namespace sd {

void Image::SetFillAmount(float amount) {
  fillAmount_ = math::Clamp01(amount);
}

namespace {
Text::Measure& InstalledMeasure() {
  static Text::Measure measure;
  return measure;
}
}  // namespace

void Text::SetMeasure(Measure measure) {
  InstalledMeasure() = std::move(measure);
}

Vec2 Text::MeasureText(std::string_view text, int fontSize) {
  if (InstalledMeasure()) return InstalledMeasure()(text, fontSize);
  size_t longest = 0, current = 0, lines = 1;
  for (unsigned char ch : text) {
    if (ch == '\n') {
      ++lines;
      current = 0;
      continue;
    }
    if ((ch & 0xC0) != 0x80) longest = std::max(longest, ++current);  // count code points
  }
  // Empty text still counts as one line. "ab\nc" at size 20 gives width 2 x 20 x 0.5 = 20 and
  // height 2 x 20 x 1.15 = 46.
  return {float(longest) * float(fontSize) * 0.5f, float(lines) * float(fontSize) * 1.15f};
}

float Text::preferredWidth() const {
  return MeasureText(text, fontSize).x;
}

float Text::preferredHeight() const {
  return MeasureText(text, fontSize).y;
}

}  // namespace sd
