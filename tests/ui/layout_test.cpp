// Layout in canvas units: anchors, pivots, canvas scaling, transforms and anchored positions
// agreeing, layout groups by sibling order, scroll clamping.

#include <gtest/gtest.h>

#include "tests/ui/ui_world.h"

namespace sd::test {
namespace {

// Compares within a thousandth of a pixel, as scaling and anchoring leave small float errors. x
// and y are the lower-left corner, since y grows upwards.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3);
  EXPECT_NEAR(r.y, y, 1e-3);
  EXPECT_NEAR(r.width, w, 1e-3);
  EXPECT_NEAR(r.height, h, 1e-3);
}

// anchored is the offset of the pivot from the anchors, and sizeDelta is added to the span between
// them. With equal anchors the span is zero and sizeDelta is the size itself.
struct AnchorCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
  Rect expected;  // screen pixels at 1920x1080 (scale 1)
};

TEST(Layout, AnchorsAndPivotsPlaceWidgetsOnTheScreen) {
  // In the margin case the anchors span 1920x1080, and a sizeDelta of -40 leaves 1880x1040 with 20
  // on each side. Along the top edge the height is 0 + 80, and the pivot at y 1 hangs it down from
  // 1080 to 1000.
  const AnchorCase cases[] = {
      {"centre", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {860, 490, 200, 100}},
      {"lower-left corner, pivot at its corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {10, 20},
       {50, 50},
       {10, 20, 50, 50}},
      {"upper-right corner, pivot at its corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-10, -10},
       {100, 40},
       {1810, 1030, 100, 40}},
      {"stretched full screen with a margin",
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-40, -40},
       {20, 20, 1880, 1040}},
      {"stretched along the top edge",
       {0, 1},
       {1, 1},
       {.5f, 1},
       {0, 0},
       {0, 80},
       {0, 1000, 1920, 80}},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.name);
    UiWorld w;
    SceneObject& canvas = w.MakeCanvas("Canvas");
    SceneObject& o = w.engine.CreateObject("W", &canvas);
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.sizeDelta = c.sizeDelta;
    rt.SetAnchoredPosition(c.anchored);
    w.Step();
    const Rect r = rt.screenRect();
    ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    // Layout must leave the position as it was set, even for stretched widgets.
    EXPECT_EQ(rt.anchoredPosition(), c.anchored);
  }
}

TEST(Layout, CanvasScalesToTheScreenFromItsReferenceResolution) {
  // The scale comes from the screen's ratio to 1920x1080: match 0 takes the width, 1 the height.
  // For 960x2160 the ratios are 0.5 and 2; halfway between their logarithms gives 1, where a plain
  // average would give 1.25.
  struct Case {
    int width, height;
    float match, scale;
  } cases[] = {
      {1920, 1080, 0.5f, 1.0f}, {3840, 2160, 0.5f, 2.0f}, {960, 1080, 0.0f, 0.5f},  // by width
      {960, 1080, 1.0f, 1.0f},                                                      // by height
      {960, 2160, 0.5f, 1.0f},  // halfway in log space: sqrt(0.5 * 2)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " match " << c.match);
    UiWorld w(c.width, c.height);
    SceneObject& canvas = w.MakeCanvas("Canvas");
    canvas.GetComponent<Canvas>().matchWidthOrHeight = c.match;
    SceneObject& o = w.engine.CreateObject("Corner", &canvas);
    auto& rt = o.AddComponent<RectTransform>();
    // With anchors and pivot all in the lower-right corner, the widget extends left from the
    // screen edge. At 3840x2160 the scale is 2, so it is 200x100 and starts at x 3640.
    rt.anchorMin = rt.anchorMax = rt.pivot = {1, 0};
    rt.sizeDelta = {100, 50};
    w.Step();
    EXPECT_NEAR(canvas.GetComponent<Canvas>().scaleFactor(), c.scale, 1e-5);
    // Anchored to the lower-right corner, whatever the screen.
    ExpectRect(rt.screenRect(), float(c.width) - 100 * c.scale, 0, 100 * c.scale, 50 * c.scale);
  }
}

TEST(Layout, ResizingTheScreenKeepsAnchoredPositions) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("W", canvas, {0, 0}, {100, 100});
  auto& rt = o.GetComponent<RectTransform>();
  // Measured from the lower-left corner, while the pivot stays in the middle: the centre is at
  // (100, 100) and the rectangle starts at (50, 50).
  rt.anchorMin = rt.anchorMax = {0, 0};
  rt.SetAnchoredPosition({100, 100});
  w.Step();
  ExpectRect(rt.screenRect(), 50, 50, 100, 100);
  // Twice the size in both directions gives scale 2. The pixels double, with the centre at (200,
  // 200), but the position in canvas units does not change.
  Screen::Set(3840, 2160, 400);
  w.Step();
  ExpectRect(rt.screenRect(), 100, 100, 200, 200);
  EXPECT_EQ(rt.anchoredPosition(), Vec2(100, 100));
}

TEST(Layout, MovingTheTransformMovesTheAnchoredPositionAndBack) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& panel = w.MakeWidget("Panel", canvas, {300, 0}, {400, 400});
  SceneObject& piece = w.MakeWidget("Piece", panel, {0, 0}, {50, 50});
  auto& rt = piece.GetComponent<RectTransform>();
  w.Step();
  // The screen centre 960 plus the panel's offset of 300.
  EXPECT_EQ(piece.transform().position(), Vec3(1260, 540, 0));

  // A dragged piece takes the pointer's screen position.
  piece.transform().SetPosition({1300, 600, 0});
  // Relative to the panel's centre: 1300 - 1260 and 600 - 540. It is read before any step, so the
  // conversion may not wait for layout.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(40, 60));
  // The layout pass must not pull the piece back to its old place.
  w.Step();
  EXPECT_EQ(piece.transform().position(), Vec3(1300, 600, 0));

  // Re-parented keeping its place on screen.
  piece.transform().SetParent(&canvas.transform(), true);
  // The same screen point measured from the canvas centre: 1300 - 960 and 600 - 540.
  EXPECT_EQ(rt.anchoredPosition(), Vec2(340, 60));
  rt.SetAnchoredPosition({0, 0});
  EXPECT_EQ(piece.transform().position(), Vec3(960, 540, 0));
}

TEST(Layout, OffsetsAreDerivedAndSettable) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("W", canvas, {10, 20}, {100, 60});
  auto& rt = o.GetComponent<RectTransform>();
  // The centre is at (10, 20) and half the size is (50, 30), which gives corners at (-40, -10) and
  // (60, 50).
  EXPECT_EQ(rt.offsetMin(), Vec2(-40, -10));
  EXPECT_EQ(rt.offsetMax(), Vec2(60, 50));
  rt.SetOffsetMin({0, 0});  // the upper-right corner stays
  EXPECT_EQ(rt.offsetMax(), Vec2(60, 50));
  EXPECT_EQ(rt.sizeDelta, Vec2(60, 50));
  // Moving one corner changes both size and position: the rectangle now runs from (0, 0) to (60,
  // 50), and its middle is at (30, 25).
  EXPECT_EQ(rt.anchoredPosition(), Vec2(30, 25));
  rt.SetOffsetMax({100, 100});
  EXPECT_EQ(rt.offsetMin(), Vec2(0, 0));
  EXPECT_EQ(rt.sizeDelta, Vec2(100, 100));
}

TEST(Layout, LayoutGroupPlacesChildrenBySiblingOrder) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& row = w.MakeWidget("Row", canvas, {0, 0}, {1000, 100}, false);
  auto& group = row.AddComponent<HorizontalLayoutGroup>();
  group.spacing = 10;
  // The 5 goes to the left edge and the 7 to the top, as the 465 and 583 below show.
  group.padding = {5, 0, 7, 0};
  SceneObject& a = w.MakeWidget("A", row, {0, 0}, {100, 50});
  SceneObject& b = w.MakeWidget("B", row, {0, 0}, {200, 50});
  SceneObject& c = w.MakeWidget("C", row, {0, 0}, {100, 50});
  w.Step();
  // The row's left edge is at 460, its top at 590.
  auto left = [](SceneObject& o) { return o.GetComponent<RectTransform>().screenRect().x; };
  EXPECT_FLOAT_EQ(left(a), 465);
  // Each child starts after the one before it plus the spacing: 465 + 100 + 10, then 575 + 200 +
  // 10.
  EXPECT_FLOAT_EQ(left(b), 575);
  EXPECT_FLOAT_EQ(left(c), 785);
  EXPECT_FLOAT_EQ(a.GetComponent<RectTransform>().screenRect().max().y, 583);

  // C moves between A and B. It is 100 wide where B was 200, so B now starts at 575 + 100 + 10.
  c.transform().SetSiblingIndex(1);
  w.Step();
  EXPECT_FLOAT_EQ(left(a), 465);
  EXPECT_FLOAT_EQ(left(c), 575);
  EXPECT_FLOAT_EQ(left(b), 685);

  b.SetActive(false);  // inactive children take no place
  // Asked for without a step, so hiding B must count at once.
  EXPECT_EQ(group.PreferredSize(), Vec2(5 + 100 + 10 + 100, 7 + 50));

  auto& column = row.AddComponent<VerticalLayoutGroup>();
  // Both groups sit on the same object; the horizontal one is turned off so that only the column
  // places the children.
  group.SetEnabled(false);
  column.spacing = 4;
  w.Step();
  // B is inactive, so C comes right below A: the top at 590, less A's height of 50 and the spacing
  // of 4.
  EXPECT_FLOAT_EQ(c.GetComponent<RectTransform>().screenRect().max().y, 590 - 50 - 4);
}

TEST(Layout, ScrollRectKeepsItsContentCoveringTheViewport) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& view = w.MakeWidget("Scroll", canvas, {0, 0}, {400, 100});
  auto& scroll = view.AddComponent<ScrollRect>();
  scroll.vertical = false;
  // Made with width 0; the 600 comes from the six items, each 100 wide, in its layout group.
  SceneObject& content = w.MakeWidget("Content", view, {0, 0}, {0, 100}, false);
  auto& crt = content.GetComponent<RectTransform>();
  // Anchored and pivoted at the upper-left corner, so x 0 shows the start and negative values
  // scroll towards the end.
  crt.anchorMin = crt.anchorMax = crt.pivot = {0, 1};
  content.AddComponent<HorizontalLayoutGroup>();
  for (int i = 0; i < 6; ++i) w.MakeWidget("Item" + std::to_string(i), content, {0, 0}, {100, 100});
  scroll.content = &crt;
  w.Step();

  // Far past the start shows the start.
  crt.SetAnchoredPosition({50000, 0});
  w.Step();
  EXPECT_EQ(crt.anchoredPosition(), Vec2(0, 0));
  // Far past the end shows the end: 600 wide in a 400 wide view.
  crt.SetAnchoredPosition({-50000, 0});
  w.Step();
  // The view's 400 less the content's 600 is the lowest x that still fills the view.
  EXPECT_EQ(crt.anchoredPosition(), Vec2(-200, 0));

  // Dragging scrolls horizontally only.
  PointerEventData d;
  d.delta = {50, 30};
  scroll.OnDrag(d);
  // -200 + 50 lies within the limits of -200 and 0, so it is kept as it is. The 30 is dropped
  // because vertical is off.
  EXPECT_EQ(crt.anchoredPosition(), Vec2(-150, 0));
}

}  // namespace
}  // namespace sd::test
