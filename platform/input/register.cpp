/*
 * Describes the on-screen controls to the reflection registry, binding each control's public
 * settings to string names; runtime state such as the held flag is not registered.
 */
#include "platform/input/input.h"
#include "platform/reflect/registry.h"

namespace sd {

void RegisterInputTypes(reflect::Registry& registry) {
  // Registered ahead of Joystick, whose axesToUse field has this type; each name is paired with
  // its enumerator by hand.
  registry.Enum<Joystick::AxisOption>("AxisOption",
                                      {{"Both", Joystick::AxisOption::Both},
                                       {"OnlyHorizontal", Joystick::AxisOption::OnlyHorizontal},
                                       {"OnlyVertical", Joystick::AxisOption::OnlyVertical}});
  registry.Component<Joystick>("Joystick")
      .field("MovementRange", &Joystick::MovementRange)
      .field("axesToUse", &Joystick::axesToUse)
      .field("horizontalAxisName", &Joystick::horizontalAxisName)
      .field("verticalAxisName", &Joystick::verticalAxisName);
  registry.Component<TouchButton>("TouchButton").field("buttonName", &TouchButton::buttonName);
  registry.Component<AxisButton>("AxisButton")
      .field("axisName", &AxisButton::axisName)
      .field("axisValue", &AxisButton::axisValue);
}

}  // namespace sd
