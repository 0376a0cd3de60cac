#pragma once
// GameSettings: the settings panel every scene with a menu carries (main menu, pause panel):
// music and sound-effect volumes, text size, and on the desktop the frame-rate cap and full
// screen; and "Reset progress" behind a yes/no question. Each setting is stored under a key of
// its own the moment it changes and applied at once; on its first frame the component applies
// the stored ones again (volumes, the text size of every canvas in the scene). The desktop
// frontend reads the frame-rate and full-screen keys itself, at launch and every frame.
// Called by the panel's buttons and sliders; runs in Start and in their callbacks.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace sd {
class Canvas;
class Slider;
class Text;
}  // namespace sd

namespace sd::game {

namespace settings_keys {
inline constexpr std::string_view kMusicVolume = "SettingMusicVolume";      // percent, 0..100
inline constexpr std::string_view kEffectsVolume = "SettingEffectsVolume";  // percent, 0..100
inline constexpr std::string_view kTextSize = "SettingTextSize";            // 0, 1 or 2
inline constexpr std::string_view kFrameRate = "SettingFrameRate";          // 30 or 60
inline constexpr std::string_view kFullScreen = "SettingFullScreen";        // 0 or 1
// The desktop window's place and size, kept by the frontend.
inline constexpr std::string_view kWindowX = "WindowX";
inline constexpr std::string_view kWindowY = "WindowY";
inline constexpr std::string_view kWindowWidth = "WindowWidth";
inline constexpr std::string_view kWindowHeight = "WindowHeight";
}  // namespace settings_keys

class GameSettings final : public Component {
 public:
  static constexpr std::array<float, 3> kTextScales{0.8f, 1.0f, 1.25f};
  static constexpr std::array<const char*, 3> kTextSizeNames{"Small", "Normal", "Large"};

  Ref<SceneObject> Panel;
  Ref<Slider> MusicSlider;
  Ref<Slider> EffectsSlider;
  Ref<Text> TextSizeLabel;
  Ref<Text> FrameRateLabel;
  Ref<Text> FullScreenLabel;
  std::vector<Ref<SceneObject>> DesktopOnly;  // rows a phone has no use for
  Ref<SceneObject> ResetDialog;               // the yes/no question before a reset

  void Start();
  void Open();
  void Close();
  void SetMusicVolume(float volume);
  void SetEffectsVolume(float volume);
  void NextTextSize();
  void SetTextSize(int32_t step);
  void ToggleFrameRate();
  void ToggleFullScreen();
  // Asks first; only the dialog's yes (ResetProgress) removes anything.
  void AskResetProgress();
  void ResetProgress();
  void CancelReset();

  // The stored values, with their defaults when absent or out of range.
  static float MusicVolume();
  static float EffectsVolume();
  static int32_t TextSize();
  static int32_t FrameRate();
  static bool FullScreen();
  // Puts the stored volumes into the mixer's groups.
  static void ApplyVolumes();
  // Every stored key that is not an advert flag or a setting goes: the day's progress, cash,
  // purchases, what is worn and the shop's choices.
  static void RemoveProgress();
  // Keys a reset keeps.
  static bool KeptByReset(std::string_view key);

 private:
  void ApplyTextSize();
  void Refresh();
  std::vector<std::pair<Ref<Canvas>, Vec2>> canvases_;  // each canvas's own reference size
};

}  // namespace sd::game
