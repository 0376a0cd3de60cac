#pragma once
// Widgets that the player operates: Button, Slider and InputField, on a common Selectable
// (interactable, target graphic). A widget takes presses only while it is interactable, its
// object is active and every CanvasGroup above it allows interaction.

#include <string>

#include "platform/core/core.h"
#include "platform/input/pointer_event.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace sd {

class Selectable : public Component {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;

  bool IsInteractable() const;
  // The pointer is over it / holding it down (for the renderer's tint).
  bool highlighted() const { return highlighted_; }
  bool pressed() const { return pressed_; }

  void OnPointerEnter(PointerEventData&) { highlighted_ = true; }
  void OnPointerExit(PointerEventData&) { highlighted_ = false; }

 protected:
  Selectable() = default;
  bool highlighted_ = false;
  bool pressed_ = false;
};

// Fires onClick when pressed and released on it while interactable. onClick holds the calls
// configured in the scene and the listeners code adds; RemoveAllListeners keeps the former.
class Button final : public Selectable {
 public:
  EventList<> onClick;

  void OnPointerDown(PointerEventData&) { pressed_ = true; }
  void OnPointerUp(PointerEventData&) { pressed_ = false; }
  void OnPointerClick(PointerEventData& data);
  // As a press would: only when interactable.
  void Press();
};

// A value in [minValue, maxValue], left to right. Setting the value clamps it (and rounds it
// with wholeNumbers); onValueChanged fires with the new value only when the stored value
// actually changes. fillRect and handleRect, when set, follow the value.
class Slider final : public Selectable {
 public:
  EventList<float> onValueChanged;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;

  float value() const;
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float minValue() const { return min_; }
  void SetMinValue(float v);
  float maxValue() const { return max_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  // Scene data: stored as given; the range applies when the value is read.
  void SetRawValue(float v) { value_ = v; }
  void SetRawMinValue(float v) { min_ = v; }
  void SetRawMaxValue(float v) { max_ = v; }
  void SetRawWholeNumbers(bool v) { whole_ = v; }

  void Start() { UpdateVisuals(); }
  void OnPointerDown(PointerEventData& data);
  void OnPointerUp(PointerEventData&) { pressed_ = false; }
  void OnDrag(PointerEventData& data);

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void Reconstrain(float before);
  void UpdateVisuals();
  void SetFromPointer(Vec2 screenPosition);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

// A text field. Setting text (at most characterLimit characters, 0 for no limit) fires
// onValueChanged when it changes; finishing an edit fires onEndEdit with the text. A click
// focuses it; while focused it takes typed characters (Backspace deletes, Return ends the
// edit), and it ends the edit when something else is selected.
class InputField final : public Selectable {
 public:
  int characterLimit = 0;
  EventList<std::string> onValueChanged;
  EventList<std::string> onEndEdit;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;

  const std::string& text() const { return text_; }
  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  void Clear() { SetText(""); }
  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();  // ends the edit (onEndEdit) when focused

  void Start() { UpdateLabel(); }
  void Update();
  void OnPointerClick(PointerEventData& data);
  void OnDisable();

 private:
  std::string Limit(std::string value) const;
  void UpdateLabel();
  std::string text_;
  bool focused_ = false;
};

}  // namespace sd
