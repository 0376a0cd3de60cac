/*
 * Turns objects in two ways: Rotate writes absolute angles from its stored copy, overriding other
 * changes to the rotation, while Fan adds a step to whatever rotation it finds.
 */
#include "game/utilities/spinners.h"

#include "platform/animation/animation.h"

namespace sd::game {

void Rotate::OnEnable() {
  if (started_) return;
  started_ = true;
  angle = transform().eulerAngles();
}

void Rotate::Update() {
  angle.y += 100 * sd::Time::deltaTime();
  transform().SetEulerAngles(angle);
}

void Fan::OnEnable() {
  if (started_) return;
  started_ = true;
  c = Clock_Wise ? -1 : 1;
}

void Fan::Update() {
  // At speed 250 and a 0.02 second frame this is 5 degrees, or -5 when c is -1.
  const float degrees = sd::Time::deltaTime() * float(c) * speed;
  if (x)
    transform().Rotate(Vec3{1, 0, 0}, degrees);
  else if (y)
    transform().Rotate(Vec3{0, 1, 0}, degrees);
  else if (z)
    transform().Rotate(Vec3{0, 0, 1}, degrees);
}

void Fan::Change_Rotation() {
  Clock_Wise = !Clock_Wise;
  // Update reads c, not Clock_Wise, so both must change together.
  c = Clock_Wise ? -1 : 1;
}

void PlayCeilingFanAnimation::OnEnable() {
  if (started_) return;
  started_ = true;
  if (!TurnFanOn) return;
  if (auto* animation = gameObject().FindComponent<Animation>())
    animation->Play("CeilingFanRotate");
  else
    Log::Error("{}: PlayCeilingFanAnimation has no Animation to play", gameObject().path());
}

}  // namespace sd::game
