/*
 * Turns the live UI into a flat list of plain shapes and later draws that list with ImGui. Capture
 * refreshes the event system's layout, then tints, clips and converts each visible graphic to
 * y-down pixels; Paint replays the list in the same order and hands text to PaintText. The fonts
 * must be loaded before the painter picks sizes from them, and the measure given to the UI module
 * uses the same line spacing as PaintText, so layout and drawing agree on line height. Without the
 * UI module the methods remain, but draw nothing.
 */
#include "app/desktop/ui_painter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "platform/core/core.h"
#ifdef SD_DESKTOP_HAS_UI
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#endif

namespace sd::desktop {

namespace {
// Must stay ascending: ForPixelSize takes the first font that is large enough.
constexpr float kFontSizes[] = {16, 32, 64};
constexpr float kLineSpacing = 1.15f;  // line advance in font sizes, as the UI module measures
}  // namespace

// Needs a current ImGui context, whose atlas owns the fonts; the list only borrows them. When a
// size fails, the ones added before it stay in the list.
bool FontSet::Load(const char* file) {
  ImGuiIO& io = ImGui::GetIO();
  fonts.clear();
  for (float size : kFontSizes) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.OversampleV = 1;
    ImFont* font = io.Fonts->AddFontFromFileTTF(file, size, &config);
    if (!font) return false;
    fonts.push_back(font);
  }
  return true;
}

// With 16, 32 and 64 loaded, 20 gives the 32 font and 64 gives the 64 font, while 100 falls back
// to the 64 font, drawn enlarged. With nothing loaded it is ImGui's current font.
ImFont* FontSet::ForPixelSize(float size) const {
  for (ImFont* f : fonts)
    if (f->FontSize >= size) return f;
  return fonts.empty() ? ImGui::GetFont() : fonts.back();
}

#ifdef SD_DESKTOP_HAS_UI

namespace {

// The group alpha multiplies the colour's own: 0.5 and 0.5 give 0.25.
ImU32 ToU32(Color c, float alpha) {
  return ImGui::ColorConvertFloat4ToU32({std::clamp(c.r, 0.f, 1.f), std::clamp(c.g, 0.f, 1.f),
                                         std::clamp(c.b, 0.f, 1.f),
                                         std::clamp(c.a * alpha, 0.f, 1.f)});
}

// Widens the GL name to pointer width before the cast.
ImTextureID TextureId(GLuint id) {
  return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(id));
}

// The button colours of the usual widget look: dimmed while pressed or not interactable.
Color Tinted(const Graphic& g, const SceneObject& object) {
  Color c = g.color;
  const auto* s = object.FindComponent<Selectable>();
  // Only the graphic the Selectable names as its target is tinted; another graphic keeps its own
  // colour.
  if (!s || s->targetGraphic.get() != &g) return c;
  float k = 1, a = 1;
  // The order sets the priority: not interactable beats pressed, and pressed beats highlighted.
  // Only the first also halves the alpha.
  if (!s->IsInteractable()) {
    k = 0.78f;
    a = 0.5f;
  } else if (s->pressed()) {
    k = 0.78f;
  } else if (s->highlighted()) {
    k = 0.96f;
  }
  return {c.r * k, c.g * k, c.b * k, c.a * a};
}

// The screen rectangle that scrolling content above the object is clipped to, as ImGui clip
// coordinates (y down), or false when nothing above it scrolls.
bool ClipRect(const SceneObject& object, int height, ImVec4& clip) {
  // Starts at the parent, so a ScrollRect on the object itself does not clip it. `clip` is left
  // untouched when the result is false.
  bool clipped = false;
  for (const SceneObject* p = object.parent(); p; p = p->parent()) {
    const auto* scroll = p->FindComponent<ScrollRect>();
    if (!scroll) continue;
    const RectTransform* viewport = p->FindComponent<RectTransform>();
    // The parent of the scrolled content is the viewport if it has a RectTransform; otherwise the
    // ScrollRect's own rectangle serves.
    if (const RectTransform* content = scroll->content.get())
      if (const SceneObject* holder = content->gameObject().parent())
        if (const auto* rt = holder->FindComponent<RectTransform>()) viewport = rt;
    if (!viewport) continue;
    const Rect r = viewport->screenRect();
    // Flips y: on a screen 1080 high, a rect with y 100 and height 200 spans 780 to 980 here.
    const ImVec4 c{r.x, float(height) - (r.y + r.height), r.x + r.width, float(height) - r.y};
    // Nested scroll areas intersect. Disjoint ones give a max below the min, which Capture tests
    // for.
    clip = clipped ? ImVec4{std::max(clip.x, c.x), std::max(clip.y, c.y), std::min(clip.z, c.z),
                            std::min(clip.w, c.w)}
                   : c;
    clipped = true;
  }
  return clipped;
}

}  // namespace

void UiPainter::InstallMeasure() {
  ImFont* font = fonts_.ForPixelSize(64);
  // The lambda holds a bare font pointer and not the painter, so RemoveMeasure has to run before
  // the ImGui atlas that owns the font goes away.
  Text::SetMeasure([font](std::string_view text, int fontSize) {
    const float size = float(fontSize);
    float width = 0;
    int lines = 0;
    size_t start = 0;
    // `<=` makes empty text count as one line and a trailing newline add another: "a\n" at size 20
    // is two lines, 2 * 20 * 1.15 = 46 high.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const char* b = text.data() + start;
      width = std::max(width, font->CalcTextSizeA(size, FLT_MAX, 0, b, text.data() + end).x);
      ++lines;
      start = end + 1;
    }
    return Vec2{width, float(lines) * size * kLineSpacing};
  });
  measureInstalled_ = true;
}

void UiPainter::RemoveMeasure() {
  // Leaves the UI module's measure alone unless this painter installed one.
  if (measureInstalled_) Text::SetMeasure({});
  measureInstalled_ = false;
}

void UiPainter::Capture(int height, std::vector<UiShape>& shapes) {
  // Cleared before the early return, so shapes of an earlier frame cannot linger when there is no
  // event system.
  shapes.clear();
  EventSystem* events = EventSystem::current();
  if (!events) return;
  // A fresh layout of what is live now: the list of the frame's start may name objects that
  // the frame has since destroyed.
  events->Refresh();
  const float h = float(height);
  auto point = [h](Vec2 p) { return ImVec2{p.x, h - p.y}; };
  const std::vector<UiDrawItem>& items = events->drawList();

  // The labels of focused input fields, with the field's alpha: they get a caret.
  std::vector<std::pair<const Text*, float>> focused;
  // A separate pass, because a label may come before its field in the drawing order. A field
  // listed more than once adds its label once, with the first alpha.
  for (const UiDrawItem& item : items) {
    if (!item.object) continue;
    const auto* field = item.object->FindComponent<InputField>();
    if (!field || !field->isFocused()) continue;
    const Text* label = field->textComponent.get();
    if (label && std::none_of(focused.begin(), focused.end(),
                              [label](const auto& f) { return f.first == label; }))
      focused.emplace_back(label, item.alpha);
  }

  for (const UiDrawItem& item : items) {
    if (!item.graphic || !item.object || !item.object->activeInHierarchy() ||
        !item.graphic->enabled())
      continue;
    const Color color = Tinted(*item.graphic, *item.object);
    // Fully transparent graphics are dropped here, and a label dropped this way shows no caret
    // either.
    if (color.a * item.alpha <= 0.f) continue;
    UiShape shape;
    shape.clipped = ClipRect(*item.object, height, shape.clip);
    // Nothing of the graphic can show when the clip areas do not overlap.
    if (shape.clipped && (shape.clip.z <= shape.clip.x || shape.clip.w <= shape.clip.y)) continue;
    for (int i = 0; i < 4; ++i) shape.corners[i] = point(item.corners[i]);
    shape.color = ToU32(color, item.alpha);

    if (const auto* image = dynamic_cast<const Image*>(item.graphic)) {
      shape.kind = image->sprite.path.empty() ? UiShape::Kind::Quad : UiShape::Kind::Picture;
      shape.fill = image->fillAmount();
      shape.sprite = image->sprite.path;
      shape.preserveAspect = image->preserveAspect;
    } else if (const auto* text = dynamic_cast<const Text*>(item.graphic)) {
      // Canvas units to pixels: the rect's height on screen over its height in the layout.
      float scale = 1;
      if (const auto* rt = item.object->FindComponent<RectTransform>()) {
        const float layoutHeight = rt->rect().height;
        const ImVec2 ll = shape.corners[0], ul = shape.corners[1];
        // The length of the left edge, so a rotated rect still gives its true height. A layout
        // height of 50 shown over 100 pixels gives scale 2, and font size 20 becomes 40 pixels.
        const float screenHeight = std::hypot(ul.x - ll.x, ul.y - ll.y);
        if (layoutHeight > 0) scale = screenHeight / layoutHeight;
      }
      shape.kind = UiShape::Kind::Text;
      shape.text = text->text;
      shape.pixelSize = float(text->fontSize) * scale;
      shape.alignment = int(text->alignment);
      for (const auto& [label, alpha] : focused)
        if (label == text) {
          shape.caret = true;
          // Takes the field's alpha, not that of the label's own draw item.
          shape.caretColor = ToU32(label->color, alpha);
        }
    } else {
      // Graphics that are neither Image nor Text leave no shape.
      continue;
    }
    shapes.push_back(std::move(shape));
  }
}

void UiPainter::Paint(const std::vector<UiShape>& shapes, ImDrawList& list, double seconds) {
  // The focused field's caret blinks twice a second.
  const bool caretOn = std::fmod(seconds, 1.0) < 0.5;
  for (const UiShape& shape : shapes) {
    // Intersects with the clip already on the list; the pop at the end of the loop has to match it
    // under the same condition.
    if (shape.clipped)
      list.PushClipRect({shape.clip.x, shape.clip.y}, {shape.clip.z, shape.clip.w}, true);
    const ImVec2 ll = shape.corners[0], ul = shape.corners[1], ur = shape.corners[2],
                 lr = shape.corners[3];
    if (shape.kind == UiShape::Kind::Text) {
      PaintText(list, shape, caretOn);
    } else {
      const float fill = shape.fill;
      // Filled images fill from the left.
      auto along = [fill](ImVec2 a, ImVec2 b) {
        return ImVec2{a.x + (b.x - a.x) * fill, a.y + (b.y - a.y) * fill};
      };
      // Only the right-hand corners move: a 200 pixel wide rect with fill 0.25 ends 50 pixels from
      // its left edge. A picture's u coordinate stops at the same fraction, so it is cut off and
      // not squeezed.
      ImVec2 q[4] = {ll, ul, along(ul, ur), along(ll, lr)};
      if (shape.kind == UiShape::Kind::Quad) {
        list.AddQuadFilled(q[0], q[1], q[2], q[3], shape.color);
      } else {
        // Capture copied only the path; the texture is looked up while drawing.
        const TextureInfo& tex = textures_.Get(shape.sprite);
        if (shape.preserveAspect && tex.width > 0 && tex.height > 0) {
          // Fit the picture inside the rect, centred.
          const float w = ur.x - ul.x, hh = ll.y - ul.y;
          const float aspect = float(tex.width) / float(tex.height);
          // Tries the full width first, then the full height if that is too tall. A square picture
          // in a 200x100 rect starts as 200x200 and ends as 100x100. The quad rebuilt from this is
          // axis-aligned, and the fill applies to the fitted width.
          float fw = w, fh = w / aspect;
          if (fh > hh) fh = hh, fw = hh * aspect;
          const ImVec2 c{(ul.x + lr.x) * 0.5f, (ul.y + lr.y) * 0.5f};
          q[0] = {c.x - fw / 2, c.y + fh / 2};
          q[1] = {c.x - fw / 2, c.y - fh / 2};
          q[2] = {q[1].x + fw * fill, q[1].y};
          q[3] = {q[0].x + fw * fill, q[0].y};
        }
        // Pictures are uploaded bottom row first, so v = 0 is their bottom edge.
        list.AddImageQuad(TextureId(tex.id), q[0], q[1], q[2], q[3], {0, 0}, {0, 1}, {fill, 1},
                          {fill, 0}, shape.color);
      }
    }
    if (shape.clipped) list.PopClipRect();
  }
}

void UiPainter::PaintText(ImDrawList& list, const UiShape& shape, bool caretOn) {
  const ImVec2 ll = shape.corners[0], ul = shape.corners[1], ur = shape.corners[2],
               lr = shape.corners[3];
  const float px = shape.pixelSize;
  ImFont* font = fonts_.ForPixelSize(px);
  // The bounds of the corners: text is laid out upright inside them.
  const float left = std::min(ul.x, ll.x), right = std::max(ur.x, lr.x);
  const float top = std::min(ul.y, ur.y), bottom = std::max(ll.y, lr.y);
  const float width = right - left;
  const std::string& s = shape.text;
  // Wrapped lines first, then placed by the alignment.
  struct Line {
    const char *begin, *end;
    float width;
  };
  std::vector<Line> lines;
  const char* p = s.data();
  const char* e = s.data() + s.size();
  // `<=` lets empty text, or text after a final newline, still produce an empty line, which gives
  // the caret a place to stand.
  while (p <= e) {
    const char* paragraphEnd = std::find(p, e, '\n');
    const char* q = p;
    do {
      // ImGui wants the scale from the baked size: 20 pixels from the 32 font is 0.625. A rect
      // without width does not wrap at all.
      const char* wrap =
          width > 0 ? font->CalcWordWrapPositionA(px / font->FontSize, q, paragraphEnd, width)
                    : paragraphEnd;
      // Steps at least one byte forward; otherwise the loop would never end.
      if (wrap == q && wrap < paragraphEnd) ++wrap;  // a word wider than the rect
      lines.push_back({q, wrap, font->CalcTextSizeA(px, FLT_MAX, 0, q, wrap).x});
      // The spaces at a wrap are swallowed, so the next line does not start indented.
      q = wrap;
      while (q < paragraphEnd && *q == ' ') ++q;
    } while (q < paragraphEnd);
    p = paragraphEnd + 1;
  }
  // Alignment 5 is column 2, row 1: right and vertically centred.
  const int column = shape.alignment % 3, row = shape.alignment / 3;
  const float lineHeight = px * kLineSpacing;
  const float total = float(lines.size()) * lineHeight;
  // Two lines at 20 pixels total 46; centred between 100 and 200 they start at 127. Text taller
  // than the rect overflows it.
  float y = row == 0 ? top : row == 1 ? (top + bottom - total) * 0.5f : bottom - total;
  ImVec2 caret{left, y};
  for (const Line& line : lines) {
    const float x = column == 0   ? left
                    : column == 1 ? (left + right - line.width) * 0.5f
                                  : right - line.width;
    // Splits the extra line spacing evenly above and below: 1.5 pixels each at size 20.
    list.AddText(font, px, {x, y + (lineHeight - px) * 0.5f}, shape.color, line.begin, line.end);
    // After the loop this is the end of the last line.
    caret = {x + line.width, y};
    y += lineHeight;
  }
  if (!shape.caret || !caretOn) return;
  if (lines.empty() || s.empty())
    caret = {column == 0   ? left
             : column == 1 ? (left + right) * 0.5f
                           : right,
             row == 0   ? top
             : row == 1 ? (top + bottom - lineHeight) * 0.5f
                        : bottom - lineHeight};
  list.AddLine({caret.x + 1, caret.y + lineHeight * 0.1f},
               {caret.x + 1, caret.y + lineHeight * 0.9f}, shape.caretColor, 2.f);
}

#else  // no UI module in this build

void UiPainter::InstallMeasure() {}
void UiPainter::RemoveMeasure() {}
// Still empties the list, so callers see no shapes in a build without the UI.
void UiPainter::Capture(int, std::vector<UiShape>& shapes) {
  shapes.clear();
}
void UiPainter::Paint(const std::vector<UiShape>&, ImDrawList&, double) {}
void UiPainter::PaintText(ImDrawList&, const UiShape&, bool) {}

#endif

}  // namespace sd::desktop
