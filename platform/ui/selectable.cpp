/*
 * Runs the state changes behind buttons, sliders and text fields. Clicks, presses and drags check
 * IsInteractable and then use the same methods that code calls, so clamping and change events are
 * shared. A slider passes each new value through Constrain, then updates its fill and handle. A
 * text field edits a copy of its text in Update and hands it to SetText once per frame; its focus
 * lasts while the event system keeps it selected.
 */
#include "platform/ui/selectable.h"

#include <cmath>

#include "platform/input/input_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"

namespace sd {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && ui::GroupsAllowInteraction(gameObject());
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData&) {
  Press();
}

void Button::Press() {
  if (IsInteractable()) onClick.Invoke();
}

// ---- Slider ----

float Slider::Constrain(float v) const {
  // Rounding comes before the bounds, so the result stays in range: 2.7 with a maximum of 2
  // becomes 3, then 2.
  if (whole_) v = std::round(v);
  if (v < min_) v = min_;
  if (v > max_) v = max_;
  return v;
}

float Slider::value() const {
  return Constrain(value_);
}

void Slider::Set(float v, bool notify) {
  // The old value is read constrained, so raw data outside the range does not count as a change: 5
  // stored with maximum 1 already reads as 1.
  const float before = value();
  value_ = Constrain(v);
  if (value_ == before) return;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) {
  Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

void Slider::SetMinValue(float v) {
  const float before = value();
  min_ = v;
  Reconstrain(before);
}

void Slider::SetMaxValue(float v) {
  // Must be read under the old range: with value 8, lowering the maximum from 10 to 5 gives before
  // = 8 and a new value of 5, so listeners are called.
  const float before = value();
  max_ = v;
  Reconstrain(before);
}

void Slider::SetWholeNumbers(bool v) {
  const float before = value();
  whole_ = v;
  Reconstrain(before);
}

// After a change of the range: the value moves into it, and listeners hear of a move.
void Slider::Reconstrain(float before) {
  value_ = Constrain(value_);
  if (value_ == before) return;
  UpdateVisuals();
  onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  if (math::Approximately(min_, max_)) return 0;
  return math::InverseLerp(min_, max_, value());
}

void Slider::SetNormalizedValue(float t) {
  SetValue(math::Lerp(min_, max_, t));
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  if (RectTransform* fill = fillRect.get()) {
    fill->anchorMin.x = 0;
    fill->anchorMax.x = t;
  }
  if (RectTransform* handle = handleRect.get()) {
    handle->anchorMin.x = t;
    handle->anchorMax.x = t;
  }
}

void Slider::SetFromPointer(Vec2 screenPosition) {
  // The fill's parent is the track; without a fill the slider's own rect is.
  const RectTransform* area = nullptr;
  if (RectTransform* fill = fillRect.get())
    if (SceneObject* parent = fill->gameObject().parent())
      area = parent->FindComponent<RectTransform>();
  if (!area) area = FindComponent<RectTransform>();
  if (!area) return;
  const Rect r = area->screenRect();
  if (r.width <= 0) return;
  // On a track that starts at x = 100 and is 200 wide, a press at 150 gives 0.25.
  SetNormalizedValue((screenPosition.x - r.x) / r.width);
}

void Slider::OnPointerDown(PointerEventData& data) {
  if (!IsInteractable()) return;
  pressed_ = true;
  SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
  if (!IsInteractable()) return;
  SetFromPointer(data.position);
}

// ---- InputField ----

std::string InputField::Limit(std::string value) const {
  if (characterLimit <= 0) return value;
  int points = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
    // True at the first code point past the limit: with limit 2, "aéb" is cut at byte 3, before
    // the b.
    if (points++ == characterLimit) {
      value.resize(i);
      break;
    }
  }
  return value;
}

void InputField::SetText(std::string value) {
  value = Limit(std::move(value));
  if (value == text_) return;
  text_ = std::move(value);
  UpdateLabel();
  onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string value) {
  text_ = Limit(std::move(value));
  UpdateLabel();
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.get()) label->text = text_;
  if (Graphic* hint = placeholder.get()) hint->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  focused_ = true;
  // Update compares the selection with this object, so without this step the edit could end on the
  // next Update.
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(&gameObject());
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that deactivates the field again does not fire
  // onEndEdit twice.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
  ActivateInputField();
}

void InputField::OnDisable() {
  DeactivateInputField();
}

void InputField::Update() {
  if (!focused_) return;
  const EventSystem* es = EventSystem::current();
  if ((es && es->currentSelectedGameObject() != &gameObject()) || !IsInteractable()) {
    DeactivateInputField();
    return;
  }
  std::string edited = text_;
  // Continuation bytes go first, then the lead byte, so a character of several bytes is removed
  // whole.
  auto popCodePoint = [&] {
    while (!edited.empty() && (static_cast<unsigned char>(edited.back()) & 0xC0) == 0x80)
      edited.pop_back();
    if (!edited.empty()) edited.pop_back();
  };
  bool finish = Input::GetKeyDown(KeyCode::Return);
  if (Input::GetKeyDown(KeyCode::Backspace)) popCodePoint();
  for (char ch : Input::inputString()) {
    if (ch == '\b') {
      popCodePoint();
    } else if (ch == '\n' || ch == '\r') {
      finish = true;
      break;
    } else {
      edited += ch;
    }
  }
  // Comes before the edit ends, so onEndEdit receives the text with this frame's typing, already
  // cut to the limit.
  SetText(std::move(edited));
  if (finish) DeactivateInputField();
}

}  // namespace sd
