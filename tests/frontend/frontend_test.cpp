// The desktop frontend on real frames: what it draws (the world, the sky, shadows, the UI, the
// screenshot file), what the window's events do (script gestures, keys, pause and focus), the
// overlays that hold the game back, and the game itself run as the program runs it.

#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/runner.h"
#include "app/types.h"
#include "platform/reflect/reflect.h"
#include "tests/frontend/frontend_world.h"

namespace sd::test {
namespace {

// A 2 x 2 picture: blue on top, yellow below.
void WriteTwoTonePicture(const std::filesystem::path& file) {
  const unsigned char pixels[16] = {0,   0,   255, 255, 0,   0,   255, 255,
                                    255, 255, 0,   255, 255, 255, 0,   255};
  ASSERT_TRUE(stbi_write_png(file.c_str(), 2, 2, 4, pixels, 8));
}

int Brightness(Pixel p) {
  return p.r + p.g + p.b;
}

// ---- drawing ----

// The fixture of the frontend: a red box above the view's centre, a label at the upper left,
// a half-filled green panel at the upper right and a picture at the lower right. Canvas units
// are 2/3 of a pixel here (1920 x 1080 canvas on a 1280 x 720 window).
TEST(FrontendDrawing, WorldUiAndScreenshotShowTheFixture) {
  FrontendWorld w;
  w.options.screenshot = w.dir / "shot.png";
  WriteTwoTonePicture(w.dir / "assets" / "two.png");
  w.MakeCameraAndSun();
  w.MakeBox("Box", {0, 2, 0}, {1.5f, 1.5f, 1.5f}, {1, 0, 0, 1});
  SceneObject& canvas = w.MakeCanvas("Canvas");
  SceneObject& label = w.MakeWidget("Label", canvas, {-600, 300}, {500, 120});
  auto& text = label.AddComponent<Text>();
  text.fontSize = 60;
  text.alignment = TextAnchor::MiddleCenter;
  SceneObject& panel = w.MakeWidget("Panel", canvas, {600, 300}, {300, 300});
  auto& fill = panel.AddComponent<Image>();
  fill.color = {0, 1, 0, 1};
  fill.SetFillAmount(0.5f);
  SceneObject& picture = w.MakeWidget("Picture", canvas, {600, -300}, {300, 300});
  picture.AddComponent<Image>().sprite.path = "two.png";
  SD_REQUIRE_DISPLAY(w);

  // The label's rect in screen pixels (top-left origin) is 333 x 80 around (240, 160): its
  // text changes pixels there and nowhere else.
  ASSERT_TRUE(w.Frames(3));
  const std::vector<uint8_t> empty = w.desktop->lastFrame();
  text.SetText("Hello");
  ASSERT_TRUE(w.Frames(2));
  const std::vector<uint8_t>& hello = w.desktop->lastFrame();
  int inside = 0, outside = 0;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      const size_t i = (size_t(y) * 1280 + size_t(x)) * 4;
      const bool differs = !std::equal(&empty[i], &empty[i + 3], &hello[i]);
      const bool inRect = x >= 73 && x < 407 && y >= 120 && y < 200;
      (inRect ? inside : outside) += differs;
    }
  EXPECT_GT(inside, 400);
  EXPECT_EQ(outside, 0);

  EXPECT_TRUE(w.At(640, 235).Red()) << "the box, above the centre";
  EXPECT_FALSE(w.At(640, 485).Red()) << "nothing red below the centre";
  EXPECT_FALSE(w.At(100, 600).Red());
  const Pixel green = w.At(1000, 160), unfilled = w.At(1080, 160);
  EXPECT_GT(green.g, 200);
  EXPECT_LT(green.r + green.b, 60);
  EXPECT_LT(unfilled.g, 200) << "the right half of a half-filled image stays empty";
  const Pixel top = w.At(1040, 510), bottom = w.At(1040, 610);
  EXPECT_GT(top.b, 200);
  EXPECT_LT(top.r, 60) << "the picture's top row is drawn at the top";
  EXPECT_GT(bottom.r, 200);
  EXPECT_LT(bottom.b, 60);

  const auto frame = w.desktop->lastFrame();
  w.backend->Close();
  int width = 0, height = 0, channels = 0;
  unsigned char* png = stbi_load(w.options.screenshot.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(png, nullptr) << "no screenshot written";
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 720);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), png)) << "the screenshot is the last frame";
  stbi_image_free(png);
}

TEST(FrontendDrawing, SkyFollowsTheSunAndTheSkyMaterial) {
  FrontendWorld w;
  SceneObject& cam = w.MakeCameraAndSun();
  SD_REQUIRE_DISPLAY(w);
  Transform& sun = w.engine->Find("Sun")->transform();
  Material& sky = RenderSettings::skyboxMaterial();
  const float exposure = sky.GetFloat("_Exposure");
  (void)cam;
  auto skyAt = [&](Vec3 sunEuler) {
    sun.SetLocalEulerAngles(sunEuler);
    EXPECT_TRUE(w.Frames(1));
    return w.At(640, 300);  // just above the horizon, looking level
  };
  const Pixel noon = skyAt({70, 0, 0});
  const Pixel evening = skyAt({6, 180, 0});  // low, facing the camera
  const Pixel night = skyAt({-40, 0, 0});
  EXPECT_GT(Brightness(noon), Brightness(night) + 150);
  EXPECT_GT(Brightness(evening), Brightness(night));
  EXPECT_GT(evening.r - evening.b, noon.r - noon.b) << "a low sun reddens the horizon";

  sky.SetFloat("_Exposure", exposure * 2);
  const Pixel brighter = skyAt({70, 0, 0});
  sky.SetFloat("_AtmosphereThickness", 0.2f);
  const Pixel thin = skyAt({70, 0, 0});
  sky.SetFloat("_Exposure", exposure);
  sky.SetFloat("_AtmosphereThickness", 1);
  EXPECT_GT(Brightness(brighter), Brightness(noon) + 60);
  EXPECT_FALSE(thin == brighter) << "the atmosphere's thickness changes the sky";
}

TEST(FrontendDrawing, SunCastsShadowsOnReceivers) {
  FrontendWorld w;
  w.MakeCameraAndSun({90, 0, 0});  // straight down
  w.MakeBox("Ground", {0, 0, 0}, {1, 1, 1}, {0.8f, 0.8f, 0.8f, 1}, PrimitiveType::Plane);
  SceneObject& box = w.MakeBox("Box", {0, 1, 2}, {1, 1, 1}, {0.2f, 0.2f, 1, 1});
  SD_REQUIRE_DISPLAY(w);
  ASSERT_TRUE(w.Frames(2));
  // The ground under the box (it lies between 443 and 456 on screen) and beside it.
  const Pixel under = w.At(640, 450), beside = w.At(300, 450);
  EXPECT_LT(Brightness(under) + 100, Brightness(beside));
  box.GetComponent<MeshRenderer>().shadowCastingMode = ShadowCastingMode::Off;
  ASSERT_TRUE(w.Frames(1));
  EXPECT_NEAR(Brightness(w.At(640, 450)), Brightness(beside), 12) << "a caster switched off";
}

// ---- input through window events ----

struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  void Note(std::string s) {
    if (log) log->push_back(std::move(s));
  }
  void Update() {
    for (const Touch& t : InputSystem::Current()->touches())
      if (t.phase == TouchPhase::Began) Note("touch " + std::to_string(t.fingerId) + " began");
    if (Input::GetMouseButtonDown(0)) Note("mouse down");
  }
  void OnApplicationPause(bool paused) { Note(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) { Note(focused ? "focus" : "blur"); }
};

struct InputFixture {
  FrontendWorld w;
  std::vector<std::string> log;
  int playClicks = 0, otherClicks = 0;
  InputFixture() {
    w.MakeCameraAndSun();
    SceneObject& canvas = w.MakeCanvas("Canvas");
    SceneObject& play = w.MakeWidget("Play", canvas, {-400, 0}, {300, 150});
    play.AddComponent<Image>();
    play.AddComponent<Button>().onClick.AddListener([this] { ++playClicks; });
    SceneObject& other = w.MakeWidget("Other", canvas, {400, 0}, {300, 150});
    other.AddComponent<Image>();
    other.AddComponent<Button>().onClick.AddListener([this] { ++otherClicks; });
    w.engine->CreateObject("Recorder").AddComponent<Recorder>().log = &log;
  }
  void Inject(const std::string& yaml) {
    app::Script script;
    std::vector<std::string> problems;
    ASSERT_TRUE(app::ReadScriptText(yaml, "test.yaml", script, problems)) << problems.front();
    w.desktop->InjectSteps(script.steps);
  }
  int Count(const std::string& entry) const {
    return int(std::count(log.begin(), log.end(), entry));
  }
};

TEST(FrontendInput, ScriptGesturesArriveAsWindowEvents) {
  InputFixture f;
  SD_REQUIRE_DISPLAY(f.w);
  // "Other" is centred at 640 + 400 x 2/3 pixels.
  f.Inject(R"(
- at: 0.1
  click: "Canvas/Play"
- at: 0.4
  tap: [907, 360]
- at: 0.6
  key: {W: down, LeftShift: press}
)");
  ASSERT_TRUE(f.w.RunFor(1.2));
  EXPECT_FALSE(f.w.desktop->injecting());
  EXPECT_EQ(f.playClicks, 1);
  EXPECT_EQ(f.otherClicks, 1);
  EXPECT_EQ(f.Count("touch 0 began"), 2) << "the left button is finger 0";
  EXPECT_EQ(f.Count("mouse down"), 2) << "and the mouse";
  EXPECT_EQ(Input::GetAxis("Vertical"), 1.f) << "W drives Vertical";
  EXPECT_FALSE(Input::GetButton("Run")) << "a pressed key is released the next frame";
}

TEST(FrontendInput, WindowStateBecomesPauseAndFocus) {
  InputFixture f;
  SD_REQUIRE_DISPLAY(f.w);
  ASSERT_TRUE(f.w.Frames(1));
  f.log.clear();  // the new window took the focus
  for (int event :
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED,
        SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = Uint8(event);
    SDL_PushEvent(&e);
  }
  ASSERT_TRUE(f.w.Frames(2));
  EXPECT_EQ(f.log, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
  EXPECT_FALSE(f.w.services->GetApplication().IsPaused());
  EXPECT_TRUE(f.w.services->GetApplication().IsFocused());
}

// Escape is the game's own key now (its pause panel answers it): the frontend holds nothing.
TEST(FrontendInput, EscapeReachesTheGame) {
  InputFixture f;
  SD_REQUIRE_DISPLAY(f.w);
  ASSERT_TRUE(f.w.Frames(2));
  const double time = f.w.engine->unscaledTime();
  f.Inject("- frame: 0\n  key: {Escape: down}\n");
  ASSERT_TRUE(f.w.Frames(3));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_GT(f.w.engine->unscaledTime(), time);
  f.Inject("- frame: 0\n  key: {Escape: up}\n");
  ASSERT_TRUE(f.w.Frames(3));
}

TEST(FrontendInput, OpenDialogTakesThePressesAndCoversTheGame) {
  InputFixture f;
  SD_REQUIRE_DISPLAY(f.w);
  ASSERT_TRUE(f.w.Frames(2));
  const Pixel before = f.w.At(640, 360);
  f.w.services->GetDialogs().ShowYesNo("Quit?", "Leave the day?");
  ASSERT_TRUE(f.w.Frames(2));
  EXPECT_FALSE(f.w.At(640, 360) == before) << "the dialog is drawn over the game";
  f.Inject("- frame: 0\n  click: \"Canvas/Play\"\n");
  ASSERT_TRUE(f.w.Frames(4));
  EXPECT_EQ(f.playClicks, 0);
  ASSERT_TRUE(f.w.services->GetDialogs().Answer(DialogResult::Yes));
  ASSERT_TRUE(f.w.Frames(2));
  f.Inject("- frame: 0\n  click: \"Canvas/Play\"\n");
  ASSERT_TRUE(f.w.Frames(4));
  EXPECT_EQ(f.playClicks, 1) << "the game takes presses again once the dialog is answered";
}

// ---- display settings ----

void PressKey(SDL_Scancode key, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
}

// F11 and Alt+Enter toggle full screen and store it, the stored frame-rate cap and window size
// apply at the next launch, and the command line wins for its run without storing anything.
TEST(FrontendDisplay, SettingsAndWindowAreRememberedAcrossRunsUnlessTheCommandLineSays) {
  FrontendWorld w;
  w.options.fps = 60;
  Prefs::SetInt(desktop::kWindowWidthKey, 800);
  Prefs::SetInt(desktop::kWindowHeightKey, 600);
  Prefs::SetInt(desktop::kFrameRateKey, 30);
  SD_REQUIRE_DISPLAY(w);
  EXPECT_EQ(w.desktop->width(), 800);
  EXPECT_EQ(w.desktop->frameRateCap(), 30);
  EXPECT_FALSE(w.desktop->fullScreen());
  PressKey(SDL_SCANCODE_F11);
  ASSERT_TRUE(w.Frames(2));
  EXPECT_TRUE(w.desktop->fullScreen());
  EXPECT_EQ(Prefs::GetInt(desktop::kFullScreenKey), 1);
  PressKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  ASSERT_TRUE(w.Frames(2));
  EXPECT_FALSE(w.desktop->fullScreen());
  EXPECT_EQ(Prefs::GetInt(desktop::kFullScreenKey), 0);
  Prefs::SetInt(desktop::kFrameRateKey, 60);  // as the settings panel writes it
  ASSERT_TRUE(w.Frames(1));
  EXPECT_EQ(w.desktop->frameRateCap(), 60);

  w.backend->Close();
  w.backend.reset();
  Prefs::SetInt(desktop::kFullScreenKey, 1);
  Prefs::SetInt(desktop::kFrameRateKey, 30);
  w.options.windowModeGiven = true;  // --windowed --fps 60 --screen 1280x720
  w.options.fullscreen = false;
  w.options.fpsGiven = true;
  w.options.screenGiven = true;
  ASSERT_TRUE(w.Open());
  ASSERT_TRUE(w.Frames(1));
  EXPECT_FALSE(w.desktop->fullScreen());
  EXPECT_EQ(w.desktop->frameRateCap(), 60);
  EXPECT_EQ(w.desktop->width(), 1280);
  PressKey(SDL_SCANCODE_F11);
  ASSERT_TRUE(w.Frames(2));
  EXPECT_TRUE(w.desktop->fullScreen());  // for this run only
  EXPECT_EQ(Prefs::GetInt(desktop::kFullScreenKey), 1);
  EXPECT_EQ(Prefs::GetInt(desktop::kFrameRateKey), 30);
}

// ---- the game in a desktop run ----

// The shipped content started in GamePlay through the runner with the desktop backend, as
// `schoolday --scene GamePlay` starts it on a display.
struct GameRun {
  std::filesystem::path dir;
  reflect::Registry registry;
  app::Options options;
  std::unique_ptr<reflect::Content> content;
  std::unique_ptr<app::Runner> runner;  // keeps the backend alive for the checks after a run
  desktop::DesktopBackend* desktop = nullptr;
  std::string output;
  std::FILE* out = nullptr;
  char* buffer = nullptr;
  size_t size = 0;

  GameRun() {
    dir = std::filesystem::temp_directory_path() /
          ("sd-game-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    app::RegisterPlatformTypes(registry);
    app::RegisterGameTypes(registry);
    content = std::make_unique<reflect::Content>(registry, SD_SOURCE_CONTENT_DIR);
    options.scene = "GamePlay";
    options.dataDir = dir;
    options.contentDir = SD_SOURCE_CONTENT_DIR;
    options.screenWidth = 1280;
    options.screenHeight = 720;
    options.fps = 0;
  }
  ~GameRun() {
    runner.reset();
    // The runner's log sink writes here until the runner is gone (objects log as they go).
    if (out) std::fclose(out);
    std::free(buffer);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Runs `script` (the runner's steps) with `hand` played as window events, to its end; the
  // exit status, or -1 when no window can be opened.
  int Run(const std::string& script, const std::string& hand = "") {
    if (!Xvfb::Get().running()) return -1;
    auto backend = app::MakeDesktopBackend();
    if (!backend) return -1;
    desktop = static_cast<desktop::DesktopBackend*>(backend.get());
    if (!hand.empty()) desktop->InjectSteps(Read(hand).steps);
    runner = std::make_unique<app::Runner>(
        options, registry, app::ContentSources{content.get(), content.get(), content->sceneNames()},
        Read(script));
    runner->SetBackend(std::move(backend));
    out = open_memstream(&buffer, &size);
    runner->SetOutput(out);
    alarm(120);  // a run that never ends fails here rather than at the test's time limit
    const int status = runner->Run();
    alarm(0);
    std::fflush(out);
    output.assign(buffer, size);
    return status;
  }

  static app::Script Read(const std::string& yaml) {
    app::Script script;
    std::vector<std::string> problems;
    EXPECT_TRUE(app::ReadScriptText(yaml, "test.yaml", script, problems))
        << (problems.empty() ? "" : problems.front());
    return script;
  }
  bool Drawn(const std::string& text) const {
    const auto texts = desktop->drawnTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

#define SD_REQUIRE_RUN(status)                                          \
  do {                                                                  \
    if ((status) == -1) GTEST_SKIP() << "no window can be opened here"; \
  } while (0)

// The completion panel's Next switches the scene's chapter in the frame of the click; the next
// frame must draw the new chapter, not the objects the switch freed.
TEST(FrontendGame, NextOnTheCompletionPanelDrawsTheNextChapter) {
  GameRun run;
  run.options.seconds = 6.0;
  // Each chapter's opening cutscene is skipped first: it hides the HUD. The steps leave a
  // scene load most of a second, so a slow machine (or the sanitizers) still makes them.
  const int status = run.Run("", R"(
- {at: 0.5, click: "Cutscenes/Canvas/Skip"}
- {at: 0.8, click: "HUD/Skip"}
- {at: 1.6, click: "Panels/Complete/Next"}
- {at: 2.6, click: "Cutscenes/Canvas/Skip"}
- {at: 2.9, click: "HUD/Skip"}
- {at: 3.7, click: "Panels/Complete/Next"}
- {at: 4.8, click: "Cutscenes/Canvas/Skip"}
)");
  SD_REQUIRE_RUN(status);
  EXPECT_EQ(status, 0) << run.output;
  const size_t first = run.output.find("WakeUp Activity Completed");
  const size_t second = run.output.find("BrushTeeth Activity Start");
  const size_t third = run.output.find("Breakfast Activity Start");
  ASSERT_NE(first, std::string::npos) << run.output;
  ASSERT_NE(second, std::string::npos) << run.output;
  ASSERT_NE(third, std::string::npos) << run.output;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_TRUE(run.Drawn("7:15 AM")) << "the third chapter's clock is on screen";
  EXPECT_FALSE(run.Drawn("6:45 AM"));
  EXPECT_FALSE(run.desktop->injecting()) << "every click was made";
}

// Script keys are the player's keys: the desktop's own keys act on them, and a run given a
// length ends on time even under the pause menu.
TEST(FrontendGame, ScriptKeysActAsThePlayersKeysAndPausedRunsEnd) {
  struct Case {
    const char* name;
    const char* script;
    std::optional<long> frames;
    std::optional<double> seconds;
    bool screenshot;
    bool paused, inspector;  // paused: the game's pause panel stopped game time
  };
  const Case cases[] = {
      {"Escape, then --seconds", "- {at: 0.2, key: {Escape: press}}", {}, 1.5, false, true, false},
      {"Escape, then --frames", "- {frame: 5, key: {Escape: press}}", 40, {}, false, true, false},
      {"Escape, then --screenshot",
       "- {frame: 5, key: {Escape: press}}",
       {},
       {},
       true,
       true,
       false},
      {"F1", "- {frame: 5, key: {F1: press}}", 20, {}, false, false, true},
      {"Escape twice",
       "- {frame: 5, key: {Escape: press}}\n- {frame: 15, key: {Escape: press}}",
       30,
       {},
       false,
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sd::Time::SetTimeScale(1);
    GameRun run;
    run.options.frames = c.frames;
    run.options.seconds = c.seconds;
    if (c.screenshot) run.options.screenshot = run.dir / "shot.png";
    const int status = run.Run(c.script);
    SD_REQUIRE_RUN(status);
    EXPECT_EQ(status, 0) << run.output;
    EXPECT_EQ(sd::Time::timeScale() == 0, c.paused);
    EXPECT_EQ(run.desktop->inspectorOpen(), c.inspector);
    if (c.screenshot) {
      EXPECT_TRUE(std::filesystem::exists(run.options.screenshot));
    }
  }
}

TEST(FrontendGame, KeyTheKeyboardCannotMakeFailsTheStep) {
  GameRun run;
  run.options.frames = 10;
  const int status = run.Run("- {frame: 2, key: {Hyper: press}}");
  SD_REQUIRE_RUN(status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(run.output.find("script line 1: unknown key 'Hyper'"), std::string::npos) << run.output;
}

// The menus and the settings with the mouse, as a player on the desktop uses them: the settings
// panel opens, the music slider takes the press where it lands, the text size changes, the
// panel closes, and Play brings up the loading panel.
TEST(FrontendGame, MenusAndSettingsWorkWithTheMouse) {
  GameRun run;
  run.options.scene = "MainMenu";
  run.options.seconds = 2.5;
  const int status = run.Run("", R"(
- {at: 0.3, click: "Menu/Settings"}
- {at: 0.6, click: "Settings/Panel/Music/Slider"}
- {at: 0.9, click: "Settings/Panel/Text Size/Change"}
- {at: 1.2, click: "Settings/Panel/Close"}
- {at: 1.5, click: "Menu/Play"}
)");
  SD_REQUIRE_RUN(status);
  EXPECT_EQ(status, 0) << run.output;
  EXPECT_FALSE(run.desktop->injecting()) << "every click was made";
  EXPECT_NEAR(Prefs::GetInt("SettingMusicVolume"), 50, 2) << "the middle of the slider";
  EXPECT_EQ(Prefs::GetInt("SettingTextSize"), 2);
  EXPECT_TRUE(run.Drawn("Loading...")) << "Play shows the loading panel";
  EXPECT_FALSE(run.Drawn("Reset progress")) << "the settings panel is closed";
}

}  // namespace
}  // namespace sd::test
