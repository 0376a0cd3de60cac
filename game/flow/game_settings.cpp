/*
 * Keeps the player's settings in the store and applies them to the mixer and the canvases. The
 * store is the single source: setters write a key, and the static getters read it back with range
 * checks for both applying and display. Start must record the canvases' own sizes before the first
 * ApplyTextSize, since later scaling works from those. Reset deletes from the same store by
 * exclusion, sparing the keys in the two tables.
 */
#include "game/flow/game_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game {

namespace k = settings_keys;

namespace {

// Asking HasKey keeps a stored 0 apart from an absent key: a muted volume stays muted instead of
// becoming 100.
int32_t Stored(std::string_view key, int32_t fallback) {
  return Prefs::HasKey(key) ? Prefs::GetInt(key) : fallback;
}

// A stored 150 reads as 1.0 and a stored -5 as 0.
float Percent(std::string_view key) {
  return float(std::clamp(Stored(key, 100), 0, 100)) / 100.f;
}

// Rounds to the nearest percent: 0.666 is stored as 67 and reads back as 0.67.
int32_t ToPercent(float volume) {
  return int32_t(std::lround(std::clamp(volume, 0.f, 1.f) * 100));
}

// The advert flags of the launch settings, the in-house adverts and the banners.
constexpr std::string_view kAdvertFlags[] = {
    "adspur",   "adspurchased", "AmazonAds", "AppIsOpen", "banner",    "Hbanner",
    "Hbannerr", "2ads",         "Show_Ads",  "refresh",   "disapleit", "IsFamily",
    "POP",      "PBFO",         "MGRU",      "update",    "IHBR",      "Launch"};

// A setting missing from this table would be erased along with the progress.
constexpr std::string_view kSettingKeys[] = {k::kMusicVolume, k::kEffectsVolume, k::kTextSize,
                                             k::kFrameRate,   k::kFullScreen,    k::kWindowX,
                                             k::kWindowY,     k::kWindowWidth,   k::kWindowHeight};

}  // namespace

float GameSettings::MusicVolume() {
  return Percent(k::kMusicVolume);
}
float GameSettings::EffectsVolume() {
  return Percent(k::kEffectsVolume);
}
// The result is a valid index into kTextScales and kTextSizeNames, which callers use without a
// check of their own.
int32_t GameSettings::TextSize() {
  const int32_t step = Stored(k::kTextSize, 1);
  return step >= 0 && step < int32_t(kTextScales.size()) ? step : 1;
}
int32_t GameSettings::FrameRate() {
  // Only an exact 30 gives 30; a stored 45 counts as 60.
  return Stored(k::kFrameRate, 60) == 30 ? 30 : 60;
}
bool GameSettings::FullScreen() {
  return Stored(k::kFullScreen, 0) == 1;
}

void GameSettings::ApplyVolumes() {
  AudioListener::musicVolume = MusicVolume();
  AudioListener::effectsVolume = EffectsVolume();
}

// Keys must match exactly, including case.
bool GameSettings::KeptByReset(std::string_view key) {
  return std::find(std::begin(kAdvertFlags), std::end(kAdvertFlags), key) !=
             std::end(kAdvertFlags) ||
         std::find(std::begin(kSettingKeys), std::end(kSettingKeys), key) != std::end(kSettingKeys);
}

void GameSettings::RemoveProgress() {
  Store* store = Prefs::Installed();
  if (!store) return;
  for (const auto& [key, value] : store->Entries())
    if (!KeptByReset(key)) store->DeleteKey(key);
}

void GameSettings::Start() {
  ApplyVolumes();
  // Canvases that appear after this point are not in the list and keep their own size.
  for (Canvas* c : Engine::Current().FindObjectsOfType<Canvas>(true))
    canvases_.emplace_back(c, c->referenceResolution);
  ApplyTextSize();
  const bool desktop = Input::platform() == RuntimePlatform::Desktop;
  for (const Ref<SceneObject>& row : DesktopOnly)
    if (row) row->SetActive(desktop);
  // The sliders drive the volumes; code adds these listeners, so the scene needs no wiring.
  const Ref<GameSettings> self(this);
  if (MusicSlider)
    MusicSlider->onValueChanged.AddListener([self](float v) {
      if (self) self->SetMusicVolume(v);
    });
  if (EffectsSlider)
    EffectsSlider->onValueChanged.AddListener([self](float v) {
      if (self) self->SetEffectsVolume(v);
    });
  // Comes last so that the controls show the stored values from the start.
  Refresh();
}

void GameSettings::Open() {
  if (Panel) Panel->SetActive(true);
  // A question left open earlier must not greet the player when the panel opens again.
  if (ResetDialog) ResetDialog->SetActive(false);
  Refresh();
}

void GameSettings::Close() {
  if (ResetDialog) ResetDialog->SetActive(false);
  if (Panel) Panel->SetActive(false);
}

void GameSettings::SetMusicVolume(float volume) {
  Prefs::SetInt(k::kMusicVolume, ToPercent(volume));
  ApplyVolumes();
}

void GameSettings::SetEffectsVolume(float volume) {
  Prefs::SetInt(k::kEffectsVolume, ToPercent(volume));
  ApplyVolumes();
}

void GameSettings::NextTextSize() {
  // Steps 0, 1, 2 and back to 0, so Large is followed by Small.
  SetTextSize((TextSize() + 1) % int32_t(kTextScales.size()));
}

void GameSettings::SetTextSize(int32_t step) {
  if (step < 0 || step >= int32_t(kTextScales.size())) {
    Log::Warning("Text size {} is not one of the three steps; kept {}", step, TextSize());
    return;
  }
  Prefs::SetInt(k::kTextSize, step);
  ApplyTextSize();
  Refresh();
}

void GameSettings::ToggleFrameRate() {
  Prefs::SetInt(k::kFrameRate, FrameRate() == 60 ? 30 : 60);
  Refresh();
}

void GameSettings::ToggleFullScreen() {
  Prefs::SetInt(k::kFullScreen, FullScreen() ? 0 : 1);
  Refresh();
}

void GameSettings::AskResetProgress() {
  if (ResetDialog) ResetDialog->SetActive(true);
}

void GameSettings::ResetProgress() {
  // Changes the store only; values that running components have already read stay as they are.
  RemoveProgress();
  Log::Info("Progress reset");
  if (ResetDialog) ResetDialog->SetActive(false);
}

void GameSettings::CancelReset() {
  if (ResetDialog) ResetDialog->SetActive(false);
}

void GameSettings::ApplyTextSize() {
  // A smaller reference size draws the same layout larger.
  const float scale = kTextScales[size_t(TextSize())];
  // Divides the recorded size, not the current one, so repeated changes do not add up: a width of
  // 1920 becomes 1536 at Large, 2400 at Small and 1920 again at Normal.
  for (auto& [canvas, reference] : canvases_)
    if (canvas) canvas->referenceResolution = reference / scale;
}

void GameSettings::Refresh() {
  // Set without notifying, since the listeners added in Start would otherwise write the shown
  // value back to the store.
  if (MusicSlider) MusicSlider->SetValueWithoutNotify(MusicVolume());
  if (EffectsSlider) EffectsSlider->SetValueWithoutNotify(EffectsVolume());
  if (TextSizeLabel) TextSizeLabel->text = kTextSizeNames[size_t(TextSize())];
  if (FrameRateLabel) FrameRateLabel->text = std::to_string(FrameRate()) + " fps";
  if (FullScreenLabel) FullScreenLabel->text = FullScreen() ? "On" : "Off";
}

}  // namespace sd::game
