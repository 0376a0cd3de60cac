/*
 * Creates a frame system for each platform module in the build, registers it with the engine and
 * owns it until the run ends. The module bridges go in first, then the systems in the order the
 * frame needs. Input and event system are also kept as plain pointers, which stay null when their
 * module is left out.
 */
#include "app/platform_systems.h"

#include "app/modules.h"
#include "platform/core/core.h"

namespace sd::app {

struct PlatformSystems::Impl {
  // May dangle by the time of destruction; the destructor compares only its address until it knows
  // the engine is alive.
  Engine& engine;
  std::vector<std::unique_ptr<System>> owned;
  InputSystem* input = nullptr;
  EventSystem* events = nullptr;

  // The engine gets a bare pointer, while `owned` keeps the object alive and remembers the order
  // for teardown.
  template <class T>
  T* Add() {
    auto s = std::make_unique<T>();
    T* raw = s.get();
    engine.AddSystem(raw);
    owned.push_back(std::move(s));
    return raw;
  }
  ~Impl() {
    // The engine usually goes first (its objects may still use the systems while it tears
    // its scenes down); only a living engine needs telling.
    if (Engine::CurrentOrNull() == &engine)
      for (auto it = owned.rbegin(); it != owned.rend(); ++it) engine.RemoveSystem(it->get());
    while (!owned.empty()) owned.pop_back();
  }
};

PlatformSystems::PlatformSystems(Engine& engine) : impl_(new Impl{engine, {}}) {
  InstallModuleBridges();
#ifdef SD_HAS_INPUT
  impl_->input = impl_->Add<InputSystem>();
#endif
#ifdef SD_HAS_UI
  impl_->events = impl_->Add<EventSystem>();
#endif
#ifdef SD_HAS_PHYSICS
  impl_->Add<PhysicsWorld>();
#endif
#ifdef SD_HAS_NAVIGATION
  impl_->Add<NavigationSystem>();
#endif
#ifdef SD_HAS_ANIMATION
  impl_->Add<AnimationSystem>();
#endif
#ifdef SD_HAS_RENDER
  impl_->Add<RenderSystem>();
#endif
#ifdef SD_HAS_AUDIO
  impl_->Add<AudioSystem>();
#endif
}

// Defaulted here, where Impl is complete, as unique_ptr needs to delete it.
PlatformSystems::~PlatformSystems() = default;
InputSystem* PlatformSystems::input() const {
  return impl_->input;
}
EventSystem* PlatformSystems::events() const {
  return impl_->events;
}

}  // namespace sd::app
