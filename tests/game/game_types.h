#pragma once
// What every game fixture shares: every type a scene can name (the platform's modules, then the
// game's folders through the one registration the app uses), a Probe that counts the calls an
// event list makes, and a store of its own in a fresh folder for each test.

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "game/register.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/reflect/registry.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace sd::game::test {

inline void RegisterAllTypes(reflect::Registry& r) {
  RegisterRenderTypes(r);
  RegisterAudioTypes(r);
  RegisterAnimationTypes(r);
  RegisterPhysicsTypes(r);
  RegisterNavigationTypes(r);
  RegisterInputTypes(r);
  RegisterUiTypes(r);
  RegisterGameTypes(r);
}

// Counts the calls of an event list ({target: Probes/A, call: Probe.Hit}).
class Probe final : public Component {
 public:
  int hits = 0;
  void Hit() { ++hits; }
};

// Every type, and the Probe.
inline void RegisterAllTypesWithProbe(reflect::Registry& r) {
  RegisterAllTypes(r);
  r.Component<Probe>("Probe").field("hits", &Probe::hits).operation("Hit", &Probe::Hit);
}

// The store the game reads, in a fresh folder that goes when the test ends.
class TestStore {
 public:
  explicit TestStore(const char* prefix = "sd-game") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    dir_ = ::mkdtemp(pattern.data());
    store_ = Store::Open(dir_);
    Prefs::Install(store_.get());
  }
  ~TestStore() {
    Prefs::Install(nullptr);
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Store> store_;
};

}  // namespace sd::game::test
