// Widget behaviour: slider range and change notification, button listeners, registration.

#include <gtest/gtest.h>

#include "platform/reflect/registry.h"
#include "tests/ui/ui_world.h"

namespace sd::test {
namespace {

// The tests drive widgets through their public methods, through simulated pointer input and
// through the reflection registry, then check values, recorded calls or printed text. Each test
// builds what it needs, a UiWorld, a registry or both, so no widget state passes between tests.
// Within a test, order matters: the slider table, for example, runs every step on the same slider,
// and the drag test advances frames by hand to see the value partway and at the end.
TEST(Slider, ClampsIntoItsRangeAndNotifiesOnlyRealChanges) {
  // Steps are cumulative, so value and notified hold only after all the rows above have run.
  // Raising the minimum to 2 notifies because the earlier rows left the value at 0 and the maximum
  // at 10.
  struct Step {
    const char* what;
    void (*apply)(Slider&);
    float value;
    bool notified;
  } steps[] = {
      {"inside the range", [](Slider& s) { s.SetValue(0.25f); }, 0.25f, true},
      {"the same value again", [](Slider& s) { s.SetValue(0.25f); }, 0.25f, false},
      {"above the maximum", [](Slider& s) { s.SetValue(3); }, 1, true},
      {"above the maximum again", [](Slider& s) { s.SetValue(5); }, 1, false},
      {"below the minimum", [](Slider& s) { s.SetValue(-1); }, 0, true},
      {"a raised maximum keeps the value", [](Slider& s) { s.SetMaxValue(10); }, 0, false},
      {"a raised minimum drags it along", [](Slider& s) { s.SetMinValue(2); }, 2, true},
      {"whole numbers round",
       [](Slider& s) {
         // The value is already 2 here, so switching to whole numbers changes nothing and stays
         // silent. Only 4.6 rounding to 5 notifies, which keeps the count at one.
         s.SetWholeNumbers(true);
         s.SetValue(4.6f);
       },
       5, true},
      {"without notification", [](Slider& s) { s.SetValueWithoutNotify(7); }, 7, false},
      {"a lowered maximum clamps it", [](Slider& s) { s.SetMaxValue(6); }, 6, true},
  };
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  auto& slider = w.MakeWidget("Slider", canvas, {0, 0}, {400, 20}).AddComponent<Slider>();
  std::vector<float> seen;
  slider.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Drops the previous step's notifications so that the size check counts this step alone.
    seen.clear();
    s.apply(slider);
    EXPECT_FLOAT_EQ(slider.value(), s.value);
    // An assertion that stops the test, since seen[0] below must not be read from an empty vector.
    ASSERT_EQ(seen.size(), s.notified ? 1u : 0u);
    if (s.notified) {
      EXPECT_FLOAT_EQ(seen[0], s.value);
    }
  }
}

TEST(Slider, SceneDataInAnyOrderIsClampedWhenRead) {
  reflect::Registry registry;
  RegisterUiTypes(registry);
  UiWorld w;
  auto& slider = w.engine.CreateObject("S").AddComponent<Slider>();
  // The raw 5 is kept although the maximum is still 1: value() clamps on reading, so raising the
  // maximum to 10 brings the 5 back.
  slider.SetRawValue(5);  // read before the maximum
  EXPECT_FLOAT_EQ(slider.value(), 1);
  slider.SetRawMaxValue(10);
  EXPECT_FLOAT_EQ(slider.value(), 5);
  EXPECT_EQ(registry.FindType("Slider")->FindField("value")->print(&slider, registry), "5");
}

TEST(Slider, FollowsThePointerAndMovesItsFill) {
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("Slider", canvas, {0, 0}, {400, 40});
  auto& slider = o.AddComponent<Slider>();
  SceneObject& area = w.MakeWidget("Fill Area", o, {0, 0}, {400, 20}, false);
  SceneObject& fill = w.MakeWidget("Fill", area, {0, 0}, {0, 0});
  auto& fillRect = fill.GetComponent<RectTransform>();
  // Both x anchors start at 0 and the size is zero, so the fill's width comes entirely from the
  // anchorMax.x that the slider moves.
  fillRect.anchorMin = {0, 0};
  fillRect.anchorMax = {0, 1};
  slider.fillRect = &fillRect;
  slider.SetMaxValue(4);
  w.Step();
  // The 400-wide slider is centred at x 960 and spans 760 to 1160, so 860 is 100/400 along it and
  // 1060 is 300/400. With a maximum of 4 these give 1 and 3.
  w.input.Drag({860, 540}, {1060, 540}, 0.2);  // from 1/4 to 3/4 of the track
  w.Step();
  EXPECT_FLOAT_EQ(slider.value(), 1);
  // The drag lasts 0.2 s, or 12 frames at 1/60 s, so 20 more frames carry it past its end.
  w.Step(20);
  EXPECT_FLOAT_EQ(slider.value(), 3);
  EXPECT_FLOAT_EQ(fillRect.anchorMax.x, 0.75f);
  // 0.75 of the 400-wide fill area.
  EXPECT_FLOAT_EQ(fillRect.screenRect().width, 300);
}

TEST(Button, RemovingAllListenersKeepsTheSceneCalls) {
  UiWorld w;
  auto& button = w.engine.CreateObject("B").AddComponent<Button>();
  std::vector<std::string> calls;
  EventList<>::PersistentCall scene;
  scene.target = &button.gameObject();
  scene.call = "Test.Configured";
  scene.invoke = [&](SceneObject&) { calls.push_back("scene"); };
  button.onClick.AddPersistentCall(scene);
  button.onClick.AddListener([&] { calls.push_back("code 1"); });
  // Drops "code 1" but leaves the persistent call, which then runs ahead of the listener added
  // afterwards.
  button.onClick.RemoveAllListeners();
  button.onClick.AddListener([&] { calls.push_back("code 2"); });
  button.onClick.Invoke();  // fired from code
  EXPECT_EQ(calls, (std::vector<std::string>{"scene", "code 2"}));

  calls.clear();
  button.interactable = false;
  // Press respects interactable, so neither the persistent call nor the listener runs.
  button.Press();
  EXPECT_TRUE(calls.empty());
}

TEST(Registration, EveryWidgetFieldIsRegisteredUnderItsName) {
  reflect::Registry registry;
  RegisterUiTypes(registry);
  // The check runs one way: a listed name that is not registered fails, while a registered field
  // absent from this list goes unnoticed.
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"RectTransform",
       {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta", "offsetMin",
        "offsetMax"}},
      {"Canvas", {"sortingOrder", "referenceResolution", "matchWidthOrHeight"}},
      {"CanvasGroup", {"alpha", "blocksRaycasts", "interactable"}},
      {"Image", {"sprite", "color", "fillAmount", "raycastTarget", "preserveAspect"}},
      {"Text", {"text", "color", "fontSize", "alignment", "raycastTarget"}},
      {"Button", {"interactable", "onClick", "targetGraphic"}},
      {"Slider", {"minValue", "maxValue", "value", "wholeNumbers", "onValueChanged"}},
      {"InputField", {"text", "characterLimit", "onValueChanged", "onEndEdit"}},
      {"ScrollRect", {"content", "horizontal", "vertical"}},
      {"HorizontalLayoutGroup", {"spacing", "padding"}},
      {"VerticalLayoutGroup", {"spacing", "padding"}},
  };
  for (const auto& [type, fields] : expected) {
    const reflect::TypeInfo* t = registry.FindType(type);
    // Stops the test on an unknown type, because t is dereferenced next. The field checks carry on
    // after a failure, so one run reports every missing field of a type.
    ASSERT_NE(t, nullptr) << type;
    EXPECT_TRUE(t->create) << type << " can be created from scene data";
    for (const char* f : fields) EXPECT_NE(t->FindField(f), nullptr) << type << "." << f;
  }
}

TEST(Registration, PrintsEveryFieldOfAWidget) {
  reflect::Registry registry;
  RegisterUiTypes(registry);
  UiWorld w;
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& o = w.MakeWidget("W", canvas, {10, 20}, {30, 40});
  // Above the full amount, so the printed field must show the clamped 1 rather than 2.
  o.GetComponent<Image>().SetFillAmount(2);
  w.Step();
  const reflect::TypeInfo* rt = registry.FindType("RectTransform");
  EXPECT_EQ(rt->FindField("anchoredPosition")->print(&o.GetComponent<RectTransform>(), registry),
            "[10, 20]");
  const reflect::TypeInfo* image = registry.FindType("Image");
  EXPECT_EQ(image->FindField("fillAmount")->print(&o.GetComponent<Image>(), registry), "1");
}

}  // namespace
}  // namespace sd::test
