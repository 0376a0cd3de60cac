/*
 * Runs the game in an SDL2 window, with Impl holding the state and DesktopBackend forwarding to
 * it. Open builds the window, GL context, Dear ImGui, renderer and engine systems in that order,
 * and Shutdown takes them down again. BeginFrame applies the stored settings, waits for the frame
 * cap, turns due scripted gestures into SDL events, then drains the queue, so scripted and real
 * input take the same path through Event. EndFrame draws the scene, then the canvases, then the
 * overlays, and records whether an overlay covers the game, which decides if the next events reach
 * it. Nothing runs in a frame until Open has succeeded.
 */
#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>
#include <type_traits>

#include "app/desktop/desktop.h"
#include "app/desktop/inspector.h"
#include "app/desktop/keys.h"
#include "app/desktop/overlays.h"
#include "app/desktop/renderer.h"
#include "app/desktop/sound.h"
#include "app/desktop/textures.h"
#include "app/desktop/ui_painter.h"
#include "app/desktop_module.h"
#include "app/options.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"
#include "platform/services/services.h"
#include "platform/store/store.h"
#ifdef SD_DESKTOP_HAS_INPUT
#include "platform/input/input.h"
#endif
#ifdef SD_DESKTOP_HAS_UI
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#endif
#ifdef SD_DESKTOP_HAS_RENDER
#include "platform/render/render.h"
#endif
#ifdef SD_DESKTOP_HAS_AUDIO
#include "platform/audio/audio.h"
#endif
#ifdef SD_DESKTOP_HAS_ANIMATION
#include "platform/animation/animation.h"
#endif

namespace sd::desktop {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kMaxFrameTime = 0.25;  // a stalled frame does not become a leap in game time
// With --screenshot and no end given, the run ends after this long (as an unbounded headless
// run would).
constexpr double kScreenshotSeconds = 5.0;

double Now() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

// Systems the frontend needs in the frame; the runner may have added them already, otherwise
// the frontend adds (and later removes) its own.
template <class T>
T* EnsureSystem(Engine& engine, std::vector<std::unique_ptr<System>>& owned) {
  if (T* existing = engine.FindSystem<T>()) return existing;
  auto made = std::make_unique<T>();
  T* raw = made.get();
  // The engine is handed a raw pointer while `owned` keeps the object, so Shutdown must call
  // RemoveSystem before it clears the list. A system found by FindSystem never enters the list and
  // is left in place.
  engine.AddSystem(raw);
  owned.push_back(std::move(made));
  return raw;
}

}  // namespace

// A scripted device event (tap, click, drag, key) turned into window events at its time.
struct PendingGesture {
  enum class Kind { Press, Drag, Key } kind;
  double start = 0;  // unscaled seconds
  Vec2 from{0, 0}, to{0, 0};
  // Length of a drag; zero makes the pointer jump to the end in the frame after the press.
  double seconds = 0;
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  int keyAction = 0;  // 0 down, 1 up, 2 press
  // Progress of the gesture: 0 not begun, 1 pressed, 2 a drag that has reached its end and still
  // needs its release, -1 finished and due for removal by PumpGestures.
  int stage = 0;
  std::string clickPath;  // a click resolves its position when it is due
};

// All state of the frontend. The destructor calls Shutdown, so an Open that returned false halfway
// is still cleaned up, although Close does nothing in that case.
struct DesktopBackend::Impl {
  Engine* engine = nullptr;
  Services* services = nullptr;
  const reflect::Registry* registry = nullptr;
  const app::Options* options = nullptr;

  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool imgui = false;
  // Set as the last act of a successful Open and cleared by Shutdown; BeginFrame, EndFrame, Close
  // and PlayStep test it before they touch anything else.
  bool opened = false;
  int width = 0, height = 0;     // drawable pixels
  int windowW = 0, windowH = 0;  // window points (mouse coordinates)
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<SceneRenderer> renderer;
  FontSet fonts;
  std::unique_ptr<UiPainter> painter;
  std::vector<UiShape> ui;  // the canvases of the last frame, as values (kept after Close)
  Inspector inspector;
  SoundOutput sound;
  // Only the systems that EnsureSystem had to create itself.
  std::vector<std::unique_ptr<System>> ownedSystems;
#ifdef SD_DESKTOP_HAS_INPUT
  InputSystem* input = nullptr;
#endif

  // The clock at the latest BeginFrame. Both the frame cap and the frame time are measured from
  // it.
  double last = 0;
  double started = 0;
  long frames = 0;
  // Zero or less means no cap, and Open then asks for a swap interval of 0. Later changes move the
  // cap only, since the swap interval is set once in Open.
  int fps = 60;
  bool quit = false;
  bool fullscreen = false;
  bool inspectorOpen = false;
  // Written by EndFrame and read by GameTakesPointer, so input follows what the last drawn frame
  // showed.
  bool covered = false;  // an advert or dialog covers the game
  bool minimised = false;
  bool capture = false;
  std::vector<uint8_t> frame;  // last captured frame, top row first
  std::vector<uint8_t> scratch;

  // Fingers: SDL's ids to small ids; the left mouse button holds finger 0.
  std::map<SDL_FingerID, int> fingers;
  bool mouseFinger = false;
  // Left, right and middle. True only while the game holds a press it was given, which decides
  // whether the matching release is passed on.
  bool gameMouseDown[3] = {false, false, false};

  std::vector<PendingGesture> gestures;

  ~Impl() {
    Shutdown();
  }

  Vec2 ToScreen(float x, float y) const {
    // Window points to drawable pixels, origin at the bottom-left.
    const float sx = windowW ? float(width) / float(windowW) : 1.f;
    // The two sizes differ on high-density displays. With an 800x600 window and a 1600x1200
    // drawable, the point (100, 50) becomes (200, 1100). The test for zero covers the time before
    // the first UpdateSize.
    const float sy = windowH ? float(height) / float(windowH) : 1.f;
    return {x * sx, float(height) - y * sy};
  }

  int FreeFinger() const {
    // Finds the lowest id not in use, so ids are reused: with the mouse button held, two touches
    // get 1 and 2, and once the first lifts the next touch gets 1 again.
    for (int id = 0;; ++id) {
      if (id == 0 && mouseFinger) continue;
      bool used = false;
      for (auto& [sdl, small] : fingers) used = used || small == id;
      if (!used) return id;
    }
  }

  // Called at the end of Open, on size events and in each EndFrame. The window size is refreshed
  // even when the pixel size is unchanged, because ToScreen needs both. An empty drawable is
  // ignored and the previous size stays, so the rest of the program is not told of a zero size.
  void UpdateSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    SDL_GetWindowSize(window, &windowW, &windowH);
    if (w <= 0 || h <= 0 || (w == width && h == height)) return;
    width = w;
    height = h;
#ifdef SD_DESKTOP_HAS_INPUT
    Screen::Set(w, h, options->dpi);
#endif
#ifdef SD_DESKTOP_HAS_RENDER
    Camera::SetScreenSize(w, h);
#endif
    services->GetDevice().SetScreen(w, h, options->dpi);
#ifdef SD_DESKTOP_HAS_UI
    // Comes last, so the refresh runs after the screen, camera and device have been given the new
    // size.
    if (EventSystem* ui = EventSystem::current()) ui->Refresh();
#endif
  }

  bool Open(app::BackendContext& context) {
    // These point into the caller's context, so what they refer to has to outlive the frontend's
    // use of it; Shutdown still needs the engine to remove the owned systems.
    engine = &context.engine;
    services = &context.services;
    registry = &context.registry;
    options = &context.options;
    // The command line wins for its run; otherwise the player's stored settings apply.
    fps = options->fpsGiven ? options->fps : StoredFrameRate();
    fullscreen = options->windowModeGiven ? options->fullscreen : StoredFullScreen();
    // Keeps a capture that SetCaptureFrames switched on before Open.
    capture = capture || !options->screenshot.empty();

    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the frontend makes finger 0 itself
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // and touches stay touches
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    int w = std::max(options->screenWidth, 1), h = std::max(options->screenHeight, 1);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // May replace the requested size and the centred place; it leaves them as they are when
    // nothing usable is stored. The fit to the display comes afterwards, so a remembered size is
    // limited too.
    RememberedWindow(w, h, x, y);
    SDL_Rect usable;
    if (!fullscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        usable.h > 0 && (w > usable.w || h > usable.h)) {
      // Too large for this display: the same shape, as large as fits.
      const double k = std::min(double(usable.w) / w, double(usable.h) / h);
      // For example, 2000x1000 on a usable area of 1600x900 gives k = min(0.8, 0.9) = 0.8 and a
      // window of 1600x800.
      w = std::max(1, int(w * k));
      h = std::max(1, int(h * k));
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("School Day", x, y, w, h, flags);
    if (!window) {
      Log::Error("desktop: cannot open a window: {}", SDL_GetError());
      return false;
    }
    gl = SDL_GL_CreateContext(window);
    if (!gl) {
      Log::Error("desktop: no OpenGL 3.3 context: {}", SDL_GetError());
      return false;
    }
    SDL_GL_MakeCurrent(window, gl);
    // epoxy reports the version as major times ten plus minor, so 3.3 is 33. It asks the current
    // context, hence the MakeCurrent before it.
    if (epoxy_gl_version() < 33) {
      Log::Error("desktop: OpenGL {}.{} is too old (3.3 needed)", epoxy_gl_version() / 10,
                 epoxy_gl_version() % 10);
      return false;
    }
    // Vsync where the driver has it; the cap below holds the rate either way.
    SDL_GL_SetSwapInterval(fps > 0 ? 1 : 0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    // Tells Shutdown that there is a Dear ImGui context to destroy. No return lies between here
    // and the setup of the two backends, so the flag covers them as well.
    imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    // A null name stops Dear ImGui from writing its window layout to a file in the working
    // directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    if (!fonts.Load(kFontFile)) {
      Log::Warning("desktop: cannot read the font {}; using the built-in one", kFontFile);
      io.Fonts->Clear();
      io.Fonts->AddFontDefault();
    } else {
      io.FontDefault = fonts.fonts.front();
    }
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init(GlslHeader());

    textures = std::make_unique<TextureCache>();
    renderer = std::make_unique<SceneRenderer>(*textures);
    if (!renderer->Init()) return false;
    painter = std::make_unique<UiPainter>(*textures, fonts);
    // Measuring with the loaded fonts makes sense only if there are any; with the built-in
    // fallback the set may be empty.
    if (!fonts.fonts.empty()) painter->InstallMeasure();

#ifdef SD_DESKTOP_HAS_INPUT
    input = EnsureSystem<InputSystem>(*engine, ownedSystems);
#endif
#ifdef SD_DESKTOP_HAS_UI
    EnsureSystem<EventSystem>(*engine, ownedSystems);
#endif
#ifdef SD_DESKTOP_HAS_ANIMATION
    EnsureSystem<AnimationSystem>(*engine, ownedSystems);
#endif
#ifdef SD_DESKTOP_HAS_RENDER
    EnsureSystem<RenderSystem>(*engine, ownedSystems);
#endif
    // Runs once the systems exist and before the first frame. The stored size starts at zero, so
    // any real size counts as a change and is passed on to them.
    UpdateSize();

#ifdef SD_DESKTOP_HAS_AUDIO
    // The sound output gets a pointer to a mixer that belongs to the audio system, so it has to be
    // closed before that system goes away.
    sound.Open(&EnsureSystem<AudioSystem>(*engine, ownedSystems)->mixer());
#endif
    // Taken after the slow set-up, so loading time counts neither towards the first wait nor
    // towards the screenshot time limit.
    last = started = Now();
    opened = true;
    return true;
  }

  // ---- display settings ----

  static int StoredFrameRate() {
    // Any stored value but 30 reads as 60, so a missing or odd setting cannot switch the cap off.
    return Prefs::GetInt(kFrameRateKey) == 30 ? 30 : 60;
  }
  static bool StoredFullScreen() {
    return Prefs::GetInt(kFullScreenKey) == 1;
  }

  // The window's last size and place, unless --screen names the size. A place no display
  // shows any more (a monitor unplugged) is not used.
  void RememberedWindow(int& w, int& h, int& x, int& y) const {
    if (options->screenGiven || !Prefs::HasKey(kWindowWidthKey) || !Prefs::HasKey(kWindowHeightKey))
      return;
    const int sw = Prefs::GetInt(kWindowWidthKey), sh = Prefs::GetInt(kWindowHeightKey);
    // Rejects sizes too small to use or absurdly large before anything is assigned, so the
    // caller's defaults survive a damaged setting.
    if (sw < 160 || sh < 120 || sw > 16384 || sh > 16384) return;
    w = sw;
    h = sh;
    if (!Prefs::HasKey(kWindowXKey) || !Prefs::HasKey(kWindowYKey)) return;
    const SDL_Rect place{Prefs::GetInt(kWindowXKey), Prefs::GetInt(kWindowYKey), sw, sh};
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
      SDL_Rect bounds, overlap;
      // At least 100x50 of the window must lie on one display. A window 800 wide stored at x =
      // 1900 on a single 1920-wide display overlaps it by only 20, so it opens centred, though
      // still with its remembered size.
      if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_IntersectRect(&place, &bounds, &overlap) &&
          overlap.w >= 100 && overlap.h >= 50) {
        x = place.x;
        y = place.y;
        return;
      }
    }
  }

  void RememberWindow() {
    if (!window || fullscreen) return;
    // A maximised or minimised window has no size worth coming back to, so the last normal one
    // stays stored.
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    Prefs::SetInt(kWindowXKey, x);
    Prefs::SetInt(kWindowYKey, y);
    Prefs::SetInt(kWindowWidthKey, w);
    Prefs::SetInt(kWindowHeightKey, h);
  }

  // F11 and Alt+Enter: stored as the player's setting, unless the command line chose the
  // window mode for this run.
  void ToggleFullScreen() {
    if (options->windowModeGiven)
      fullscreen = !fullscreen;
    else
      Prefs::SetInt(kFullScreenKey, StoredFullScreen() ? 0 : 1);
    ApplyDisplaySettings();
  }

  // The settings panel changes the stored values at any time; they apply from the next frame.
  void ApplyDisplaySettings() {
    if (!options->fpsGiven) fps = StoredFrameRate();
    const bool wanted = options->windowModeGiven ? fullscreen : StoredFullScreen();
    // SDL_WINDOW_FULLSCREEN_DESKTOP consists of more than one bit, one of them shared with plain
    // full screen, so the masked value is compared with the whole constant. Asking the window
    // rather than our own flag means that a switch that failed is tried again next frame.
    const bool now = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                     SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (wanted != now) {
      if (!now) RememberWindow();  // the size to come back to
      if (SDL_SetWindowFullscreen(window, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning("desktop: cannot switch full screen: {}", SDL_GetError());
    }
    fullscreen = wanted;
  }

  // Safe to run after a partial Open and a second time after Close: handles are cleared once
  // destroyed, and with ownedSystems empty the engine is not touched again. The window is
  // remembered first, while it still exists.
  void Shutdown() {
    RememberWindow();
    // Stops the output before its mixer can be destroyed with the owned audio system below.
    sound.Close();
    if (painter) painter->RemoveMeasure();
    // Releasing textures and buffers needs their GL context to be current, so this and the Release
    // calls come before the context is deleted.
    if (gl && window) SDL_GL_MakeCurrent(window, gl);
    if (renderer) renderer->Release();
    if (textures) textures->Release();
    renderer.reset();
    textures.reset();
    painter.reset();
    if (imgui) {
      // The backends go before the ImGui context they are attached to, and the OpenGL one also
      // before the GL context that holds its objects.
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplSDL2_Shutdown();
      ImGui::DestroyContext();
      imgui = false;
    }
    if (gl) SDL_GL_DeleteContext(gl);
    gl = nullptr;
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    if (engine)
      for (auto& s : ownedSystems) engine->RemoveSystem(s.get());
    ownedSystems.clear();
#ifdef SD_DESKTOP_HAS_INPUT
    input = nullptr;
#endif
    opened = false;
  }

  // ---- events ----

  void SetPaused(bool on) {
    services->GetApplication().SetPaused(on);
    engine->SendApplicationPause(on);
  }
  void SetFocused(bool on) {
    services->GetApplication().SetFocused(on);
    engine->SendApplicationFocus(on);
  }

  void WindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
        SetFocused(false);
        break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetFocused(true);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        // The flag keeps the calls paired: a repeated minimise does not pause twice, and a restore
        // that merely ends a maximised state does not resume a game that was never paused here.
        if (!minimised) SetPaused(true);
        minimised = true;
        break;
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        if (minimised) SetPaused(false);
        minimised = false;
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        UpdateSize();
        break;
      default:
        break;
    }
  }

  // Whether the game takes pointer input now: not under an advert or a dialog, nor over a
  // developer window.
  bool GameTakesPointer() const {
    return !covered && !ImGui::GetIO().WantCaptureMouse;
  }

  void Event(const SDL_Event& e) {
    // Dear ImGui sees the event first, including those the game also receives; its WantCapture
    // flags then tell whether a developer window claims the input.
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        return;
      case SDL_WINDOWEVENT:
        WindowEvent(e.window);
        return;
      case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
            (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
          // Holding the key down sends repeats, which would flip the mode back and forth. The
          // return keeps the press from the game.
          if (!e.key.repeat) ToggleFullScreen();
          return;
        }
        if (e.key.keysym.scancode == SDL_SCANCODE_F1) {
          if (!e.key.repeat) inspectorOpen = !inspectorOpen;
          return;
        }
        [[fallthrough]];
      case SDL_KEYUP: {
        // Auto-repeat is dropped, so the game sees one press for as long as a key is held.
        if (e.key.repeat) return;
#ifdef SD_DESKTOP_HAS_INPUT
        const KeyCode key = KeyFromScancode(e.key.keysym.scancode);
        const bool down = e.type == SDL_KEYDOWN;
        // Keys typed into a developer window stay there; releases always reach the game.
        if (key != KeyCode::None && (!down || !ImGui::GetIO().WantCaptureKeyboard))
          input->FeedKey(key, down);
        else if (key != KeyCode::None && !down)
          input->FeedKey(key, false);
#endif
        return;
      }
      case SDL_TEXTINPUT:
#ifdef SD_DESKTOP_HAS_INPUT
        if (!ImGui::GetIO().WantCaptureKeyboard) input->FeedText(e.text.text);
#endif
        return;
      default:
        break;
    }
#ifdef SD_DESKTOP_HAS_INPUT
    switch (e.type) {
      case SDL_MOUSEMOTION: {
        // SDL marks mouse events it makes out of touches with this id. They are skipped because
        // the finger events already report the same contact.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        const Vec2 p = ToScreen(float(e.motion.x), float(e.motion.y));
        input->FeedMouseMove(p);
        // A finger has no hover, so touch moves are sent only while the left button is held; the
        // mouse position is updated either way.
        if (mouseFinger) input->FeedTouch(0, InputSystem::TouchEvent::Move, p);
        return;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        const int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                           : e.button.button == SDL_BUTTON_RIGHT  ? 1
                           : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                  : -1;
        if (button < 0) return;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const Vec2 p = ToScreen(float(e.button.x), float(e.button.y));
        if (down && !GameTakesPointer()) return;
        // A release is passed on exactly when its press was. A press that began on the inspector
        // stays hidden from the game, while one that began in the game is still released if the
        // pointer ends over the inspector, so no button sticks.
        if (!down && !gameMouseDown[button]) return;
        gameMouseDown[button] = down;
        input->FeedMouseMove(p);
        input->FeedMouseButton(button, down);
        if (button == 0) {
          // The left button is also finger 0, as on a phone.
          if (down && !mouseFinger) {
            mouseFinger = true;
            input->FeedTouch(0, InputSystem::TouchEvent::Down, p);
          } else if (!down && mouseFinger) {
            mouseFinger = false;
            input->FeedTouch(0, InputSystem::TouchEvent::Up, p);
          }
        }
        return;
      }
      case SDL_MOUSEWHEEL:
        if (GameTakesPointer()) input->FeedMouseScroll({float(e.wheel.x), float(e.wheel.y)});
        return;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // SDL gives touch positions as fractions of the window from the top left. At a height of
        // 1000, a y of 0.25 becomes 750 from the bottom.
        const Vec2 p{e.tfinger.x * float(width), float(height) - e.tfinger.y * float(height)};
        auto it = fingers.find(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
          // A refused finger is not entered in the map, so its later moves and its release are
          // ignored too. A second press for a finger already down is dropped.
          if (!GameTakesPointer() || it != fingers.end()) return;
          const int id = FreeFinger();
          fingers[e.tfinger.fingerId] = id;
          input->FeedTouch(id, InputSystem::TouchEvent::Down, p);
          return;
        }
        if (it == fingers.end()) return;
        if (e.type == SDL_FINGERMOTION) {
          input->FeedTouch(it->second, InputSystem::TouchEvent::Move, p);
          return;
        }
        input->FeedTouch(it->second, InputSystem::TouchEvent::Up, p);
        // Frees the small id for the next touch, after the release has been sent with it.
        fingers.erase(it);
        return;
      }
      default:
        return;
    }
#endif
  }

  // ---- scripted device events ----

  void PushMouse(Uint32 type, Vec2 screen) {
    SDL_Event e{};
    const float sx = width ? float(windowW) / float(width) : 1.f;
    const float sy = height ? float(windowH) / float(height) : 1.f;
    const int x = int(std::lround(screen.x * sx));
    const int y = int(std::lround((float(height) - screen.y) * sy));
    if (type == SDL_MOUSEMOTION) {
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = SDL_GetWindowID(window);
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window);
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }

  // The cleared event has no repeat mark and no modifiers, so it passes the repeat checks, and a
  // scripted Return does not count as Alt+Enter.
  void PushKey(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
  }

  // Advances every due gesture by one frame: a press goes down in one frame and up in the
  // next, a drag moves once per frame, a key press is down for one frame.
  void PumpGestures(double time) {
    for (PendingGesture& g : gestures) {
      // The small margin lets a gesture start on the frame whose time falls just short of it
      // through rounding.
      if (g.stage < 0 || time + 1e-6 < g.start) continue;
      switch (g.kind) {
        case PendingGesture::Kind::Press:
          if (g.stage == 0) {
#ifdef SD_DESKTOP_HAS_UI
            // The path is looked up only now because the widget may not exist or may still move
            // before the click is due. The centre is kept in `from`, so the release lands where
            // the press did even if the widget moves in between.
            if (!g.clickPath.empty()) {
              SceneObject* o = ui::FindByPath(g.clickPath);
              const RectTransform* rt = o ? o->FindComponent<RectTransform>() : nullptr;
              if (!rt) {
                Log::Error("desktop: no widget '{}' to click", g.clickPath);
                g.stage = -1;
                break;
              }
              g.from = rt->screenRect().center();
            }
#endif
            PushMouse(SDL_MOUSEMOTION, g.from);
            PushMouse(SDL_MOUSEBUTTONDOWN, g.from);
            g.stage = 1;
          } else {
            PushMouse(SDL_MOUSEBUTTONUP, g.from);
            g.stage = -1;
          }
          break;
        case PendingGesture::Kind::Drag: {
          if (g.stage == 0) {
            PushMouse(SDL_MOUSEMOTION, g.from);
            PushMouse(SDL_MOUSEBUTTONDOWN, g.from);
            g.stage = 1;
            break;
          }
          // A drag starting at 1.0 s and lasting 0.5 s presses at 1.0, is halfway at 1.25 and
          // reaches its end at 1.5; the release follows one frame later.
          const double t = g.seconds > 0 ? std::min(1.0, (time - g.start) / g.seconds) : 1.0;
          if (g.stage == 2) {
            // The release has a frame of its own, so the game sees the pointer at the end of the
            // drag while it is still down.
            PushMouse(SDL_MOUSEBUTTONUP, g.to);
            g.stage = -1;
            break;
          }
          PushMouse(SDL_MOUSEMOTION, g.from + (g.to - g.from) * float(t));
          if (t >= 1.0) g.stage = 2;
          break;
        }
        case PendingGesture::Kind::Key:
          // Only a full press needs a second frame. A plain down ends here at once and the key
          // stays down until a later up step.
          if (g.keyAction == 2 && g.stage == 1) {
            PushKey(g.key, false);
            g.stage = -1;
          } else {
            PushKey(g.key, g.keyAction != 1);
            g.stage = g.keyAction == 2 ? 1 : -1;
          }
          break;
      }
    }
    // Finished gestures are removed after the loop, since erasing inside it would upset the
    // iteration.
    std::erase_if(gestures, [](const PendingGesture& g) { return g.stage < 0; });
  }

  // A key step as key gestures from `start`; the first problem (a name the game does not
  // know, or a key no keyboard event can make) goes to `error` and that key is left out.
  void QueueKeys(const app::Step& s, double start, std::string* error) {
#ifdef SD_DESKTOP_HAS_INPUT
    for (const auto& [name, action] : s.presses) {
      // Names lead to key codes but events need scancodes, so the table is searched backwards; if
      // several scancodes give the same key, the lowest is used.
      const auto key = KeyFromName(name);
      SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
      if (key)
        for (int c = 0; c < SDL_NUM_SCANCODES; ++c)
          if (KeyFromScancode(SDL_Scancode(c)) == *key) {
            code = SDL_Scancode(c);
            break;
          }
      if (code == SDL_SCANCODE_UNKNOWN) {
        if (error && error->empty())
          *error = key ? "the keyboard has no key '" + name + "'" : "unknown key '" + name + "'";
        // One bad key does not stop the others in the same step from being queued.
        continue;
      }
      PendingGesture g;
      g.kind = PendingGesture::Kind::Key;
      g.start = start;
      g.key = code;
      // Any action other than "up" and "press" counts as down.
      g.keyAction = action == "up" ? 1 : action == "press" ? 2 : 0;
      gestures.push_back(g);
    }
#else
    (void)s;
    (void)start;
    if (error) *error = "this build has no keyboard input";
#endif
  }

  // ---- frame ----

  std::optional<double> BeginFrame() {
    // An empty result ends the run: after a quit event, a quit asked for through the device
    // service, or when Open has not succeeded.
    if (!opened || quit || services->GetDevice().QuitRequested()) return std::nullopt;
    ApplyDisplaySettings();
    if (fps > 0 && frames > 0) {
      // Hold the frame rate: sleep most of the wait, then spin the last millisecond.
      const double due = last + 1.0 / fps;
      for (double now = Now(); now < due; now = Now()) {
        // A wait of 16.7 ms sleeps 15 and leaves the rest to the loop. Waits of 2 ms or less are
        // not slept, which also keeps the unsigned subtraction from wrapping.
        if (due - now > 0.002) SDL_Delay(Uint32((due - now) * 1000) - 1);
      }
    }
    // Before the polling loop, so that the events pushed here are handled in this same frame.
    PumpGestures(engine->unscaledTime());
    SDL_Event e;
    while (SDL_PollEvent(&e)) Event(e);
    if (quit) return std::nullopt;
    const double now = Now();
    // The first frame has no predecessor and advances by zero; a stall of 2 s counts as 0.25 s.
    double dt = frames == 0 ? 0.0 : std::clamp(now - last, 0.0, kMaxFrameTime);
    last = now;
    if (!options->screenshot.empty() && !options->frames && !options->seconds &&
        now - started > kScreenshotSeconds)
      return std::nullopt;
    // Measured in engine time, unlike the screenshot limit above, which uses the real clock. The
    // margin accepts a sum of frame times that rounds to just below the end.
    if (options->seconds && engine->unscaledTime() >= *options->seconds - 1e-9) return std::nullopt;
    ++frames;
    return dt;
  }

  void EndFrame() {
    if (!opened) return;
    UpdateSize();
    renderer->Render(*engine, width, height);
    // Copies the canvases into plain values, which the painter then draws and drawnTexts can read
    // even after the scene is gone.
    UiPainter::Capture(height, ui);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    // The background list lies beneath the Dear ImGui windows, so the inspector stays on top of
    // the game's canvases.
    painter->Paint(ui, *ImGui::GetBackgroundDrawList(), now());
    covered = DrawServiceOverlays(*services, width, height);
    if (inspectorOpen) inspector.Draw(*engine, *registry, width, height);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

#ifdef SD_DESKTOP_HAS_AUDIO
    sound.SetGain(std::clamp(AudioListener::volume, 0.f, 1.f));
#endif
    // Must happen before the swap, because the content of the back buffer is undefined afterwards.
    if (capture) Capture();
    SDL_GL_SwapWindow(window);
  }

  double now() const {
    return Now() - started;
  }

  // OpenGL returns the bottom row first, so the rows are copied in reverse: at a height of 3, row
  // 0 of `frame` comes from row 2 of `scratch`. Both buffers are kept between frames to avoid
  // allocating anew.
  void Capture() {
    const size_t row = size_t(width) * 4;
    scratch.resize(row * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data());
    frame.resize(scratch.size());
    for (int y = 0; y < height; ++y)
      std::copy_n(scratch.data() + size_t(height - 1 - y) * row, row,
                  frame.data() + size_t(y) * row);
  }

  void Close() {
    // Makes a second Close harmless, so the screenshot is written once.
    if (!opened) return;
    if (!options->screenshot.empty()) {
      if (frame.empty())
        Log::Error("desktop: no frame was drawn, so there is no screenshot");
      else
        WritePng(options->screenshot, frame, width, height);
    }
    Shutdown();
  }
};

DesktopBackend::DesktopBackend() : impl_(std::make_unique<Impl>()) {}
DesktopBackend::~DesktopBackend() {
  // Impl still calls SDL while shutting down, so it has to go before SDL_Quit, which balances the
  // SDL_Init in MakeDesktopBackend.
  impl_.reset();
  SDL_Quit();
}

bool DesktopBackend::Open(app::BackendContext& context) {
  return impl_->Open(context);
}
std::optional<double> DesktopBackend::BeginFrame() {
  return impl_->BeginFrame();
}
void DesktopBackend::EndFrame() {
  impl_->EndFrame();
}
void DesktopBackend::Close() {
  impl_->Close();
}
int DesktopBackend::width() const {
  return impl_->width;
}
int DesktopBackend::height() const {
  return impl_->height;
}
void DesktopBackend::SetCaptureFrames(bool on) {
  impl_->capture = on;
}
// A reference to the buffer that the next capture overwrites; copy it to compare two frames.
const std::vector<uint8_t>& DesktopBackend::lastFrame() const {
  return impl_->frame;
}
bool DesktopBackend::injecting() const {
  return !impl_->gestures.empty();
}
void DesktopBackend::SetInspectorOpen(bool open) {
  impl_->inspectorOpen = open;
}
bool DesktopBackend::inspectorOpen() const {
  return impl_->inspectorOpen;
}
bool DesktopBackend::fullScreen() const {
  return impl_->fullscreen;
}
int DesktopBackend::frameRateCap() const {
  return impl_->fps;
}
bool DesktopBackend::soundDeviceOpen() const {
  return impl_->sound.open();
}
bool DesktopBackend::PlayStep(const app::Step& step, std::string* error) {
  // False leaves the step to the runner. A key step is answered with true even if a name was
  // wrong; the problem is then found in `error`.
  if (step.kind != app::Step::Kind::Key || !impl_->opened) return false;
  // Starting at the current engine time makes the keys due at the next BeginFrame.
  impl_->QueueKeys(step, impl_->engine->unscaledTime(), error);
  return true;
}
std::vector<std::string> DesktopBackend::drawnTexts() const {
  std::vector<std::string> texts;
  for (const UiShape& shape : impl_->ui)
    if (shape.kind == UiShape::Kind::Text) texts.push_back(shape.text);
  return texts;
}
FrameStats DesktopBackend::frameStats() const {
  // The renderer exists only between Open and Close; outside that the counts are zero.
  if (!impl_->renderer) return {};
  return {impl_->renderer->stats().objects, impl_->renderer->stats().drawCalls};
}

void DesktopBackend::InjectSteps(const std::vector<app::Step>& steps) {
  using K = app::Step::Kind;
  // Steps may be injected before Open, when there are no options yet, so a step of 1/60 s is
  // assumed.
  const double dt = impl_->options ? impl_->options->dt : 1.0 / 60;
  for (const app::Step& s : steps) {
    PendingGesture g;
    // A negative `at` means the step is given by frame number: frame 120 at 1/60 s is due at 2.0
    // s.
    g.start = s.at >= 0 ? s.at : double(s.frame) * dt;
    switch (s.kind) {
      case K::Tap:
        g.kind = PendingGesture::Kind::Press;
        g.from = s.from;
        break;
      case K::Click:
        g.kind = PendingGesture::Kind::Press;
        g.clickPath = s.path;
        break;
      case K::Drag:
        g.kind = PendingGesture::Kind::Drag;
        g.from = s.from;
        g.to = s.to;
        g.seconds = s.seconds;
        break;
      case K::Key: {
        std::string error;
        impl_->QueueKeys(s, g.start, &error);
        if (!error.empty()) Log::Error("desktop: script line {}: {}", s.line, error);
        // QueueKeys has already added one gesture for each usable key, so the shared push below is
        // skipped.
        continue;
      }
      default:
        continue;
    }
    impl_->gestures.push_back(g);
  }
}

bool WritePng(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, int width,
              int height) {
  // The size is checked first because stb reads width * height * 4 bytes without knowing how long
  // the buffer is.
  if (rgba.size() < size_t(width) * size_t(height) * 4 ||
      !stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
    Log::Error("desktop: cannot write the screenshot {}", file.string());
    return false;
  }
  return true;
}

}  // namespace sd::desktop

namespace sd::app {

// Returns null when there is no display to use, which is not an error for the caller. An empty
// variable counts as unset.
std::unique_ptr<Backend> MakeDesktopBackend() {
  // The same test as DisplayAvailable(), which lives in sd_app, linked after this library.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wayland && *wayland)) return nullptr;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Warning("desktop: no window system ({}); running headless", SDL_GetError());
    return nullptr;
  }
  return std::make_unique<desktop::DesktopBackend>();
}

}  // namespace sd::app

// The module's entry (app/desktop_module.h). Exported even from a static copy of the frontend;
// only the module is ever looked up by it.
extern "C" __attribute__((visibility("default"))) sd::app::Backend* schoolday_desktop_backend(
    const char* version, const char** refusal) {
  // Breaks the build if this signature drifts from the type the host uses to call it, which a
  // lookup by name could not notice at run time.
  static_assert(std::is_same_v<decltype(&schoolday_desktop_backend), sd::app::DesktopEntry>);
  // The two sides share C++ types, so only an identical version is accepted. The reason is written
  // only here; a null result with `refusal` untouched means that there was no display.
  if (!version || std::string_view(version) != SD_VERSION) {
    *refusal = "built for version " SD_VERSION " of the program";
    return nullptr;
  }
  // Ownership passes to the caller as a raw pointer, since the entry has C linkage.
  return sd::app::MakeDesktopBackend().release();
}
