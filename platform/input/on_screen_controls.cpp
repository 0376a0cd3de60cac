/*
 * Turns pointer events on UI widgets into virtual axis and button writes on the current input
 * system. Each control keeps a held flag from press to release; pointer up and disabling both go
 * through it, so whichever comes first releases and the other does nothing. When no input system
 * exists the control still tracks its own state, and only the write is skipped.
 */
#include "platform/input/on_screen_controls.h"

#include <cmath>

#include "platform/input/input_system.h"

namespace sd {

namespace {
InputSystem* Writer() {
  return InputSystem::Current();
}
}  // namespace

// ---- Joystick ----

void Joystick::OnPointerDown(PointerEventData& data) {
  if (held_) return;  // a second finger on the stick is ignored
  held_ = true;
  pointerId_ = data.pointerId;
  // The rest position must be stored before MoveTo, which measures from it and moves the object.
  // The offset counts from the object's position, so an off-centre press moves the stick at once.
  startPosition_ = transform().position();
  MoveTo(data.position);
}

void Joystick::OnDrag(PointerEventData& data) {
  if (!held_ || data.pointerId != pointerId_) return;
  MoveTo(data.position);
}

void Joystick::OnPointerUp(PointerEventData& data) {
  if (!held_ || data.pointerId != pointerId_) return;
  held_ = false;
  transform().SetPosition(startPosition_);
  Write({0, 0});
}

void Joystick::OnDisable() {
  if (!held_) return;
  held_ = false;
  transform().SetPosition(startPosition_);
  Write({0, 0});
}

// Clamps the offset to a circle, not a square. With MovementRange 100 and scale 2 the range is 200
// pixels; an offset of (300, 400) has length 500, shrinks to (120, 160) and is written as (0.6,
// 0.8).
void Joystick::MoveTo(Vec2 screenPosition) {
  // The range is in canvas units; the canvas scale turns it into pixels.
  const float scale = std::abs(transform().lossyScale().x);
  const float range = MovementRange * (scale > 0 ? scale : 1.0f);
  Vec2 offset = screenPosition - Vec2(startPosition_.x, startPosition_.y);
  if (axesToUse == AxisOption::OnlyHorizontal) offset.y = 0;
  if (axesToUse == AxisOption::OnlyVertical) offset.x = 0;
  const float length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
  if (range <= 0) {
    offset = {0, 0};
  } else if (length > range) {
    offset *= range / length;
  }
  transform().SetPosition(startPosition_ + Vec3(offset.x, offset.y, 0));
  Write(range > 0 ? offset / range : Vec2{0, 0});
}

void Joystick::Write(Vec2 v) {
  value_ = v;
  InputSystem* input = Writer();
  if (!input) return;
  // An axis the stick does not use is left unwritten, so another control can drive it.
  if (axesToUse != AxisOption::OnlyVertical) input->WriteAxis(horizontalAxisName, v.x);
  if (axesToUse != AxisOption::OnlyHorizontal) input->WriteAxis(verticalAxisName, v.y);
}

// ---- TouchButton ----

void TouchButton::OnPointerDown(PointerEventData&) {
  held_ = true;
  if (InputSystem* input = Writer()) input->PressButton(buttonName);
}

void TouchButton::OnPointerUp(PointerEventData&) {
  if (!held_) return;
  held_ = false;
  if (InputSystem* input = Writer()) input->ReleaseButton(buttonName);
}

void TouchButton::OnDisable() {
  if (!held_) return;
  held_ = false;
  if (InputSystem* input = Writer()) input->ReleaseButton(buttonName);
}

// ---- AxisButton ----

void AxisButton::OnPointerDown(PointerEventData&) {
  held_ = true;
  if (InputSystem* input = Writer()) input->WriteAxis(axisName, axisValue);
}

void AxisButton::OnPointerUp(PointerEventData&) {
  if (!held_) return;
  held_ = false;
  if (InputSystem* input = Writer()) input->WriteAxis(axisName, 0);
}

void AxisButton::OnDisable() {
  if (!held_) return;
  held_ = false;
  if (InputSystem* input = Writer()) input->WriteAxis(axisName, 0);
}

}  // namespace sd
