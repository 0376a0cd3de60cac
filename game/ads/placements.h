#pragma once
// Components placed on panels and screens that hide or show banners while their object is
// enabled, the rating prompt with the no-connection notice (PopupView), the re-engagement
// notification (TestNotifications, on the persistent "Notification" object that Adds creates)
// and the developer test panels of the "Test" scene. All run in their object's enable, disable
// and per-frame callbacks; the platform's focus notices arrive at the start of a frame.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/services/services.h"

namespace sd {
class Text;
}

namespace sd::game {

class HideBanner final : public Component {
 public:
  void OnEnable() { RemoveBanner(); }
  void OnDisable() { ShowBanner(); }
  static void RemoveBanner();
  static void ShowBanner();
};

class HideBanner1 final : public Component {
 public:
  void OnEnable();
  void Update();
};

class Hbanner final : public Component {
 public:
  void Awake();
};

class NativeAdsController final : public Component {
 public:
  void OnEnable();
  void OnDisable();
  void NextScene();
};

class disable_em final : public Component {
 public:
  void OnEnable();

 private:
  bool enabledOnce_ = false;
};

class PopupView final : public Component {
 public:
  // Whether the no-connection notice is still to come in this process.
  static bool internet;

  void OnEnable();
  void OnDisable();
  void Update();

 private:
  void Prompt();
  bool enabledOnce_ = false;
  ServiceEvent<const OpenDialog&, DialogResult>::ListenerId listener_ = 0;
};

class TestNotifications final : public Component {
 public:
  Ref<Text> openText;
  std::vector<std::string> messeges;
  std::string messege;
  int32_t index = 0;

  void OnEnable();
  void OnApplicationFocus(bool focused);

  // What a notification that opened the app carries.
  static constexpr const char* kOpenedData =
      "The app was opened from the notification sent while it was minimised.";

 private:
  bool enabledOnce_ = false;
};

// Developer panels: ordinary buttons in the "Test" scene call these.
class ShowGameAds final : public Component {
 public:
  void Show_Ads();
  void Show_Rewarded_Ads();
  void Show_Amazon_Ads();
  void Load_FB_Native_Scene();
};

class ShowIndieAds final : public Component {
 public:
  void Show_Admob() {}
  void Show_Banners();
  void Show_AdC_Amazon();
  void Load_FB_Native_Scene();
};

class admobdemo final : public Component {
 public:
  Ref<SceneObject> ShowGameAds;
  Ref<SceneObject> ShowIndieAds;

  // Only in the "Test" scene.
  void Show_Game_Ads();
  void Show_Indie_Ads();
};

}  // namespace sd::game
