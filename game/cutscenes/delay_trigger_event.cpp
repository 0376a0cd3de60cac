/*
 * Runs each delay as a coroutine that takes the camera focus, waits with or without a visible
 * countdown, gives the focus back and then fires the events. A running count lets OnDisable tell a
 * delay that was cut short from one that has finished.
 */
#include "game/cutscenes/delay_trigger_event.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/player/camera_manager.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace {

CameraManager* Cameras(const Component& asking) {
  if (CameraManager* cameras = CameraManager::Instance.get()) return cameras;
  Log::Error("{}: DelayTriggerEvent finds no CameraManager to focus", asking.gameObject().path());
  return nullptr;
}

}  // namespace

void DelayTriggerEvent::TriggerEvent(float time) {
  StartRoutine(Delay(std::max(time, 0.0f)));
}

Routine DelayTriggerEvent::Delay(float time) {
  ++running_;
  if (FocusPoint)
    if (CameraManager* cameras = Cameras(*this)) cameras->FocusThis(true, FocusPoint);
  if (TimerText) {
    float remaining = time;
    while (!math::Approximately(remaining, 0)) {
      if (!TimerText) break;
      TimerText->gameObject().SetActive(true);
      // The label is rounded after the step: with half-second frames a delay of 2 shows 2, 1, 1,
      // 0.
      remaining = math::MoveTowards(remaining, 0, Time::deltaTime());
      TimerText->text = std::to_string(std::lround(remaining));
      co_await NextFrame{};
    }
    if (TimerText) TimerText->gameObject().SetActive(false);
  } else if (time > 0) {
    co_await Wait{time};
  }
  // Counted down before the events run, so if they switch this object off with no other delay
  // pending, OnDisable finds 0 and does not release the focus again.
  --running_;
  if (FocusPoint && foucsAuto)
    if (CameraManager* cameras = Cameras(*this)) cameras->FocusThis(false, nullptr);
  Events.Invoke();
}

void DelayTriggerEvent::OnDisable() {
  // Disabling the component alone leaves its routines running; only an inactive object stops
  // them.
  if (running_ == 0 || gameObject().activeInHierarchy()) return;
  running_ = 0;
  if (gameObject().beingDestroyed() || !gameObject().scene().live()) return;
  if (TimerText) TimerText->gameObject().SetActive(false);
  if (FocusPoint && foucsAuto)
    if (CameraManager* cameras = Cameras(*this)) cameras->FocusThis(false, nullptr);
}

}  // namespace sd::game
