#pragma once
// The engine: scenes, the frame loop, callback lists, routines, delayed calls and destruction.
//
// Frame order (Engine::Step), which game code depends on:
//   1. input          systems' OnInput (script steps, devices, service polls)
//   2. Start          for components enabled since the last frame
//   3. fixed steps    FixedUpdate, then systems' OnFixedStep (physics and its triggers), per
//                     0.02 s of accumulated scaled time, at most maxFixedSteps per frame
//   4. Update
//   5. routines       resumed (next frame, timed waits, predicates)
//   6. delayed calls  Invoke
//   7. animation      systems' OnAnimate (root motion, OnAnimatorMove)
//   8. timelines      systems' OnTimelines
//   9. LateUpdate
//  10. render         systems' OnRender
//  11. destruction    of objects destroyed this frame
//  12. scene switch   a pending Load, or a finished LoadAsync
// Frame 0 runs at time 0 with a delta time of 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/scene_object.h"
#include "platform/core/time.h"

namespace sd {

namespace detail {
class Scheduler;
class CallbackLists;
}  // namespace detail

class Scene {
 public:
  explicit Scene(std::string name, int buildIndex = -1)
      : name_(std::move(name)), buildIndex_(buildIndex) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  // A live scene runs its objects; a staged one (being loaded, or a template being built)
  // holds them without callbacks.
  bool live() const { return live_; }

  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  size_t rootCount() const { return roots_.size(); }
  SceneObject& root(size_t i) const { return *roots_[i]; }
  // An object by "a/b/c" path of names from the root, inactive ones included.
  SceneObject* FindPath(std::string_view path) const;

 private:
  friend class Engine;
  friend class SceneObject;
  friend class Transform;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

// A scene being built, possibly over several frames.
class SceneJob {
 public:
  virtual ~SceneJob() = default;
  // Builds some more into `scene` (staged); true when finished. Errors are logged by the job.
  virtual bool Step(Scene& scene) = 0;
  virtual float progress() const = 0;  // 0..1
  // False when the scene could not be built (it then does not replace the current one).
  virtual bool ok() const { return true; }
};

// Where scenes come from: scene files (platform/reflect) or code (tests).
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual int BuildIndex(std::string_view name) const = 0;  // -1: not a scene
  virtual std::string NameOf(int buildIndex) const = 0;     // "" when none
  virtual std::unique_ptr<SceneJob> Begin(std::string_view name) = 0;
};

// Where templates come from; Build creates the template's root (staged) in `scene`.
class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  virtual SceneObject* Build(std::string_view name, Scene& scene) = 0;  // nullptr: logged error
  // Whether Build could find the template; asks quietly (nothing is logged).
  virtual bool Exists(std::string_view name) const = 0;
};

// Scenes and templates given as functions, for tests and tools.
class CodeSceneSource final : public SceneSource, public TemplateSource {
 public:
  using Builder = std::function<void(Scene&)>;
  using TemplateBuilder = std::function<SceneObject&(Scene&)>;
  void AddScene(std::string name, Builder build);
  void AddTemplate(std::string name, TemplateBuilder build);
  int BuildIndex(std::string_view name) const override;
  std::string NameOf(int buildIndex) const override;
  std::unique_ptr<SceneJob> Begin(std::string_view name) override;
  SceneObject* Build(std::string_view name, Scene& scene) override;
  bool Exists(std::string_view name) const override;

 private:
  std::vector<std::pair<std::string, Builder>> scenes_;
  std::vector<std::pair<std::string, TemplateBuilder>> templates_;
};

// A LoadAsync in progress. It ends either way: replaced (isDone, progress 1) or failed
// (isDone and failed, with the reason in error(); the old scene stays). A load fails when the
// scene is not in the scene list, when its description has problems, or when another load
// replaces it before it is done.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const std::string& sceneName() const { return sceneName_; }
  // Called once when the new scene has replaced the old one (not when the load fails).
  std::function<void()> completed;

 private:
  friend class Engine;
  void Fail(std::string why);
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  std::string sceneName_;
};

// Hooks of the engine's modules into the frame (physics, animation, UI, services, ...).
class System {
 public:
  virtual ~System() = default;
  virtual void OnInput() {}
  virtual void OnFixedStep(float /*dt*/) {}
  virtual void OnAnimate(float /*dt*/) {}
  virtual void OnTimelines(float /*dt*/) {}
  virtual void OnRender() {}
  virtual void OnFrameEnd() {}
  virtual void OnSceneUnloaded(Scene&) {}
  virtual void OnSceneLoaded(Scene&) {}
  // A load that could not happen (Load, LoadAsync or LoadNow); the engine has logged why.
  virtual void OnSceneLoadFailed(std::string_view /*name*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnQuit() {}
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // The engine of this thread's game; one exists at a time.
  static Engine& Current();
  static Engine* CurrentOrNull();

  // ---- frame ----
  void Step(double unscaledDeltaTime);
  uint64_t frameCount() const;
  double time() const;
  double unscaledTime() const;
  void SetMaxFixedStepsPerFrame(int steps);
  void AddSystem(System* system);  // not owned; run in the order added
  void RemoveSystem(System* system);
  // The first added system of type T (modules find their own system through it).
  template <class T>
  T* FindSystem() const {
    for (System* s : systems())
      if (T* t = dynamic_cast<T*>(s)) return t;
    return nullptr;
  }
  const std::vector<System*>& systems() const;

  // ---- scenes ----
  void SetSceneSource(SceneSource* source);
  void SetTemplateSource(TemplateSource* source);
  SceneSource* sceneSource() const;
  Scene& activeScene();
  Scene& persistentScene();
  // Replaces the active scene at the end of the frame; an unknown name logs an error and
  // changes nothing.
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  // Builds the scene over several frames; progress climbs to 0.9, then the scene replaces the
  // old one and isDone becomes true. A scene that cannot load logs an error and ends the
  // operation failed (at once for an unknown name).
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  // Builds and switches at once, outside a frame (start-up and tests).
  bool LoadSceneNow(std::string_view name);
  // Moves a root object to the persistent scene, which survives scene changes.
  void DontDestroyOnLoad(SceneObject& object);

  // ---- objects ----
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Whether a template of that name exists; nothing is logged (Instantiate logs a missing one).
  bool TemplateExists(std::string_view templateName) const;
  // A new object from a template, named "<name>(Clone)"; nullptr (logged) when it has none.
  SceneObject* Instantiate(std::string_view templateName, SceneObject* parent = nullptr);
  SceneObject* Instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                           SceneObject* parent = nullptr);
  // Builds a staged object into a live scene (used by Instantiate and the scene reader).
  void Activate(SceneObject& stagedRoot, Scene& target, SceneObject* parent);
  // Destroyed at the end of this frame (or after `delay` seconds of game time). From the call
  // on, the object (with its subtree) or component is not found and gets no further
  // callbacks, messages, routines or delayed calls, apart from its own OnDisable and OnDestroy
  // when it is freed. Destroying twice is a no-op.
  void Destroy(SceneObject* object, float delay = 0);
  void Destroy(Component* component, float delay = 0);
  // Active objects only, in every live scene; objects being destroyed are not found.
  SceneObject* Find(std::string_view nameOrPath);
  SceneObject* FindWithTag(std::string_view tag);
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag);
  // Components of type T (or derived from it) on active objects of the live scenes (inactive
  // ones too when asked), enabled or not, in order of creation within each concrete type.
  // The engine keeps an index by component type, so the cost follows the number of matching
  // components, not the size of the scene.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false);

  // ---- application ----
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();  // OnApplicationQuit, then systems' OnQuit
  void Quit();                 // the frontend ends after this frame
  bool quitRequested() const;

  // Logs an error thrown by a callback, naming the component and object.
  static void ReportError(const Component& c, const char* callback, const char* what);

  // ---- internals for modules ----
  detail::Scheduler& scheduler();
  // Live objects in hierarchy order; objects being destroyed are skipped with their subtree.
  template <class F>
  void ForEachLiveObject(F&& f, bool includeInactive = false);

 private:
  friend class SceneObject;
  friend class Component;
  friend class Time;
  friend class Transform;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<Scene*> LiveScenes();

  // Component state transitions.
  void OnBecameLive(Component& c);
  void OnBecameDead(Component& c);
  void OnComponentDestroyed(Component& c);
  // Takes a component (or every component of a subtree) out of every pass at once.
  void Retire(Component& c);
  void RetireTree(SceneObject& o);
  // The index by type behind FindObjectsOfType.
  void Index(Component& c);
  void Unindex(Component& c);
  size_t IndexedTypeCount() const;
  const std::vector<Component*>& Indexed(uint32_t typeId) const;
  static bool Findable(const Component& c, bool includeInactive) {
    const SceneObject& o = *c.object_;
    return !c.destroyPending_ &&
           (includeInactive ? o.scene_->live_ && !o.beingDestroyed() : o.inHierarchy_);
  }
  // Calls f(T*) for each findable component of type T until it returns true.
  template <class T, class F>
  void ForEachOfType(bool includeInactive, F&& f);
  void FailLoad(AsyncOperation& op, std::string_view name, std::string why);
  bool KnownScene(std::string_view name);  // false: logged and failed
  void SupersedeAsync(std::string_view by);
  void DestroyNow(SceneObject& o);
  void DestroyNow(Component& c);
  void ProcessDestruction();
  void ProcessSceneLoad();
  void SwitchTo(std::unique_ptr<Scene> scene);
  void Place(SceneObject& stagedRoot, Scene& target, SceneObject* parent);
  SceneObject* InstantiateImpl(std::string_view templateName, SceneObject* parent,
                               const Vec3* position, const Quat* rotation);
};

// Scene loading as game code says it.
class SceneManager {
 public:
  static void LoadScene(std::string_view name) { Engine::Current().LoadScene(name); }
  static void LoadScene(int buildIndex) { Engine::Current().LoadScene(buildIndex); }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
    return Engine::Current().LoadSceneAsync(name);
  }
  static Scene& GetActiveScene() { return Engine::Current().activeScene(); }
  static bool TemplateExists(std::string_view name) {
    return Engine::Current().TemplateExists(name);
  }
};

// Shorthands for game code.
inline SceneObject* Find(std::string_view name) {
  return Engine::Current().Find(name);
}
inline void Destroy(SceneObject* o, float delay = 0) {
  Engine::Current().Destroy(o, delay);
}
inline void Destroy(Component* c, float delay = 0) {
  Engine::Current().Destroy(c, delay);
}

template <class F>
void Engine::ForEachLiveObject(F&& f, bool includeInactive) {
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    if ((!includeInactive && !o.activeInHierarchy()) || o.destroyPending()) return;
    f(o);
    for (size_t i = 0; i < o.childCount(); ++i) walk(o.child(i));
  };
  for (Scene* s : LiveScenes())
    for (size_t i = 0; i < s->rootCount(); ++i) walk(s->root(i));
}

template <class T, class F>
void Engine::ForEachOfType(bool includeInactive, F&& f) {
  // Every component of one ComponentType is of one C++ type, so whether a type's components
  // are T's is decided once per type, on any one of them.
  thread_local std::vector<int8_t> isT;  // by type id: -1 not known yet, 0 no, 1 yes
  const size_t types = IndexedTypeCount();
  if (isT.size() < types) isT.resize(types, -1);
  for (uint32_t id = 0; id < types; ++id) {
    const std::vector<Component*>& items = Indexed(id);
    if (items.empty() || isT[id] == 0) continue;
    for (size_t i = 0; i < items.size(); ++i) {
      Component* c = items[i];
      if (!c) continue;
      if (isT[id] < 0) isT[id] = dynamic_cast<T*>(c) != nullptr;
      if (!isT[id]) break;
      if (!Findable(*c, includeInactive)) continue;
      T* t;
      if constexpr (std::is_base_of_v<Component, T>)
        t = static_cast<T*>(c);
      else
        t = dynamic_cast<T*>(c);
      if (f(t)) return;
    }
  }
}

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  ForEachOfType<T>(includeInactive, [&](T* t) { return (found = t) != nullptr; });
  return found;
}

template <class T>
std::vector<T*> Engine::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  ForEachOfType<T>(includeInactive, [&](T* t) {
    out.push_back(t);
    return false;
  });
  return out;
}

}  // namespace sd
