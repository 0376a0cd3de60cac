#pragma once
// Draws the game's canvases with Dear ImGui's draw lists: every graphic of the UI event
// system's drawing order at the rectangles its layout computed, images with their picture or
// colour and fill, text with its size, colour and alignment, CanvasGroup alpha, buttons tinted
// while pressed or not interactable, the focused input field's caret, and scrolling content
// clipped to its viewport. Also gives the UI module text measures from the same font.

#include <imgui.h>

#include <vector>

#include "app/desktop/textures.h"

namespace sd::desktop {

// The DejaVu font baked at a few pixel sizes; text draws from the nearest one at or above
// the size it needs, so large labels stay sharp.
struct FontSet {
  std::vector<ImFont*> fonts;  // ascending pixel size
  // Adds the sizes to ImGui's atlas; false when the font file cannot be read.
  bool Load(const char* file);
  ImFont* ForPixelSize(float size) const;
};

class UiPainter {
 public:
  UiPainter(TextureCache& textures, const FontSet& fonts) : textures_(textures), fonts_(fonts) {}
  // Installs the font's text measure into the UI module (and takes it out again).
  void InstallMeasure();
  void RemoveMeasure();
  // Draws every canvas into `list` for a screen `height` pixels high; `seconds` blinks the
  // caret.
  void Paint(ImDrawList& list, int height, double seconds);

 private:
  struct Caret {
    const void* text;
    ImVec2 top;
    float height;
  };
  TextureCache& textures_;
  const FontSet& fonts_;
  std::vector<Caret> carets_;
  bool measureInstalled_ = false;
};

}  // namespace sd::desktop
