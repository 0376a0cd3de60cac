#pragma once
// Graphics: what a canvas draws and what presses land on. Image shows a picture (an asset path
// under content/assets), tinted, possibly partly filled; Text shows a label. Headless runs
// measure text with a fixed advance per character; the desktop renderer installs a measure
// from its font with Text::SetMeasure.

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/core.h"
#include "platform/reflect/registry.h"  // reflect::AssetPath

namespace sd {

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;

 protected:
  Graphic() = default;
};

class Image final : public Graphic {
 public:
  reflect::AssetPath sprite;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);  // clamped into 0..1

 private:
  float fillAmount_ = 1;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text final : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;

  void SetText(std::string value) { text = std::move(value); }
  // Width and height the text needs at its font size, in canvas units.
  float preferredWidth() const;
  float preferredHeight() const;

  using Measure = std::function<Vec2(std::string_view text, int fontSize)>;
  // Installs a measure (the renderer's font); an empty function restores the headless one:
  // each character advances half the font size, each line is 1.15 font sizes high.
  static void SetMeasure(Measure measure);
  static Vec2 MeasureText(std::string_view text, int fontSize);
};

}  // namespace sd
