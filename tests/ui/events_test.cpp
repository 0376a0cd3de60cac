// The UI event system: raycast rules, presses and clicks from touches and the mouse, drag and
// drop in order, and the script steps click and type.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/ui/ui_world.h"

namespace sd::test {
namespace {

using ::testing::ElementsAre;

// Turns a miss into "none", so hits and misses can be compared in the same way.
std::string HitName(const EventSystem& es, Vec2 p) {
  const RaycastResult r = es.Raycast(p);
  return r.isValid() ? r.gameObject->name() : "none";
}

TEST(Raycast, FindsTheTopMostWidgetThatAcceptsIt) {
  // Each case changes one thing in a fresh world where Under and Over have the same place and
  // size. Only the rule under test can then decide which of them is hit. The lambdas capture
  // nothing, which lets them convert to plain function pointers.
  struct Case {
    const char* name;
    void (*arrange)(UiWorld&, SceneObject& under, SceneObject& over);
    const char* expected;
  } cases[] = {
      {"a later sibling covers an earlier one", [](UiWorld&, SceneObject&, SceneObject&) {},
       "Over"},
      {"an inactive widget is skipped",
       [](UiWorld&, SceneObject&, SceneObject& over) { over.SetActive(false); }, "Under"},
      {"raycast target off lets the press through",
       [](UiWorld&, SceneObject&, SceneObject& over) {
         over.GetComponent<Image>().raycastTarget = false;
       },
       "Under"},
      {"a disabled graphic is not hit",
       [](UiWorld&, SceneObject&, SceneObject& over) {
         over.GetComponent<Image>().SetEnabled(false);
       },
       "Under"},
      {"a faded group that does not block lets it through",
       [](UiWorld&, SceneObject&, SceneObject& over) {
         auto& g = over.AddComponent<CanvasGroup>();
         // The alpha is not what lets the press through: the next case has alpha 0 alone and is
         // still hit.
         g.alpha = 0;
         g.blocksRaycasts = false;
       },
       "Under"},
      {"a transparent group that still blocks takes it",
       [](UiWorld&, SceneObject&, SceneObject& over) {
         over.AddComponent<CanvasGroup>().alpha = 0;
       },
       "Over"},
      {"a non-blocking group on a parent hides the whole subtree",
       [](UiWorld&, SceneObject& under, SceneObject&) {
         // The group sits on the shared parent, so Under and Over both drop out, though neither
         // has a group of its own.
         under.parent()->AddComponent<CanvasGroup>().blocksRaycasts = false;
       },
       "none"},
      {"a canvas with a higher sorting order is on top",
       [](UiWorld& w, SceneObject& under, SceneObject&) {
         SceneObject& top = w.MakeCanvas("Top", 5);
         w.MakeWidget("OnTop", top, {0, 0}, {10, 10});
         (void)under;
       },
       "OnTop"},
      {"a canvas with a lower sorting order is below",
       [](UiWorld& w, SceneObject&, SceneObject&) {
         // This canvas is created last, so if creation order decided, Below would win. Expecting
         // Over shows that the sorting order counts.
         SceneObject& low = w.MakeCanvas("Low", -5);
         w.MakeWidget("Below", low, {0, 0}, {10, 10});
       },
       "Over"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiWorld w;
    SceneObject& canvas = w.MakeCanvas("Canvas");
    SceneObject& panel = w.MakeWidget("Panel", canvas, {0, 0}, {500, 500}, false);
    SceneObject& under = w.MakeWidget("Under", panel, {0, 0}, {100, 100});
    SceneObject& over = w.MakeWidget("Over", panel, {0, 0}, {100, 100});
    c.arrange(w, under, over);
    w.Step();
    // The centre of the 1920x1080 screen, where widgets at position {0, 0} have their middle.
    EXPECT_EQ(HitName(w.events, {960, 540}), c.expected);
  }
}

TEST(Raycast, MissesOutsideAndFollowsScaledAndRotatedWidgets) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  // Centred on (960, 540), the widget covers x 910 to 1010 and y 530 to 550. So x 1005 is just
  // inside and y 555 just outside.
  SceneObject& o = w.MakeWidget("W", canvas, {0, 0}, {100, 20});
  w.Step();
  EXPECT_EQ(HitName(w.events, {1005, 540}), "W");
  EXPECT_EQ(HitName(w.events, {960, 555}), "none");
  // A quarter turn swaps the sides: x 950 to 970 and y 490 to 590. The point that hit before now
  // misses, and y 585 hits.
  o.transform().SetLocalEulerAngles({0, 0, 90});
  // No frame is run after the change; Refresh comes between it and the next raycast.
  w.events.Refresh();
  EXPECT_EQ(HitName(w.events, {1005, 540}), "none");
  EXPECT_EQ(HitName(w.events, {960, 585}), "W");
  // Doubled, the long side reaches from y 440 to 640. At y 630 the unscaled widget, which ended at
  // 590, would be missed.
  o.transform().SetLocalScale({2, 2, 1});
  w.events.Refresh();
  EXPECT_EQ(HitName(w.events, {960, 630}), "W");
}

TEST(Pointer, ATapClicksTheButtonUnderItAndTheLabelPassesThePressUp) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& button = w.MakeWidget("Button", canvas, {0, 0}, {200, 80});
  auto& b = button.AddComponent<Button>();
  // The label covers the middle of the button, so the tap lands on a child that has no click
  // handler of its own and must be passed up to the parent.
  SceneObject& label = w.MakeWidget("Label", button, {0, 0}, {100, 40}, false);
  label.AddComponent<Text>().text = "Play";
  int clicks = 0;
  b.onClick.AddListener([&] { ++clicks; });
  w.Step();
  // A tap takes two frames. The first step delivers the press, so the button is down with no click
  // yet; the second delivers the release and with it the click.
  w.input.Tap({960, 540});
  w.Step();
  EXPECT_TRUE(b.pressed());
  EXPECT_TRUE(w.events.IsPointerOverGameObject(0));
  EXPECT_EQ(clicks, 0);
  w.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(b.pressed());

  // Pressing on the button and lifting elsewhere is no click.
  w.input.Drag({960, 540}, {100, 100}, 0.1);
  // The drag ends at (100, 100), well outside the button, which covers x 860 to 1060 and y 500 to
  // 580. The count therefore stays at 1 from the tap before.
  w.Step(10);
  EXPECT_EQ(clicks, 1);
  // Nor is a press on a button that is not interactable.
  b.interactable = false;
  w.input.Tap({960, 540});
  w.Step(2);
  EXPECT_EQ(clicks, 1);
}

TEST(Pointer, TheRealMouseHoversPressesAndClicks) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("W", canvas, {0, 0}, {100, 100});
  o.AddComponent<PointerRecorder>("w");
  // The event log outlives a single world, so entries left by an earlier test would break the
  // exact comparison below.
  Events().clear();
  // Starts off the widget, so that the next move is what produces the Enter.
  w.input.FeedMouseMove({10, 10});
  w.Step();
  w.input.FeedMouseMove({960, 540});
  w.Step();
  EXPECT_TRUE(w.events.IsPointerOverGameObject());
  w.input.FeedMouseButton(0, true);
  w.input.FeedMouseButton(0, false);  // in one frame: the release is seen in the next
  // One step for the Down and one for the Up and Click, though both button changes were fed
  // together.
  w.Step(2);
  w.input.FeedMouseMove({10, 10});
  w.Step();
  // ElementsAre compares the whole list, so an extra or repeated event fails as well as a missing
  // one.
  EXPECT_THAT(Events(), ElementsAre("w.Enter", "w.Down", "w.Up", "w.Click", "w.Exit"));
}

// A draggable that follows the pointer and goes back to where it started when its drag ends. If
// the component is disabled before the end, OnEndDrag does not run and the object stays where it
// was dropped.
struct Piece : Component {
  // Must be set before the first drag, since OnBeginDrag uses it unchecked; Puzzle does this.
  Ref<CanvasGroup> group;
  Vec3 origin;
  void OnBeginDrag(PointerEventData&) {
    Events().push_back("piece.BeginDrag");
    origin = transform().position();
    // The piece stays under the pointer all through the drag. If it went on blocking raycasts it
    // would cover the zone, which would then get neither the enter nor the drop.
    group->blocksRaycasts = false;
  }
  void OnDrag(PointerEventData& d) {
    Events().push_back("piece.Drag");
    transform().SetPosition({d.position.x, d.position.y, 0});
  }
  void OnEndDrag(PointerEventData&) {
    Events().push_back("piece.EndDrag");
    transform().SetPosition(origin);
    group->blocksRaycasts = true;
  }
};

// A drop target that logs what reaches it. With takesDrop it keeps the piece by disabling its
// Piece component; without it the piece stays enabled and its own OnEndDrag takes it home.
struct Zone : Component {
  bool takesDrop = true;
  SceneObject* dropped = nullptr;
  void OnPointerEnter(PointerEventData& d) {
    // pointerDrag is set while something is being dragged, so the suffix tells a hover with a
    // piece from a plain one.
    Events().push_back(std::string("zone.Enter") + (d.pointerDrag ? "+drag" : ""));
  }
  void OnPointerExit(PointerEventData&) { Events().push_back("zone.Exit"); }
  void OnDrop(PointerEventData& d) {
    Events().push_back("zone.Drop");
    dropped = d.pointerDrag.get();
    // Disables the component, not the object, so the piece stays visible on the zone. It works
    // because the drop is delivered before the end drag.
    if (takesDrop) d.pointerDrag->FindComponent<Piece>()->SetEnabled(false);
  }
};

// The zone's centre is at (1360, 540) and the piece's at (560, 540). The piece is made second, so
// as the later sibling it lies over the zone when they meet.
struct Puzzle {
  UiWorld w;
  SceneObject* piece;
  SceneObject* zone;
  Puzzle() {
    SceneObject& canvas = w.MakeCanvas("Canvas");
    zone = &w.MakeWidget("Zone", canvas, {400, 0}, {100, 100});
    zone->AddComponent<Zone>();
    piece = &w.MakeWidget("Piece", canvas, {-400, 0}, {100, 100});
    auto& p = piece->AddComponent<Piece>();
    p.group = &piece->AddComponent<CanvasGroup>();
    Events().clear();
    w.Step();
  }
  void DragAcross(Vec2 to) {
    // Starts from the piece's first position, so a second drag picks it up only if the one before
    // sent it back.
    w.input.Drag({560, 540}, to, 0.25);
    w.Step(30);
  }
};

// Shortens each run of equal neighbours to one entry, because the number of Drag events depends on
// how many frames the drag takes. Drag, Drag, Enter, Drag becomes Drag, Enter, Drag: repeats that
// are not adjacent stay, so the order can still be checked.
std::vector<std::string> Collapsed(const std::vector<std::string>& events) {
  std::vector<std::string> out;
  for (const std::string& e : events)
    if (out.empty() || out.back() != e) out.push_back(e);
  return out;
}

TEST(DragAndDrop, DeliversBeginDragMovesDropAndEndDragInOrder) {
  Puzzle p;
  p.DragAcross({1360, 540});
  // The Exit comes last because the touch is gone after the drop and no longer hovers over the
  // zone.
  EXPECT_THAT(Collapsed(Events()), ElementsAre("piece.BeginDrag", "piece.Drag", "zone.Enter+drag",
                                               "piece.Drag", "zone.Drop", "zone.Exit"));
  EXPECT_EQ(p.zone->GetComponent<Zone>().dropped, p.piece);
  // The piece was disabled by the drop and received no end drag; it stays on the zone.
  EXPECT_EQ(p.piece->transform().position(), Vec3(1360, 540, 0));
}

TEST(DragAndDrop, ADropNobodyTakesEndsTheDragAndReturnsThePiece) {
  Puzzle p;
  p.zone->GetComponent<Zone>().takesDrop = false;
  p.DragAcross({1360, 540});
  const auto events = Collapsed(Events());
  // ASSERT, because with fewer than three events the unsigned index below would wrap around.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 3], "zone.Drop");
  // The end drag follows the drop, which gives the zone its chance to take the piece first.
  EXPECT_EQ(events[events.size() - 2], "piece.EndDrag");
  EXPECT_EQ(events.back(), "zone.Exit");
  EXPECT_EQ(p.piece->transform().position(), Vec3(560, 540, 0));

  // Dropped on empty screen: no drop, the end drag still comes.
  Events().clear();
  // The path to (960, 900) stays left of the zone, which starts at x 1310, so no zone event may
  // appear.
  p.DragAcross({960, 900});
  EXPECT_THAT(Collapsed(Events()), ElementsAre("piece.BeginDrag", "piece.Drag", "piece.EndDrag"));
}

TEST(DragAndDrop, AMoveBelowTheThresholdIsAClickNotADrag) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("W", canvas, {0, 0}, {100, 100});
  o.AddComponent<PointerRecorder>("w");
  Events().clear();
  // Five pixels, with both ends inside the widget. The result must match an ordinary click, with
  // no drag event in the list.
  w.input.Drag({960, 540}, {965, 540}, 0.1);
  w.Step(12);
  EXPECT_THAT(Events(), ElementsAre("w.Enter", "w.Down", "w.Up", "w.Click", "w.Exit"));
}

// ---- script steps ----

struct Menu {
  UiWorld w;
  SceneObject* canvas;
  SceneObject* button;
  Button* b;
  int clicks = 0;
  Menu() {
    canvas = &w.MakeCanvas("Canvas");
    SceneObject& chapters = w.MakeWidget("Chapters", *canvas, {0, 0}, {800, 600}, false);
    // Placed from the centre of Chapters, so the button's middle is at (1060, 590) on the screen.
    button = &w.MakeWidget("Chapter 2", chapters, {100, 50}, {200, 80});
    b = &button->AddComponent<Button>();
    // The listener keeps a pointer to this Menu, so the Menu must not be copied or moved while it
    // is in use.
    b->onClick.AddListener([this] { ++clicks; });
    w.Step();
  }
};

TEST(ClickStep, PressesTheButtonThroughTheEventSystem) {
  Menu m;
  std::string error;
  // No step follows, so press and release must both be over when the call returns: one click
  // counted and the button up again.
  EXPECT_TRUE(ui::ClickButton("Canvas/Chapters/Chapter 2", &error)) << error;
  EXPECT_EQ(m.clicks, 1);
  EXPECT_FALSE(m.b->pressed());
}

TEST(ClickStep, FailsForHiddenCoveredAndDisabledButtons) {
  // Each case spoils one condition of a button that could otherwise be clicked. The exact message
  // is compared, so a refusal for the wrong reason fails too.
  struct Case {
    const char* name;
    const char* path;
    void (*arrange)(Menu&);
    const char* error;
  } cases[] = {
      {"missing", "Canvas/Chapters/Chapter 9", [](Menu&) {},
       "there is no object 'Canvas/Chapters/Chapter 9'"},
      {"not a button", "Canvas/Chapters", [](Menu&) {}, "'Canvas/Chapters' is not a button"},
      {"inactive parent", "Canvas/Chapters/Chapter 2",
       [](Menu& m) { m.button->parent()->SetActive(false); },
       "'Canvas/Chapters/Chapter 2' is hidden (not active)"},
      {"transparent group", "Canvas/Chapters/Chapter 2",
       [](Menu& m) { m.button->parent()->AddComponent<CanvasGroup>().alpha = 0; },
       "'Canvas/Chapters/Chapter 2' is hidden (fully transparent)"},
      {"not interactable", "Canvas/Chapters/Chapter 2", [](Menu& m) { m.b->interactable = false; },
       "'Canvas/Chapters/Chapter 2' is not interactable"},
      {"group not interactable", "Canvas/Chapters/Chapter 2",
       [](Menu& m) { m.canvas->AddComponent<CanvasGroup>().interactable = false; },
       "'Canvas/Chapters/Chapter 2' is not interactable"},
      {"disabled button", "Canvas/Chapters/Chapter 2", [](Menu& m) { m.b->SetEnabled(false); },
       "'Canvas/Chapters/Chapter 2' is not interactable"},
      {"covered by a later panel", "Canvas/Chapters/Chapter 2",
       [](Menu& m) {
         // A later sibling of Chapters and as large as the screen, so it covers the button's
         // centre.
         m.w.MakeWidget("Alert", *m.canvas, {0, 0}, {1920, 1080});
       },
       "'Canvas/Alert' would take the press instead of 'Canvas/Chapters/Chapter 2'"},
      {"its graphic takes no raycasts", "Canvas/Chapters/Chapter 2",
       [](Menu& m) { m.button->GetComponent<Image>().raycastTarget = false; },
       "nothing at the centre of 'Canvas/Chapters/Chapter 2' takes the press"},
      {"off the screen", "Canvas/Chapters/Chapter 2",
       [](Menu& m) {
         // 5000 units right of the parent's centre is about x 5960, far beyond the 1920 wide
         // screen.
         m.button->GetComponent<RectTransform>().SetAnchoredPosition({5000, 0});
       },
       "'Canvas/Chapters/Chapter 2' is off the screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu m;
    c.arrange(m);
    std::string error;
    // No frame runs after arrange, so ClickButton has to see the change by itself.
    EXPECT_FALSE(ui::ClickButton(c.path, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(m.clicks, 0);
  }
}

TEST(TypeStep, ReplacesTheTextAndEndsTheEdit) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("Answer", canvas, {0, 0}, {300, 60});
  auto& field = o.AddComponent<InputField>();
  // Cuts the "12345" typed below to "123".
  field.characterLimit = 3;
  std::vector<std::string> seen;
  // Both listeners write to one list, so the order of change and end is checked too.
  field.onValueChanged.AddListener([&](std::string t) { seen.push_back("changed " + t); });
  field.onEndEdit.AddListener([&](std::string t) { seen.push_back("end " + t); });
  w.Step();
  std::string error;
  ASSERT_TRUE(ui::TypeText("Canvas/Answer", "12", &error)) << error;
  ASSERT_TRUE(ui::TypeText("Canvas/Answer", "12", &error)) << error;  // unchanged: no change event
  ASSERT_TRUE(ui::TypeText("Canvas/Answer", "12345", &error)) << error;
  // The second call adds only "end 12": the edit ends each time, but a change is reported only
  // when the text differs.
  EXPECT_THAT(seen, ElementsAre("changed 12", "end 12", "end 12", "changed 123", "end 123"));

  // Canvas exists but has no InputField, so this fails on the kind of object and not on the path.
  EXPECT_FALSE(ui::TypeText("Canvas", "1", &error));
  EXPECT_EQ(error, "'Canvas' is not an input field");
  field.interactable = false;
  EXPECT_FALSE(ui::TypeText("Canvas/Answer", "1", &error));
  EXPECT_EQ(error, "'Canvas/Answer' is not interactable");
}

TEST(InputFieldTyping, AClickFocusesItAndTypedKeysEditIt) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("Answer", canvas, {0, 0}, {300, 60});
  auto& field = o.AddComponent<InputField>();
  SceneObject& label = w.MakeWidget("Label", o, {0, 0}, {300, 60}, false);
  field.textComponent = &label.AddComponent<Text>();
  std::string ended;
  field.onEndEdit.AddListener([&](std::string t) { ended = t; });
  w.Step();
  // ClickButton accepts an input field as well, and the error pointer may be null.
  ASSERT_TRUE(ui::ClickButton("Canvas/Answer", nullptr));
  EXPECT_TRUE(field.isFocused());
  // The x is there for Backspace to remove, which leaves "42".
  w.input.FeedText("42x");
  w.Step();
  w.input.FeedKey(KeyCode::Backspace, true);
  w.Step();
  // Read from the label, so this also checks that the edit reaches the displayed text.
  EXPECT_EQ(field.textComponent->text, "42");
  // Return ends the edit: focus goes and onEndEdit receives the final text.
  w.input.FeedKey(KeyCode::Return, true);
  w.Step();
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ended, "42");
}

}  // namespace
}  // namespace sd::test
