#pragma once
// The time of day: TimeSettings records (data assets under content/assets/data/time/, one per
// time of day) hold a sun direction, colour and intensity and two parameters of the procedural
// sky; the scene's TimeManager applies one when a chapter's event list calls SetTime. The
// change is immediate and lasts until the next SetTime or until the scene is loaded again (the
// sky it changes is the scene's own copy; the asset never changes).

#include "platform/core/core.h"
#include "platform/reflect/record_asset.h"

namespace sd {
class Light;
}

namespace sd::game {

struct TimeSettings {
  static constexpr bool kReflectRecord = true;
  Vec3 SunAngle{2, -30, 0};  // the main light's rotation, Euler degrees
  float Lightintensity = 0.5f;
  Color LightColor{1, 1, 1, 1};
  float AtmosphereThicness = 1.0f;
  float Exposure = 1.3f;
};

class TimeManager final : public Component {
 public:
  static Ref<TimeManager> Instance;

  Ref<Light> MainLight;

  void Awake();
  void SetTime(const RecordAsset<TimeSettings>& setting);
  // The same with a record made in code (tests, tools).
  void SetTime(const TimeSettings& setting);
};

}  // namespace sd::game
