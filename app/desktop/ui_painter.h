#pragma once
// Draws the game's canvases with Dear ImGui's draw lists: every graphic of the UI event
// system's drawing order at the rectangles its layout computed, images with their picture or
// colour and fill, text with its size, colour and alignment, CanvasGroup alpha, buttons tinted
// while pressed or not interactable, the focused input field's caret, and scrolling content
// clipped to its viewport. Also gives the UI module text measures from the same font.
//
// Drawing is two steps. Capture, after the engine's frame (destruction and scene switch
// done), lays the canvases out afresh and copies what each graphic shows into plain values;
// Paint draws only those values. Nothing painted points into a scene, so an object freed by a
// scene switch can never be read while drawing, whatever happened during the frame.

#include <imgui.h>

#include <string>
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

// One graphic of a frame, copied out of the scene.
struct UiShape {
  enum class Kind { Quad, Picture, Text };
  Kind kind = Kind::Quad;
  ImVec2 corners[4];  // ImGui pixels (y down): lower-left, upper-left, upper-right, lower-right
  ImU32 color = 0;
  bool clipped = false;
  ImVec4 clip{};  // min x, min y, max x, max y
  // Quad and Picture
  float fill = 1;
  std::string sprite;  // asset path of a Picture
  bool preserveAspect = false;
  // Text
  std::string text;
  float pixelSize = 0;
  int alignment = 0;   // TextAnchor: row * 3 + column
  bool caret = false;  // the label of the focused input field
  ImU32 caretColor = 0;
};

class UiPainter {
 public:
  UiPainter(TextureCache& textures, const FontSet& fonts) : textures_(textures), fonts_(fonts) {}
  // Installs the font's text measure into the UI module (and takes it out again).
  void InstallMeasure();
  void RemoveMeasure();
  // Lays the live canvases out and copies them, in drawing order, into `shapes` for a screen
  // `height` pixels high; none when there is no UI event system.
  static void Capture(int height, std::vector<UiShape>& shapes);
  // Draws captured shapes into `list`; `seconds` blinks the caret.
  void Paint(const std::vector<UiShape>& shapes, ImDrawList& list, double seconds);

 private:
  void PaintText(ImDrawList& list, const UiShape& shape, bool caretOn);
  TextureCache& textures_;
  const FontSet& fonts_;
  bool measureInstalled_ = false;
};

}  // namespace sd::desktop
