/*
 * Sets up a game run, steps it frame by frame and turns the outcome into an exit status. Start
 * builds log, store, settings, services, engine, bot and systems in dependency order and loads the
 * first scene; Loop then asks the backend for frame times and steps the engine. The engine calls
 * back into Impl, itself a System, where due script steps run and either act on the game or count
 * a failure. That shared count, together with failed writes, decides between status 0 and 1, while
 * setup problems end with 2 before a frame is run.
 */
#include "app/runner.h"

#include <cstdio>
#include <functional>
#include <random>

#include "app/autoplay.h"
#include "app/backend.h"
#include "app/platform_systems.h"
#include "app/printer.h"
#ifdef SD_HAS_INPUT
#include "platform/input/input.h"
#endif
#ifdef SD_HAS_UI
#include "platform/ui/ui.h"
#endif
#ifdef SD_HAS_RENDER
#include "platform/render/render.h"
#endif
#include "platform/reflect/registry.h"
#include "platform/services/services.h"
#include "platform/store/store.h"

namespace sd::app {
namespace {

// Resolves `call` step targets among the live objects, as an event list would.
class CallContext final : public reflect::Context {
 public:
  CallContext(const reflect::Registry& r, Engine& e) : Context(r, false), engine_(e) {}
  // Looks in the active scene first, so a path present in both scenes means the active one. A miss
  // leaves `found` unset and records a problem, which Call uses as its failure message.
  Target ResolvePath(std::string_view path, reflect::Mark) override {
    Target t;
    for (Scene* s : {&engine_.activeScene(), &engine_.persistentScene()})
      if (SceneObject* o = s->FindPath(path)) {
        t.found = true;
        t.object = o;
        return t;
      }
    Report({}, "no object '" + std::string(path) + "'");
    return t;
  }
  bool AssetExists(std::string_view) const override { return true; }
  bool TemplateExists(std::string_view) const override { return true; }
  // The mark is dropped because Fail already names the script line of the step.
  void Report(reflect::Mark, const std::string& message) override { problems.push_back(message); }
  std::vector<std::string> problems;

 private:
  Engine& engine_;
};

}  // namespace

struct Runner::Impl : System {
  const Options& options;
  const reflect::Registry& registry;
  ContentSources content;
  Script script;
  size_t nextStep = 0;
  // Counts failed steps, scenes that did not load and a stuck bot; one is enough for exit status
  // 1.
  int failures = 0;
  bool quit = false;

  std::FILE* out = stdout;
  std::FILE* logFile = nullptr;
  bool writeFailed = false;
  // Each sink wraps a stream it is given, so it must leave the log before that stream is closed.
  std::unique_ptr<ConsoleSink> console, fileSink;
  std::unique_ptr<Store> store;
  std::unique_ptr<Services> services;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<PlatformSystems> systems;
  std::unique_ptr<Autoplay> bot;
  std::unique_ptr<Backend> backend;

  Impl(const Options& o, const reflect::Registry& r, ContentSources c, Script s)
      : options(o), registry(r), content(std::move(c)), script(std::move(s)) {}

  // Teardown is spelled out because the order matters. The engine was given raw pointers to this
  // object and the bot, so it goes before the bot. Prefs is detached before the store it points to
  // is freed, and the log sinks stay until the end so that messages from the teardown still come
  // out.
  ~Impl() override {
    backend.reset();
    engine.reset();  // objects first: their components may still talk to the systems
    systems.reset();
    bot.reset();
    services.reset();
    Prefs::Install(nullptr);
    store.reset();
    if (console) Log::RemoveSink(console.get());
    if (fileSink) Log::RemoveSink(fileSink.get());
    if (logFile) std::fclose(logFile);
  }

  // Write results are not looked at here: a failed stream keeps its error flag, which CheckWrites
  // reads after the frame.
  void Line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
    if (logFile) {
      std::fwrite(text.data(), 1, text.size(), logFile);
      std::fputc('\n', logFile);
    }
  }

  // Output that could not be written fails the run; said on stderr once, when first seen.
  void CheckWrites() {
    if (writeFailed) return;
    if (logFile && std::ferror(logFile))
      std::fprintf(stderr, "error: cannot write the log file %s\n", options.logFile.c_str());
    else if (std::ferror(out))
      std::fprintf(stderr, "error: cannot write the output\n");
    else
      return;
    writeFailed = true;
  }

  void Fail(const Step& step, const std::string& message) {
    ++failures;
    Log::Error("script line {}: {}", step.line, message);
  }

  // Script steps run at the start of their frame, before any callback.
  void OnInput() override {
    services->Poll(engine->unscaledTime());
    const long frame = long(engine->frameCount());
    const double time = engine->unscaledTime();
    // Steps run strictly in file order, and the first one not yet due holds back those behind it.
    // With steps at 2.0 and then 1.0, both run in the frame that reaches 2.0. The index moves on
    // before the step runs, so a failed step is not tried again.
    while (nextStep < script.steps.size() && script.steps[nextStep].DueAt(frame, time))
      Run(script.steps[nextStep++]);
  }

  void OnApplicationPause(bool paused) override {
    if (store) store->OnApplicationPause(paused);
  }

  // A scene that could not load is a runtime error of the run (the engine has logged it).
  void OnSceneLoadFailed(std::string_view) override { ++failures; }

  void Run(const Step& s) {
    using K = Step::Kind;
    switch (s.kind) {
      case K::Click:
      case K::Tap:
      case K::Drag:
      case K::Axis:
      case K::Button:
      case K::Key:
      case K::Type:
        return Input(s);
      case K::Call:
        return Call(s);
      case K::Print:
        return Print(s);
      case K::Pause:
        // The application's paused state is set before the callbacks go out. Focus is the opposite
        // of the flag: `pause: true` sends focus false, then pause true.
        services->GetApplication().SetPaused(s.flag);
        engine->SendApplicationFocus(!s.flag);
        engine->SendApplicationPause(s.flag);
        return;
      case K::Network:
        services->GetDevice().SetNetworkOverride(s.flag);
        return;
      case K::Quit:
        // Only raises a flag: Loop ends after the current frame is complete, and other steps due
        // in this frame still run. `quit: false` does nothing.
        if (s.flag) quit = true;
        return;
      case K::Dialog: {
        // The answer is parsed before looking for a dialog, so a misspelt one is reported even
        // when none is open.
        const auto result = ParseDialogResult(s.text);
        if (!result) return Fail(s, "unknown dialog answer '" + s.text + "'");
        if (!services->GetDialogs().Current()) return Fail(s, "no dialog is open");
        services->GetDialogs().Answer(*result);
        return;
      }
    }
  }

  void Input(const Step& s) {
    using K = Step::Kind;
    std::string error;
    // The backend gets the first chance at an input step. True means it took the step, with
    // `error` filled if that failed; false passes the step on to the UI and input modules below.
    if (backend->PlayStep(s, &error)) {
      if (!error.empty()) Fail(s, error);
      return;
    }
#ifdef SD_HAS_UI
    if (s.kind == K::Click) {
      if (!ui::ClickButton(s.path, &error)) Fail(s, error);
      return;
    }
    if (s.kind == K::Type) {
      if (!ui::TypeText(s.path, s.text, &error)) Fail(s, error);
      return;
    }
#endif
#ifdef SD_HAS_INPUT
    if (InputSystem* in = systems->input()) {
      // The script reader lets through only down, up and press, so the last branch stands for
      // press.
      auto action = [](const std::string& a) {
        return a == "down" ? InputSystem::Action::Down
               : a == "up" ? InputSystem::Action::Up
                           : InputSystem::Action::Press;
      };
      switch (s.kind) {
        case K::Tap:
          in->Tap(s.from);
          return;
        case K::Drag:
          in->Drag(s.from, s.to, s.seconds);
          return;
        case K::Axis:
          for (auto& [name, v] : s.axes) in->SetAxis(name, v);
          return;
        case K::Button:
          for (auto& [name, a] : s.presses) in->SetButton(name, action(a));
          return;
        case K::Key:
          // A refused key does not stop the others, so two bad names in one step count as two
          // failures.
          for (auto& [name, a] : s.presses)
            if (!in->SetKey(name, action(a), &error)) Fail(s, error);
          return;
        default:
          break;
      }
    }
#endif
    (void)error;
    // Reached when the module for this kind of step is not built in, or when there is no input
    // system to receive it.
    Fail(s, "this step is not available in this build");
  }

  // Runs the step through the same reader as an event list, by wrapping its map in a list of one
  // entry. Names are resolved now, not when the script is read, so the target may be an object
  // created during play.
  void Call(const Step& s) {
    CallContext ctx(registry, *engine);
    reflect::Value list;
    list.type = reflect::Value::Type::List;
    list.list.push_back(s.call);
    std::vector<reflect::detail::BoundCall> calls;
    if (!reflect::detail::ReadCalls(list, nullptr, ctx, &calls) || calls.empty()) {
      std::string why = ctx.problems.empty() ? "cannot call " + s.text : ctx.problems.front();
      return Fail(s, why);
    }
    for (auto& b : calls) {
      // An exception from the called operation becomes a failure of this step, and the run goes
      // on.
      try {
        if (!b.target) throw MissingReference("no object '" + b.targetPath + "'");
        b.fixed(reflect::detail::ResolveCallTarget(b.type, *b.target, b.call));
      } catch (const std::exception& e) {
        return Fail(s, s.text + " on '" + s.path + "' failed: " + e.what());
      }
    }
  }

  void Print(const Step& s) {
    std::vector<std::string> lines;
    if (s.text == "store") {
      lines = PrintStore(*store);
    } else if (s.text == "scene") {
      lines = PrintScene(*engine);
    } else {
      // Any word other than store and scene is taken as an object path, searched in the same scene
      // order as call targets.
      SceneObject* o = engine->activeScene().FindPath(s.text);
      if (!o) o = engine->persistentScene().FindPath(s.text);
      if (!o) return Fail(s, "no object '" + s.text + "' to print");
      lines = PrintObject(*o, registry);
    }
    for (auto& l : lines) Line(l);
    // Pushes the text out at once, which also lets a write error show up in this frame's check.
    std::fflush(out);
  }

  // Returns -1 when the run may begin, otherwise the exit status. After an early return the
  // destructor handles whatever was built so far, which is why it tests the sinks and the log file
  // for null.
  int Start() {
    console = std::make_unique<ConsoleSink>(out);
    Log::AddSink(console.get());
    if (!options.logFile.empty()) {
      logFile = std::fopen(options.logFile.c_str(), "w");
      if (!logFile) {
        std::fprintf(stderr, "cannot write the log file %s\n", options.logFile.c_str());
        return 2;
      }
      fileSink = std::make_unique<ConsoleSink>(logFile);
      Log::AddSink(fileSink.get());
    }
    store = Store::Open(options.dataDir);
    Prefs::Install(store.get());

    const auto settingsFile = options.contentDir / "settings.yaml";
    SettingsLoad settings = LoadSettings(settingsFile, options.dataDir);
    if (!settings.Ok()) {
      for (auto& e : settings.errors) std::fprintf(stderr, "%s\n", e.c_str());
      return 2;
    }
    ServicesConfig config;
    config.dataDir = options.dataDir;
    // A backend given through SetBackend is kept. One must exist from here on, since the services,
    // the bot, the phone choice and the seed all ask whether it is headless.
    if (!backend) backend = MakeHeadlessBackend(options.dt);
    Screen::Set(options.screenWidth, options.screenHeight, options.dpi);
    Assets::SetContentDir(options.contentDir);
    config.headless = backend->headless();
    if (options.offline) config.networkOverride = false;
    if (!options.notification.empty()) config.openedFromNotification = options.notification;
    config.screenWidth = options.screenWidth;
    config.screenHeight = options.screenHeight;
    config.dpi = options.dpi;
    services = std::make_unique<Services>(settings.settings, config);

    engine = std::make_unique<Engine>();
    engine->AddSystem(this);  // first: script steps run before the input is read
    // Without a script (or when asked) the bot plays.
    if (options.autoplay || options.autoplaySkip || (backend->headless() && script.steps.empty())) {
      bot = std::make_unique<Autoplay>(
          options.autoplaySkip ? AutoplayMode::Skip : AutoplayMode::Play, options.chapters);
      engine->AddSystem(bot.get());
    }
    systems = std::make_unique<PlatformSystems>(*engine);
#ifdef SD_HAS_INPUT
    if (InputSystem* in = systems->input()) {
      // With no platform option, headless runs act as a phone and the others as a desktop. Any
      // given name but "phone" means desktop.
      const bool phone =
          options.platform.empty() ? backend->headless() : options.platform == "phone";
      in->SetPlatform(phone ? RuntimePlatform::Phone : RuntimePlatform::Desktop);
    }
#endif
    // Headless runs repeat exactly; each desktop launch plays differently unless told.
    if (options.seed)
      Random::InitState(*options.seed);
    else if (!backend->headless())
      Random::InitState((uint64_t(std::random_device{}()) << 32) ^ std::random_device{}());
    engine->SetSceneSource(content.scenes);
    engine->SetTemplateSource(content.templates);

    std::string first = options.scene;
    if (first.empty()) {
      if (content.sceneNames.empty()) {
        std::fprintf(stderr, "the scene list %s is empty\n",
                     (options.contentDir / "scenes.yaml").c_str());
        return 2;
      }
      first = content.sceneNames.front();
    }
    // Checked ahead of the load so that an unknown name gets its own message.
    if (!content.scenes || content.scenes->BuildIndex(first) < 0) {
      std::fprintf(stderr, "error: unknown scene '%s'\n", first.c_str());
      return 2;
    }
    if (!engine->LoadSceneNow(first)) return 2;
    BackendContext context{*engine, *services, registry, options};
    // Opened last, when the first scene is loaded and all that the context refers to exists.
    if (!backend->Open(context)) return 2;
    return -1;
  }

  int Loop() {
    const double dt = options.dt;  // for the default end of scripted runs
    // Without an end given, the bot plays until the day is over (at most half an hour of game
    // time), a script run ends a second after its last step, and any other after five seconds.
    double endTime = options.seconds        ? *options.seconds
                     : bot                  ? 1800.0
                     : script.steps.empty() ? 5.0
                                            : script.lastTime(dt) + 1.0;
    // A run with a window and no given length has no time limit; it goes on until the backend, the
    // game, the script or the bot ends it.
    const bool bounded = backend->headless() || options.frames || options.seconds;
    for (long frame = 0;; ++frame) {
      // A frame count takes precedence over the end time. Otherwise the test looks at the time the
      // coming frame would reach: with dt 0.02 and an end of 1.0, the frame from 0.98 to 1.0 runs
      // and the next, reaching 1.02, does not. The small margin absorbs rounding in the summed
      // time.
      if (options.frames) {
        if (frame >= *options.frames) break;
      } else if (bounded && engine->unscaledTime() + (frame ? dt : 0) > endTime + 1e-6) {
        break;
      }
      const std::optional<double> frameTime = backend->BeginFrame();
      // No frame time means the backend has ended the run.
      if (!frameTime) break;
      engine->Step(*frameTime);
      backend->EndFrame();
      CheckWrites();
      if (quit || engine->quitRequested()) break;
      // A finished bot ends the run early only if no length was asked for.
      if (bot && bot->finished() && !options.seconds && !options.frames) {
        if (bot->dayOver()) Log::Info("Autoplay: the day is over");
        break;
      }
    }
    backend->Close();
    // Quit callbacks go out before the store is synced, so values they save are included.
    engine->SendApplicationQuit();
    if (store) store->SyncForExit();
    // Steps never reached are only warned about; they do not change the exit status.
    for (; nextStep < script.steps.size(); ++nextStep) {
      const Step& s = script.steps[nextStep];
      Log::Warning("script line {}: the run ended before this step", s.line);
    }
    // Buffered text may fail only when flushed, so both streams are flushed before the last check.
    std::fflush(out);
    if (logFile) std::fflush(logFile);
    CheckWrites();
    if (bot && bot->stuck()) ++failures;
    return failures > 0 || writeFailed ? 1 : 0;
  }
};

// The options and the registry are kept by reference and must outlive the runner.
Runner::Runner(const Options& options, const reflect::Registry& registry, ContentSources content,
               Script script)
    : impl_(std::make_unique<Impl>(options, registry, std::move(content), std::move(script))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
Runner::~Runner() = default;

// Call before Run: the console sink takes the stream during Start and would not follow a later
// change.
void Runner::SetOutput(std::FILE* out) {
  impl_->out = out;
}

void Runner::SetBackend(std::unique_ptr<Backend> backend) {
  impl_->backend = std::move(backend);
}

// Start's -1 is the only value that leads on to the loop.
int Runner::Run() {
  const int started = impl_->Start();
  if (started >= 0) return started;
  return impl_->Loop();
}

}  // namespace sd::app
