#pragma once
// A desktop frontend under a private X server: each test program starts its own Xvfb (Mesa's
// software GL draws the frames), opens the real backend on a small world built in code, and
// reads the frames back. Without Xvfb on the machine the tests skip.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/backend.h"
#include "app/desktop/desktop.h"
#include "app/options.h"
#include "platform/core/core.h"
#include "platform/reflect/registry.h"
#include "platform/render/render.h"
#include "platform/services/services.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"
#include "tests/frontend/xvfb.h"

namespace sd::test {

struct Pixel {
  int r, g, b;
  bool Red() const { return r > 150 && g < 60 && b < 60; }
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// The world the frontend draws: systems (which outlive the engine), services, a store, and
// the backend with frame capture on.
struct FrontendWorld {
  std::filesystem::path dir;
  InputSystem input;
  EventSystem events;
  RenderSystem render;
  reflect::Registry registry;
  app::Options options;
  std::unique_ptr<Store> store;
  std::unique_ptr<Services> services;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<app::Backend> backend;
  desktop::DesktopBackend* desktop = nullptr;

  FrontendWorld() {
    dir = std::filesystem::temp_directory_path() /
          ("sd-frontend-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "assets");
    Assets::SetContentDir(dir.string());
    Assets::UnloadAll();
    store = Store::Open(dir);
    Prefs::Install(store.get());
    ServicesConfig config;
    config.dataDir = dir;
    config.screenWidth = 1280;
    config.screenHeight = 720;
    services = std::make_unique<Services>(Settings{}, config);
    engine = std::make_unique<Engine>();
    engine->AddSystem(&input);
    engine->AddSystem(&events);
    engine->AddSystem(&render);
    options.screenWidth = 1280;
    options.screenHeight = 720;
    options.fps = 0;  // as fast as the software renderer goes
  }

  ~FrontendWorld() {
    if (backend) backend->Close();
    backend.reset();
    engine.reset();
    services.reset();
    Prefs::Install(nullptr);
    store.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Opens the window; false when this machine cannot show one.
  bool Open() {
    if (!Xvfb::Get().running()) return false;
    backend = app::MakeDesktopBackend();
    if (!backend) return false;
    desktop = static_cast<desktop::DesktopBackend*>(backend.get());
    desktop->SetCaptureFrames(true);
    app::BackendContext context{*engine, *services, registry, options};
    return backend->Open(context);
  }

  // Runs frames through the backend as the runner does; false when the backend ended the run.
  bool Frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      auto dt = backend->BeginFrame();
      if (!dt) return false;
      engine->Step(*dt);
      backend->EndFrame();
    }
    return true;
  }

  // Runs frames for `seconds` of wall-clock time.
  bool RunFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
      if (!Frames()) return false;
    return true;
  }

  // A pixel of the last frame; (0, 0) is the top-left corner.
  Pixel At(int x, int y) const {
    const auto& f = desktop->lastFrame();
    const size_t i = (size_t(y) * size_t(desktop->width()) + size_t(x)) * 4;
    return {f[i], f[i + 1], f[i + 2]};
  }

  // A camera at the origin's height one, five metres back, looking along +Z, and a sun.
  SceneObject& MakeCameraAndSun(Vec3 sunEuler = {50, 0, 0}) {
    SceneObject& cam = engine->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetLocalPosition({0, 1, -5});
    cam.AddComponent<Camera>();
    SceneObject& sun = engine->CreateObject("Sun");
    sun.transform().SetLocalEulerAngles(sunEuler);
    auto& light = sun.AddComponent<Light>();
    light.type = LightType::Directional;
    return cam;
  }

  SceneObject& MakeBox(const std::string& name, Vec3 position, Vec3 scale, Color color,
                       PrimitiveType mesh = PrimitiveType::Box) {
    SceneObject& o = engine->CreateObject(name);
    o.transform().SetLocalPosition(position);
    o.transform().SetLocalScale(scale);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    auto material = std::make_shared<Material>(name);
    material->SetColor(color);
    r.sharedMaterials = {material};
    return o;
  }

  SceneObject& MakeCanvas(const std::string& name) {
    SceneObject& o = engine->CreateObject(name);
    o.AddComponent<RectTransform>();
    o.AddComponent<Canvas>();
    return o;
  }

  // A widget centred on `pos` (canvas units from the canvas centre; the canvas is 1920 x 1080
  // units on the 1280 x 720 window).
  SceneObject& MakeWidget(const std::string& name, SceneObject& parent, Vec2 pos, Vec2 size) {
    SceneObject& o = engine->CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.sizeDelta = size;
    rt.SetAnchoredPosition(pos);
    return o;
  }
};

#define SD_REQUIRE_DISPLAY(world)                                      \
  do {                                                                 \
    if (!::sd::test::Xvfb::Get().running()) GTEST_SKIP() << "no Xvfb"; \
    ASSERT_TRUE((world).Open()) << "the desktop backend did not open"; \
  } while (0)

}  // namespace sd::test
