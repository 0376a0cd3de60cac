// The player's settings (stored, applied at once and again at the next launch), the reset of
// progress behind its question, and the gameplay pause.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/flow/game_settings.h"
#include "game/flow/pause_panel.h"
#include "platform/audio/audio.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/game/flow/flow_world.h"

namespace sd::game::test {
namespace {

namespace k = settings_keys;

// The reference resolution of 1920 x 1080 is the base that the text size scales. The text ends
// with a newline at the top list level, so more objects can be appended to it.
constexpr const char* kSettingsScene = R"(objects:
  - name: Settings
    components:
      - type: GameSettings
        Panel: {ref: Canvas/Panel}
        MusicSlider: {ref: Canvas/Panel/Music}
        EffectsSlider: {ref: Canvas/Panel/Effects}
        TextSizeLabel: {ref: Canvas/Panel/TextSize}
        FrameRateLabel: {ref: Canvas/Panel/FrameRate}
        FullScreenLabel: {ref: Canvas/Panel/FullScreen}
        DesktopOnly: [{ref: Canvas/Panel/Desktop}]
        ResetDialog: {ref: Canvas/Panel/Reset}
  - name: Canvas
    components: [{type: RectTransform}, {type: Canvas, referenceResolution: [1920, 1080]}]
    children:
      - name: Panel
        active: false
        children:
          - {name: Music, components: [{type: Slider}]}
          - {name: Effects, components: [{type: Slider}]}
          - {name: TextSize, components: [{type: Text}]}
          - {name: FrameRate, components: [{type: Text}]}
          - {name: FullScreen, components: [{type: Text}]}
          - {name: Desktop}
          - {name: Reset, active: false}
)";

// Keeps its own folder and store, because those of the base fixture are private and a relaunch has
// to close and reopen them. The base's store stays open but is no longer the installed one.
class SettingsTest : public FlowTest {
 protected:
  SettingsTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sd-settings-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    Relaunch();
  }
  ~SettingsTest() override {
    // The world goes first, while the store is still installed; then the store is uninstalled and
    // closed before its folder is deleted. The volumes are static and would otherwise carry over
    // into other tests.
    world_.reset();
    Prefs::Install(nullptr);
    store_.reset();
    std::filesystem::remove_all(dir_);
    AudioListener::musicVolume = AudioListener::effectsVolume = 1;
  }
  // A new run of the app: the store read again from its file, the volumes at their start.
  void Relaunch() {
    world_.reset();
    Prefs::Install(nullptr);
    // Closed before the same folder is opened again, so what is read back comes from the file and
    // not from memory.
    store_.reset();
    store_ = Store::Open(dir_);
    Prefs::Install(store_.get());
    AudioListener::musicVolume = AudioListener::effectsVolume = 1;
  }
  void Open(const std::string& yaml = kSettingsScene) {
    world_.reset();
    world_ = std::make_unique<sd::test::TestWorld>(RegisterTestTypes);
    // Gives the pause panel's way out a real scene to load.
    world_->AddScene("MainMenu", "objects: [{name: Menu}]");
    ASSERT_TRUE(world_->LoadScene(yaml, "Scene")) << Errors();
    world().Step();
  }
  GameSettings& settings() { return world().Get<GameSettings>("Settings"); }
  Vec2 Reference() { return world().Get<Canvas>("Canvas").referenceResolution; }

  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
};

TEST_F(SettingsTest, EachSettingIsStoredAppliedAndBackAfterARelaunch) {
  Open();
  EXPECT_EQ(Label("Canvas/Panel/TextSize"), "Normal");  // the defaults
  EXPECT_EQ(Label("Canvas/Panel/FrameRate"), "60 fps");
  EXPECT_EQ(Label("Canvas/Panel/FullScreen"), "Off");
  EXPECT_FALSE(Active("Canvas/Panel/Desktop"));  // a phone has neither

  settings().Open();
  EXPECT_TRUE(Active("Canvas/Panel"));
  world().Get<Slider>("Canvas/Panel/Music").SetValue(0.3f);  // as a drag would
  world().Get<Slider>("Canvas/Panel/Effects").SetValue(0.7f);
  settings().NextTextSize();
  settings().ToggleFrameRate();
  settings().ToggleFullScreen();
  EXPECT_FLOAT_EQ(AudioListener::musicVolume, 0.3f);
  EXPECT_FLOAT_EQ(AudioListener::effectsVolume, 0.7f);
  // Large divides the reference by 1.25, so 1920 becomes 1536: a smaller reference makes
  // everything on the canvas larger.
  EXPECT_FLOAT_EQ(Reference().x, 1920 / 1.25f);
  EXPECT_EQ(Label("Canvas/Panel/TextSize"), "Large");
  // Volumes are stored as whole percents, so 0.3 becomes 30.
  EXPECT_EQ(Prefs::GetInt(k::kMusicVolume), 30);
  EXPECT_EQ(Prefs::GetInt(k::kEffectsVolume), 70);
  // The steps are 0 Small, 1 Normal and 2 Large; one press from the default of 1 gives 2.
  EXPECT_EQ(Prefs::GetInt(k::kTextSize), 2);
  EXPECT_EQ(Prefs::GetInt(k::kFrameRate), 30);
  EXPECT_EQ(Prefs::GetInt(k::kFullScreen), 1);

  Relaunch();
  Open();
  EXPECT_FLOAT_EQ(AudioListener::musicVolume, 0.3f);
  EXPECT_FLOAT_EQ(AudioListener::effectsVolume, 0.7f);
  // The slider has to show the stored volume too, not just the audio side.
  EXPECT_FLOAT_EQ(world().Get<Slider>("Canvas/Panel/Music").value(), 0.3f);
  EXPECT_FLOAT_EQ(Reference().y, 1080 / 1.25f);
  EXPECT_EQ(Label("Canvas/Panel/FrameRate"), "30 fps");
  EXPECT_EQ(Label("Canvas/Panel/FullScreen"), "On");
  settings().NextTextSize();  // Large wraps round to Small
  // Small divides by 0.8, so the reference grows to 2400 and the text shrinks.
  EXPECT_FLOAT_EQ(Reference().x, 1920 / 0.8f);
}

TEST_F(SettingsTest, StoredValuesOutOfRangeReadAsTheDefaults) {
  Prefs::SetInt(k::kMusicVolume, 150);
  Prefs::SetInt(k::kEffectsVolume, -20);
  Prefs::SetInt(k::kTextSize, 7);
  Prefs::SetInt(k::kFrameRate, 45);
  Prefs::SetInt(k::kFullScreen, 3);
  // Volumes are held to the nearest end, so 150 reads as 1 and -20 as 0. The other settings fall
  // back to their defaults: Normal text, 60 frames and full screen off.
  EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 1);
  EXPECT_FLOAT_EQ(GameSettings::EffectsVolume(), 0);
  EXPECT_EQ(GameSettings::TextSize(), 1);
  EXPECT_EQ(GameSettings::FrameRate(), 60);
  EXPECT_FALSE(GameSettings::FullScreen());
  Open();
  settings().SetTextSize(3);  // no such step: kept
  // The refused step leaves the store untouched, even though the 7 in it is itself out of range;
  // reading copes with that, and the refusal is logged.
  EXPECT_EQ(Prefs::GetInt(k::kTextSize), 7);
  EXPECT_TRUE(world().log().ContainsSubstring("Text size 3"));
}

// Nothing goes before the player says yes; then the progress goes and the advert flags and the
// settings stay.
TEST_F(SettingsTest, ResetProgressAsksFirstAndKeepsFlagsAndSettings) {
  const char* progress[] = {"Activity",   "UnlockActivity", "Cash",         "Purchased ShirtRed",
                            "Equip Hair", "Sword0",         "CurrentSword", "SelectedBus"};
  const char* kept[] = {"adspur", "AmazonAds", "banner", "SettingMusicVolume", "WindowWidth"};
  // The progress keys are stored as 0 on purpose: GetInt would give 0 for a missing key as well,
  // so the checks ask HasKey whether the key is really gone.
  for (const char* key : progress) Prefs::SetInt(key, 0);
  for (const char* key : kept) Prefs::SetInt(key, 1);
  Open();
  settings().Open();
  settings().AskResetProgress();
  EXPECT_TRUE(Active("Canvas/Panel/Reset"));
  for (const char* key : progress) EXPECT_TRUE(Prefs::HasKey(key)) << key;
  // Cancelling closes the question and must leave every progress key in place.
  settings().CancelReset();
  EXPECT_FALSE(Active("Canvas/Panel/Reset"));
  for (const char* key : progress) EXPECT_TRUE(Prefs::HasKey(key)) << key;

  settings().AskResetProgress();
  settings().ResetProgress();
  EXPECT_FALSE(Active("Canvas/Panel/Reset"));
  // Reading the store again from disk shows that the removal was written out and not just made in
  // memory.
  Relaunch();
  for (const char* key : progress) EXPECT_FALSE(Prefs::HasKey(key)) << key;
  for (const char* key : kept) EXPECT_EQ(Prefs::GetInt(key), 1) << key;
}

class PauseTest : public SettingsTest {
 protected:
  // Several steps here stop or slow the global clock, and a failed assertion could leave it that
  // way.
  ~PauseTest() override { sd::Time::SetTimeScale(1); }
  PausePanel& pause() { return world().Get<PausePanel>("Pause"); }
};

TEST_F(PauseTest, PauseStopsTimeAndResumeBringsBackThePreviousScale) {
  Open(std::string(kSettingsScene) + R"(  - name: Paused
    active: false
  - name: Pause
    components:
      - type: PausePanel
        Panel: {ref: Paused}
        Settings: {ref: Settings}
)");
  // Half speed tells a remembered scale apart from a plain reset to 1.
  sd::Time::SetTimeScale(0.5f);
  pause().Pause();
  pause().Pause();  // a second press must not remember the stopped clock
  EXPECT_FLOAT_EQ(sd::Time::timeScale(), 0);
  EXPECT_TRUE(Active("Paused"));
  pause().OpenSettings();
  EXPECT_TRUE(Active("Canvas/Panel"));
  // Resuming also closes the settings opened from the pause, so no panel is left over the running
  // game.
  pause().Resume();
  EXPECT_FLOAT_EQ(sd::Time::timeScale(), 0.5f);
  EXPECT_FALSE(Active("Paused"));
  EXPECT_FALSE(Active("Canvas/Panel"));

  pause().Pause();
  pause().MainMenu();
  // Leaving for the menu sets normal speed, not the remembered 0.5, so the next scene does not
  // start slowed or stopped.
  EXPECT_FLOAT_EQ(sd::Time::timeScale(), 1);
  // The scene change is complete after the next frame.
  world().Step();
  EXPECT_EQ(world().engine().activeScene().name(), "MainMenu");
}

}  // namespace
}  // namespace sd::game::test
