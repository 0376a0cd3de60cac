#pragma once
// On-screen controls: UI pieces that write the virtual axes and buttons game code reads. Each
// sits on a widget that receives pointer events (it needs a graphic that takes raycasts); when
// the control is disabled or its object switched off, what it holds is released.

#include <string>

#include "platform/core/core.h"
#include "platform/input/pointer_event.h"

namespace sd {

// A thumb stick: the object follows the finger within `MovementRange` canvas units of where the
// press began and writes the offset, -1..1 per axis, to two named axes; released, it springs
// back and writes 0.
class Joystick final : public Component {
 public:
  enum class AxisOption { Both, OnlyHorizontal, OnlyVertical };

  float MovementRange = 100;
  AxisOption axesToUse = AxisOption::Both;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";

  void OnPointerDown(PointerEventData& data);
  void OnDrag(PointerEventData& data);
  void OnPointerUp(PointerEventData& data);
  void OnDisable();

  Vec2 value() const { return value_; }
  bool held() const { return held_; }

 private:
  void MoveTo(Vec2 screenPosition);
  void Write(Vec2 v);
  Vec3 startPosition_{0, 0, 0};
  Vec2 value_{0, 0};
  bool held_ = false;
  int pointerId_ = 0;
};

// Holds a named virtual button while pressed ("Jump", "Run", ...).
class TouchButton final : public Component {
 public:
  std::string buttonName = "Jump";

  void OnPointerDown(PointerEventData& data);
  void OnPointerUp(PointerEventData& data);
  void OnDisable();
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

// Holds a named axis at `axisValue` while pressed, and writes 0 when released.
class AxisButton final : public Component {
 public:
  std::string axisName = "Horizontal";
  float axisValue = 1;

  void OnPointerDown(PointerEventData& data);
  void OnPointerUp(PointerEventData& data);
  void OnDisable();
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace sd
