#include "game/flow/time_manager.h"

#include "platform/render/render.h"

namespace sd::game {

Ref<TimeManager> TimeManager::Instance;

void TimeManager::Awake() {
  if (!Instance) Instance = this;
}

void TimeManager::SetTime(const RecordAsset<TimeSettings>& setting) {
  if (!setting) {
    Log::Error("{}: TimeManager.SetTime has no time settings", gameObject().path());
    return;
  }
  SetTime(*setting);
}

void TimeManager::SetTime(const TimeSettings& setting) {
  // Checked first: a half-applied setting would leave the chapter with the sky of one time of
  // day and the light of another.
  if (!MainLight) {
    Log::Error("{}: TimeManager.MainLight is not set", gameObject().path());
    return;
  }
  MainLight->transform().SetEulerAngles(setting.SunAngle);
  Material& sky = RenderSettings::skyboxMaterial();
  sky.SetFloat("_Exposure", setting.Exposure);
  sky.SetFloat("_AtmosphereThickness", setting.AtmosphereThicness);
  MainLight->color = setting.LightColor;
  MainLight->intensity = setting.Lightintensity;
}

}  // namespace sd::game
