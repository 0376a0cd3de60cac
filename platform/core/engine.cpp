/*
 * Drives the frame, the component lifecycle, destruction and scene changes, all through one state
 * block that the Time functions read too. Step advances the clocks, runs the waiting Start calls
 * and merges the callback lists, then goes through fixed steps, updates, animation and rendering.
 * Destroy and LoadScene leave requests that Step carries out after rendering, so objects stay
 * allocated while the frame's callbacks run. Scenes and templates come from sources that the
 * engine holds as raw pointers, like its systems, so these must outlive their use.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/event_list.h"
#include "platform/core/internal/callback_list.h"
#include "platform/core/internal/scheduler.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace sd {

namespace {
// Held per thread: on a thread that did not create the engine this is null, and the Time functions
// return their defaults there.
thread_local Engine* gCurrent = nullptr;
// Lets a sum that rounding left a hair below the fixed step still count as a full step.
constexpr double kStepEpsilon = 1e-9;
constexpr int kMaxDestroyRounds = 16;

const char* CallbackName(Callback c) {
  switch (c) {
    case Callback::FixedUpdate:
      return "FixedUpdate";
    case Callback::Update:
      return "Update";
    case Callback::LateUpdate:
      return "LateUpdate";
    case Callback::OnApplicationPause:
      return "OnApplicationPause";
    case Callback::OnApplicationFocus:
      return "OnApplicationFocus";
    case Callback::OnApplicationQuit:
      return "OnApplicationQuit";
    case Callback::Count:
      break;
  }
  return "?";
}

// Runs one callback and turns an exception into a logged error, so a failing component does not
// keep the others from being called.
template <class F>
void Guarded(Component& c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Engine::ReportError(c, what, e.what());
  } catch (...) {
    Engine::ReportError(c, what, "unknown error");
  }
}

bool Doomed(const SceneObject* o) {
  return o->beingDestroyed();
}
}  // namespace

// Walks up the parents, so marking only the root of a destroyed subtree is enough to make every
// object below it count as going.
bool SceneObject::beingDestroyed() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (o->destroyPending_) return true;
  return false;
}

struct Engine::Impl {
  // Clock.
  uint64_t frame = 0;
  bool stepped = false;
  double time = 0, unscaledTime = 0, dt = 0, udt = 0, fixedAccum = 0;
  float fixedDt = 0.02f, timeScale = 1;
  bool inFixed = false;
  int maxFixedSteps = 8;

  std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled");
  std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  // Templates are built here, apart from the live scenes, and move to their target through Place.
  // The constructor marks only the other two scenes live.
  std::unique_ptr<Scene> staging = std::make_unique<Scene>("(staging)");

  // Optional because each list is constructed with the callback it serves, which the constructor
  // fills in.
  std::array<std::optional<detail::CallbackList>, size_t(Callback::Count)> lists;
  std::vector<Component*> startQueue;
  detail::Scheduler scheduler;
  std::vector<System*> systems;
  SceneSource* sceneSource = nullptr;
  TemplateSource* templateSource = nullptr;

  std::vector<SceneObject*> destroyObjects;
  std::vector<Component*> destroyComponents;

  // Every component that exists, by ComponentType::id, in order of creation; freed ones leave
  // a hole until the next compaction.
  struct TypeIndex {
    std::vector<Component*> items;
    size_t holes = 0;
  };
  std::vector<TypeIndex> byType;

  // Holds a single name, so of several LoadScene calls in one frame the last valid one wins.
  std::optional<std::string> pendingLoad;
  struct AsyncLoad {
    std::shared_ptr<AsyncOperation> op;
    std::unique_ptr<SceneJob> job;
    std::unique_ptr<Scene> scene;
    bool built = false;
  };
  std::optional<AsyncLoad> async;
  bool quit = false;

  Impl() {
    for (size_t i = 0; i < lists.size(); ++i) lists[i].emplace(Callback(i));
    active->live_ = true;
    persistent->live_ = true;
  }
  detail::CallbackList& list(Callback c) { return *lists[size_t(c)]; }
};

// ---- lifetime ----

Engine::Engine() : impl_(std::make_unique<Impl>()) {
  SD_ASSERT(gCurrent == nullptr, "only one Engine may exist at a time");
  gCurrent = this;
  detail::gCurrentScheduler = &impl_->scheduler;
  // Every new engine starts from the same seed, so game code draws the same random sequence after
  // each start.
  Random::InitState(Random::kDefaultSeed);
  Log::SetClock([] { return gCurrent ? gCurrent->impl_->unscaledTime : 0.0; });
}

Engine::~Engine() {
  Impl& m = *impl_;
  // An unfinished load is dropped before the teardown, along with the scene it was building.
  m.async.reset();
  auto teardown = [&](Scene& s) {
    // Reads the list afresh each time round, because DestroyNow removes the root and OnDestroy
    // callbacks may change the list.
    while (!s.roots_.empty()) {
      SceneObject* root = s.roots_.back().get();
      root->destroyPending_ = true;
      DestroyNow(*root);
    }
  };
  teardown(*m.active);
  teardown(*m.persistent);
  m.staging->roots_.clear();
  // The scheduler is cleared after the objects are gone, since destroying components still stops
  // routines and cancels delayed calls through it. For the same reason gCurrent stays set until
  // then: callbacks may ask for the current engine.
  m.scheduler.Clear();
  Log::SetClock(nullptr);
  gCurrent = nullptr;
  detail::gCurrentScheduler = nullptr;
}

Engine& Engine::Current() {
  SD_ASSERT(gCurrent != nullptr, "no Engine exists");
  return *gCurrent;
}
Engine* Engine::CurrentOrNull() {
  return gCurrent;
}
detail::Scheduler& Engine::scheduler() {
  return impl_->scheduler;
}

void Engine::ReportError(const Component& c, const char* callback, const char* what) {
  Log::Error("{}.{} on '{}': {}", c.typeName(), callback, c.gameObject().path(), what);
}

// ---- component states ----

void Engine::OnBecameLive(Component& c) {
  // A component that is already retired must not get back into the callback lists when its object
  // is refreshed.
  if (c.destroyPending_) return;
  Impl& m = *impl_;
  c.live_ = true;
  for (size_t k = 0; k < size_t(Callback::Count); ++k)
    if (c.type_->Has(Callback(k))) m.list(Callback(k)).Add(c, c.slots_[k]);
  if (!c.started_) {
    if (!c.type_->start)
      c.started_ = true;
    else if (c.startSlot_ < 0) {
      c.startSlot_ = int32_t(m.startQueue.size());
      m.startQueue.push_back(&c);
    }
  }
  // Comes last, so the component is already live and registered if its OnEnable disables it or
  // destroys it.
  if (c.type_->onEnable) Guarded(c, "OnEnable", [&] { c.type_->onEnable(c); });
}

// Leaves any entry in the start queue alone. Step skips entries that are not live and clears their
// slot, so the component is queued again the next time it becomes live.
void Engine::OnBecameDead(Component& c) {
  Impl& m = *impl_;
  c.live_ = false;
  for (size_t k = 0; k < size_t(Callback::Count); ++k)
    if (c.slots_[k] != -1) m.list(Callback(k)).Remove(c.slots_[k], c);
  if (c.type_->onDisable) Guarded(c, "OnDisable", [&] { c.type_->onDisable(c); });
}

// Cuts a component off from callbacks, Start, routines and delayed calls at once, while its memory
// stays until ProcessDestruction frees it.
void Engine::Retire(Component& c) {
  Impl& m = *impl_;
  c.destroyPending_ = true;
  // live_ stays: OnDisable still comes when the component is freed.
  for (size_t k = 0; k < size_t(Callback::Count); ++k)
    if (c.slots_[k] != -1) m.list(Callback(k)).Remove(c.slots_[k], c);
  if (c.startSlot_ >= 0) {
    // The entry is nulled rather than erased, because other components keep their positions in
    // this queue.
    m.startQueue[size_t(c.startSlot_)] = nullptr;
    c.startSlot_ = -1;
  }
  if (c.routines_) m.scheduler.StopAll(c);
  m.scheduler.CancelInvokes(c);
}

// The Transform is left out, as its object still needs it until both are freed together.
void Engine::RetireTree(SceneObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i)
    if (o.components_[i].get() != o.transform_) Retire(*o.components_[i]);
  for (size_t i = 0; i < o.children_.size(); ++i) RetireTree(*o.children_[i]);
}

void Engine::Index(Component& c) {
  auto& byType = impl_->byType;
  const uint32_t id = c.type_->id;
  if (id >= byType.size()) byType.resize(id + 1);
  // Remembering the position lets Unindex find the entry without a search. The compaction there
  // has to keep this number up to date.
  c.indexSlot_ = int32_t(byType[id].items.size());
  byType[id].items.push_back(&c);
}

void Engine::Unindex(Component& c) {
  if (c.indexSlot_ < 0 || !c.type_) return;
  auto& byType = impl_->byType;
  const uint32_t id = c.type_->id;
  const size_t slot = size_t(c.indexSlot_);
  c.indexSlot_ = -1;
  // A component of another engine's scene (a test's standalone scene) is not ours to remove.
  if (id >= byType.size() || slot >= byType[id].items.size() || byType[id].items[slot] != &c)
    return;
  Impl::TypeIndex& t = byType[id];
  t.items[slot] = nullptr;
  // Compacts only with at least 64 holes that make up half the list or more, so the cost is spread
  // over many removals. With 100 items the 64th hole triggers it and 36 remain; with 200 items it
  // waits for the 100th.
  if (++t.holes < 64 || t.holes * 2 < t.items.size()) return;
  size_t out = 0;
  for (Component* x : t.items) {
    if (!x) continue;
    x->indexSlot_ = int32_t(out);
    t.items[out++] = x;
  }
  t.items.resize(out);
  t.holes = 0;
}

size_t Engine::IndexedTypeCount() const {
  return impl_->byType.size();
}

const std::vector<Component*>& Engine::Indexed(uint32_t typeId) const {
  // The list may contain null holes, which callers must skip, and typeId must be below
  // IndexedTypeCount().
  return impl_->byType[typeId].items;
}

// Covers components freed without Retire, as in a scene switch, and whatever the last callbacks
// registered or started. Steps that Retire already did are skipped through the cleared slots.
void Engine::OnComponentDestroyed(Component& c) {
  Impl& m = *impl_;
  for (size_t k = 0; k < size_t(Callback::Count); ++k)
    if (c.slots_[k] != -1) m.list(Callback(k)).Remove(c.slots_[k], c);
  if (c.startSlot_ >= 0) {
    m.startQueue[size_t(c.startSlot_)] = nullptr;
    c.startSlot_ = -1;
  }
  if (c.routines_) m.scheduler.StopAll(c);
  m.scheduler.CancelInvokes(c);
}

// ---- frame ----

void Engine::Step(double unscaledDeltaTime) {
  Impl& m = *impl_;
  // The first step has a delta of zero and stays frame 0, so time spent before it never enters the
  // game's clocks.
  if (!m.stepped) {
    unscaledDeltaTime = 0;
    m.stepped = true;
  } else {
    ++m.frame;
  }
  m.udt = unscaledDeltaTime;
  m.unscaledTime += unscaledDeltaTime;
  m.dt = unscaledDeltaTime * m.timeScale;
  m.time += m.dt;
  m.scheduler.BeginFrame(m.frame, m.time, m.unscaledTime);

  // Systems are walked by index here and below, because a call may add a system and reallocate the
  // vector, which would break iterators.
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnInput();

  // Start, for everything that became live since the last frame (including components that
  // appear during this pass).
  for (size_t i = 0; i < m.startQueue.size(); ++i) {
    Component* c = m.startQueue[i];
    if (!c) continue;
    c->startSlot_ = -1;
    // A component disabled since it was queued gets no Start now; OnBecameLive queues it again
    // later.
    if (!c->live_ || c->started_) continue;
    c->started_ = true;
    Guarded(*c, "Start", [&] { c->type_->start(*c); });
  }
  m.startQueue.clear();
  // Merging after the Start pass gives components that became live in it their first Update in
  // this same frame. Those that become live later wait for the next merge.
  for (auto& l : m.lists) l->Merge();

  auto dispatch = [&](Callback k) {
    for (auto& bucket : m.list(k).buckets()) {
      ComponentType::Fn fn = k == Callback::FixedUpdate ? bucket.type->fixedUpdate
                             : k == Callback::Update    ? bucket.type->update
                                                        : bucket.type->lateUpdate;
      auto& items = bucket.items;
      // The bucket does not grow during the loop, since additions go to the pending list. A
      // component removed by an earlier callback shows up as null.
      const size_t n = items.size();
      for (size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        if (!c) continue;
        try {
          fn(*c);
        } catch (const std::exception& e) {
          ReportError(*c, CallbackName(k), e.what());
        } catch (...) {
          ReportError(*c, CallbackName(k), "unknown error");
        }
      }
    }
  };

  m.fixedAccum += m.dt;
  int steps = 0;
  // Spends the accumulated time in whole fixed steps. With a step of 0.02, a frame of 0.05 runs
  // two and carries about 0.01 over to the next frame.
  while (m.fixedAccum + kStepEpsilon >= m.fixedDt && steps < m.maxFixedSteps) {
    // While this is set, Time::deltaTime() returns the fixed step instead of the frame's delta.
    m.inFixed = true;
    dispatch(Callback::FixedUpdate);
    for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnFixedStep(m.fixedDt);
    m.inFixed = false;
    m.fixedAccum -= m.fixedDt;
    ++steps;
  }
  // When the limit is reached, the backlog is cut to one step at most, or a long stall would slow
  // down the following frames as well. A frame of 0.5 at a step of 0.02 runs 8 steps, and the
  // remaining 0.34 becomes 0.02.
  if (steps == m.maxFixedSteps) m.fixedAccum = std::min<double>(m.fixedAccum, m.fixedDt);

  dispatch(Callback::Update);
  m.scheduler.ResumeRoutines();
  m.scheduler.RunInvokes();
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnAnimate(float(m.dt));
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnTimelines(float(m.dt));
  dispatch(Callback::LateUpdate);
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnRender();
  // Destruction comes before the scene load because its lists hold raw pointers to objects that a
  // scene switch would free.
  ProcessDestruction();
  ProcessSceneLoad();
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnFrameEnd();
}

uint64_t Engine::frameCount() const {
  return impl_->frame;
}
double Engine::time() const {
  return impl_->time;
}
double Engine::unscaledTime() const {
  return impl_->unscaledTime;
}
void Engine::SetMaxFixedStepsPerFrame(int steps) {
  // At least one step is allowed, as with zero FixedUpdate would never run.
  impl_->maxFixedSteps = std::max(1, steps);
}

void Engine::AddSystem(System* system) {
  // The engine does not own the system. Systems are called in the order they were added.
  impl_->systems.push_back(system);
}
void Engine::RemoveSystem(System* system) {
  std::erase(impl_->systems, system);
}
const std::vector<System*>& Engine::systems() const {
  return impl_->systems;
}

// ---- destruction ----

void Engine::Destroy(SceneObject* object, float delay) {
  // Repeated calls are ignored, as are calls on an object whose ancestor is already going, so an
  // object is not queued twice.
  if (!object || Doomed(object)) return;
  if (delay > 0) {
    impl_->scheduler.InvokeLater(
        nullptr,
        [ref = Ref<SceneObject>(object)] {
          if (ref) Engine::Current().Destroy(ref.get());
        },
        delay);
    return;
  }
  object->destroyPending_ = true;
  RetireTree(*object);
  impl_->destroyObjects.push_back(object);
}

void Engine::Destroy(Component* component, float delay) {
  if (!component || component->destroyPending_ || Doomed(&component->gameObject())) return;
  // Every object needs its Transform for as long as it exists, so it can only go along with the
  // object.
  if (component == &component->transform()) {
    Log::Error("Can't destroy the Transform of '{}'; destroy the object instead",
               component->gameObject().path());
    return;
  }
  if (delay > 0) {
    impl_->scheduler.InvokeLater(
        nullptr,
        [ref = Ref<Component>(component)] {
          if (ref) Engine::Current().Destroy(ref.get());
        },
        delay);
    return;
  }
  Retire(*component);
  // Retire has silenced the component; OnDisable and OnDestroy follow when ProcessDestruction
  // reaches it.
  impl_->destroyComponents.push_back(component);
}

void Engine::DestroyNow(SceneObject& o) {
  // Switch the subtree off (OnDisable, routines stopped), then OnDestroy, then free.
  o.dying_ = true;
  o.Refresh();
  // Tells the whole subtree before anything in it is freed, so an OnDestroy can still look at its
  // parents, children and sibling components. A component that never woke gets no OnDestroy.
  std::function<void(SceneObject&)> notify = [&](SceneObject& x) {
    x.dying_ = true;
    for (size_t i = 0; i < x.components_.size(); ++i) {
      Component& c = *x.components_[i];
      if (c.routines_) impl_->scheduler.StopAll(c);
      if (c.awoken_ && c.type_->onDestroy && &c != x.transform_)
        Guarded(c, "OnDestroy", [&] { c.type_->onDestroy(c); });
      OnComponentDestroyed(c);
    }
    for (size_t i = 0; i < x.children_.size(); ++i) notify(*x.children_[i]);
  };
  notify(o);
  auto& siblings = o.siblings();
  // Searched only now, because the callbacks above may have changed the sibling list.
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& u) { return u.get() == &o; });
  if (it == siblings.end()) return;
  // Taken out of the list before it is freed, so that the list no longer holds the object while
  // destructors run.
  std::unique_ptr<SceneObject> owned = std::move(*it);
  siblings.erase(it);
  owned.reset();
}

void Engine::DestroyNow(Component& c) {
  SceneObject& o = c.gameObject();
  // Retire left live_ set, so a component that was live gets its OnDisable here, ahead of
  // OnDestroy.
  if (c.live_) OnBecameDead(c);
  if (c.routines_) impl_->scheduler.StopAll(c);
  if (c.awoken_ && c.type_->onDestroy) Guarded(c, "OnDestroy", [&] { c.type_->onDestroy(c); });
  OnComponentDestroyed(c);
  auto it = std::find_if(o.components_.begin(), o.components_.end(),
                         [&](auto& u) { return u.get() == &c; });
  if (it != o.components_.end()) o.components_.erase(it);
}

void Engine::ProcessDestruction() {
  Impl& m = *impl_;
  // An OnDestroy may destroy more, which the next round picks up. The limit stops callbacks that
  // keep creating and destroying from hanging the frame; what is left waits for the next call.
  for (int round = 0; round < kMaxDestroyRounds; ++round) {
    if (m.destroyObjects.empty() && m.destroyComponents.empty()) return;
    // The lists are moved out first, because callbacks append to the members while these copies
    // are walked.
    auto components = std::move(m.destroyComponents);
    m.destroyComponents.clear();
    auto objects = std::move(m.destroyObjects);
    m.destroyObjects.clear();
    // Components go first, since one may sit on an object in the other list and would be freed
    // with it.
    for (Component* c : components) DestroyNow(*c);
    // An object whose parent is also going is freed with the parent.
    std::erase_if(objects, [](SceneObject* o) { return o->parent() && Doomed(o->parent()); });
    for (SceneObject* o : objects) DestroyNow(*o);
  }
}

// ---- scenes ----

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  // With a parent, the object joins the parent's scene, even if that is not the scene this was
  // called on.
  Scene& owner = parent ? *parent->scene_ : *this;
  auto owned = std::unique_ptr<SceneObject>(new SceneObject(owner, std::move(name)));
  SceneObject& o = *owned;
  o.parent_ = parent;
  (parent ? parent->children_ : owner.roots_).push_back(std::move(owned));
  // Refresh runs once the object is linked to its parent and stored in its list.
  o.Refresh();
  return o;
}

SceneObject* Scene::FindPath(std::string_view path) const {
  const size_t slash = path.find('/');
  // For 'A/B/C' the root must be named A and its Transform looks up 'B/C'. Several roots can share
  // a name, so when one lacks the rest of the path the search moves on to the next.
  const std::string_view first = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
  }
  return nullptr;
}

void Engine::SetSceneSource(SceneSource* source) {
  impl_->sceneSource = source;
}
void Engine::SetTemplateSource(TemplateSource* source) {
  impl_->templateSource = source;
}
SceneSource* Engine::sceneSource() const {
  return impl_->sceneSource;
}
Scene& Engine::activeScene() {
  return *impl_->active;
}
Scene& Engine::persistentScene() {
  return *impl_->persistent;
}

std::vector<Scene*> Engine::LiveScenes() {
  return {impl_->active.get(), impl_->persistent.get()};
}

static std::string NotListed(std::string_view name) {
  return fmt::format("Scene '{}' couldn't be loaded because it is not in the scene list", name);
}

static std::string NotBuilt(std::string_view name) {
  return fmt::format("Scene '{}' could not be loaded", name);
}

void AsyncOperation::Fail(std::string why) {
  failed_ = true;
  // A failed operation is also done, so code that waits for done does not wait forever.
  done_ = true;
  error_ = std::move(why);
}

void Engine::FailLoad(AsyncOperation& op, std::string_view name, std::string why) {
  // Logs before the text is moved into the operation.
  Log::Error("{}", why);
  op.Fail(std::move(why));
  for (size_t i = 0; i < impl_->systems.size(); ++i) impl_->systems[i]->OnSceneLoadFailed(name);
}

// Not a plain query: for an unknown name it also logs the failure and tells the systems. The
// operation is a throwaway, as these callers have none to return.
bool Engine::KnownScene(std::string_view name) {
  if (impl_->sceneSource && impl_->sceneSource->BuildIndex(name) >= 0) return true;
  AsyncOperation unused;
  FailLoad(unused, name, NotListed(name));
  return false;
}

// A load that has not replaced the scene yet ends when another one takes its place.
void Engine::SupersedeAsync(std::string_view by) {
  Impl& m = *impl_;
  if (!m.async) return;
  m.async->op->Fail(fmt::format("The load of scene '{}' was replaced by a load of '{}'",
                                m.async->scene->name(), by));
  m.async.reset();
}

void Engine::LoadScene(std::string_view name) {
  if (!KnownScene(name)) return;
  // Only the request is stored. The switch happens at the end of the frame, so the calling
  // component lives through its own callback.
  impl_->pendingLoad = std::string(name);
}

void Engine::LoadScene(int buildIndex) {
  const std::string name = impl_->sceneSource ? impl_->sceneSource->NameOf(buildIndex) : "";
  if (name.empty()) {
    AsyncOperation unused;
    FailLoad(unused, "",
             fmt::format(
                 "Scene with build index {} couldn't be loaded because it is not in the scene list",
                 buildIndex));
    return;
  }
  LoadScene(name);
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName_ = std::string(name);
  if (!impl_->sceneSource || impl_->sceneSource->BuildIndex(name) < 0) {
    FailLoad(*op, name, NotListed(name));
    return op;
  }
  // Comes after the name check, so asking for an unknown scene leaves a load in progress alone.
  SupersedeAsync(name);
  Impl::AsyncLoad load;
  load.op = op;
  load.job = impl_->sceneSource->Begin(name);
  load.scene = std::make_unique<Scene>(std::string(name), impl_->sceneSource->BuildIndex(name));
  impl_->async = std::move(load);
  return op;
}

bool Engine::LoadSceneNow(std::string_view name) {
  if (!KnownScene(name)) return false;
  // Frees what is pending now, while the objects those lists point to still exist.
  ProcessDestruction();
  auto job = impl_->sceneSource->Begin(name);
  auto scene = std::make_unique<Scene>(std::string(name), impl_->sceneSource->BuildIndex(name));
  // Runs all of the job's steps within this call. The active scene is replaced only after success,
  // so a failed build leaves it running.
  while (job && !job->Step(*scene)) {
  }
  if (!job || !job->ok()) {
    AsyncOperation unused;
    FailLoad(unused, name, NotBuilt(name));
    return false;
  }
  SwitchTo(std::move(scene));
  return true;
}

void Engine::SwitchTo(std::unique_ptr<Scene> scene) {
  Impl& m = *impl_;
  // Systems hear of the unload while the old scene's objects still exist.
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnSceneUnloaded(*m.active);
  std::unique_ptr<Scene> old = std::move(m.active);
  // The new scene is made active before the old objects go, so an object that an OnDestroy creates
  // through the engine lands in the new scene.
  m.active = std::move(scene);
  old->live_ = false;  // what its objects' OnDestroy looks for is no longer in it
  while (!old->roots_.empty()) {
    SceneObject* root = old->roots_.back().get();
    root->destroyPending_ = true;
    DestroyNow(*root);
  }
  // Marked live only now, so the new objects wake after the old ones are gone.
  m.active->live_ = true;
  // Over a copy: a root that makes itself persistent while it wakes leaves this list, and the
  // root after it must still wake.
  std::vector<SceneObject*> roots;
  roots.reserve(m.active->roots_.size());
  for (auto& root : m.active->roots_) roots.push_back(root.get());
  for (SceneObject* root : roots) root->Refresh();
  for (size_t i = 0; i < m.systems.size(); ++i) m.systems[i]->OnSceneLoaded(*m.active);
}

void Engine::ProcessSceneLoad() {
  Impl& m = *impl_;
  if (m.pendingLoad) {
    std::string name = std::move(*m.pendingLoad);
    // Cleared before loading, so a LoadScene call made by a waking object is kept for the next
    // frame.
    m.pendingLoad.reset();
    SupersedeAsync(name);
    LoadSceneNow(name);
    return;
  }
  if (!m.async) return;
  Impl::AsyncLoad& a = *m.async;
  if (!a.built) {
    // Takes one step of the job per frame. A null job counts as built and is then reported as
    // failed.
    if (!a.job || a.job->Step(*a.scene)) a.built = true;
    // Progress stops at 0.9 until the switch is made: a job that is half done shows 0.45.
    a.op->progress_ = a.built ? 0.9f : 0.9f * std::clamp(a.job->progress(), 0.0f, 1.0f);
    if (a.built && (!a.job || !a.job->ok())) {
      auto op = a.op;
      // Copied because the reset below frees the scene that holds the name.
      const std::string name = a.scene->name();
      m.async.reset();
      FailLoad(*op, name, NotBuilt(name));
    }
    // Even a finished build returns here, so the switch comes one frame later and callers can see
    // the 0.9.
    return;
  }
  auto op = a.op;
  auto scene = std::move(a.scene);
  // Cleared before the switch, so that waking objects can start another load without having it
  // dropped here.
  m.async.reset();
  SwitchTo(std::move(scene));
  op->progress_ = 1;
  op->done_ = true;
  if (op->completed) op->completed();
}

void Engine::DontDestroyOnLoad(SceneObject& object) {
  if (object.parent()) {
    Log::Warning("DontDestroyOnLoad only works for root objects ('{}' has a parent)",
                 object.path());
    return;
  }
  if (object.scene_ == impl_->persistent.get()) return;
  auto& roots = object.scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& u) { return u.get() == &object; });
  if (it == roots.end()) return;
  // Ownership is held locally between the two root lists, so the object is not freed by the erase.
  auto owned = std::move(*it);
  roots.erase(it);
  object.SetSceneRecursive(impl_->persistent.get());
  impl_->persistent->roots_.push_back(std::move(owned));
  object.Refresh();
}

// ---- objects ----

SceneObject& Engine::CreateObject(std::string name, SceneObject* parent) {
  return impl_->active->CreateObject(std::move(name), parent);
}

bool Engine::TemplateExists(std::string_view templateName) const {
  return impl_->templateSource && impl_->templateSource->Exists(templateName);
}

SceneObject* Engine::Instantiate(std::string_view templateName, SceneObject* parent) {
  return InstantiateImpl(templateName, parent, nullptr, nullptr);
}

SceneObject* Engine::Instantiate(std::string_view templateName, Vec3 position, Quat rotation,
                                 SceneObject* parent) {
  return InstantiateImpl(templateName, parent, &position, &rotation);
}

SceneObject* Engine::InstantiateImpl(std::string_view templateName, SceneObject* parent,
                                     const Vec3* position, const Quat* rotation) {
  if (!impl_->templateSource) {
    Log::Error("Template '{}' couldn't be instantiated: no templates are available", templateName);
    return nullptr;
  }
  // Built in staging, then renamed, placed and positioned; Refresh comes last, so the callbacks it
  // triggers already see the final name, parent and position.
  SceneObject* root = impl_->templateSource->Build(templateName, *impl_->staging);
  if (!root) return nullptr;
  root->SetName(std::string(templateName) + "(Clone)");
  Place(*root, parent ? *parent->scene_ : *impl_->active, parent);
  if (position) root->transform().SetPosition(*position);
  if (rotation) root->transform().SetRotation(*rotation);
  root->Refresh();
  return root;
}

// Moves ownership without refreshing, which leaves the caller free to finish the object first.
// With a parent, the parent's scene takes precedence over target.
void Engine::Place(SceneObject& stagedRoot, Scene& target, SceneObject* parent) {
  auto& from = stagedRoot.siblings();
  auto it = std::find_if(from.begin(), from.end(), [&](auto& u) { return u.get() == &stagedRoot; });
  SD_ASSERT(it != from.end(), "staged object not found among its siblings");
  auto owned = std::move(*it);
  from.erase(it);
  stagedRoot.parent_ = parent;
  stagedRoot.SetSceneRecursive(parent ? parent->scene_ : &target);
  (parent ? parent->children_ : target.roots_).push_back(std::move(owned));
}

void Engine::Activate(SceneObject& stagedRoot, Scene& target, SceneObject* parent) {
  Place(stagedRoot, target, parent);
  stagedRoot.Refresh();
}

SceneObject* Engine::Find(std::string_view nameOrPath) {
  for (Scene* s : LiveScenes()) {
    // A slash makes this a path from a root, so '/Player' finds only a root, while 'Player'
    // matches at any depth. The active scene is searched before the persistent one.
    if (nameOrPath.find('/') != std::string_view::npos) {
      std::string_view p = nameOrPath;
      if (!p.empty() && p.front() == '/') p.remove_prefix(1);
      if (SceneObject* o = s->FindPath(p); o && o->activeInHierarchy() && !o->beingDestroyed())
        return o;
      continue;
    }
    SceneObject* found = nullptr;
    std::function<bool(SceneObject&)> walk = [&](SceneObject& o) {
      // An inactive or doomed object hides its whole subtree from the search.
      if (!o.activeInHierarchy() || o.destroyPending()) return false;
      if (o.name() == nameOrPath) {
        found = &o;
        return true;
      }
      for (size_t i = 0; i < o.childCount(); ++i)
        if (walk(o.child(i))) return true;
      return false;
    };
    for (size_t i = 0; i < s->rootCount() && !found; ++i) walk(s->root(i));
    if (found) return found;
  }
  return nullptr;
}

SceneObject* Engine::FindWithTag(std::string_view tag) {
  SceneObject* found = nullptr;
  // The walk goes on after a match, so the check on found is what keeps the first one.
  ForEachLiveObject([&](SceneObject& o) {
    if (!found && o.CompareTag(tag)) found = &o;
  });
  return found;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) {
  std::vector<SceneObject*> out;
  ForEachLiveObject([&](SceneObject& o) {
    if (o.CompareTag(tag)) out.push_back(&o);
  });
  return out;
}

// ---- application ----

// Application events reach every live component that has the callback, then the systems.
template <class Call, class Tell>
static void Broadcast(detail::CallbackList& list, const char* name, Call&& call,
                      const std::vector<System*>& systems, Tell&& tell) {
  // Components that became live since the last merge are still pending and would otherwise miss
  // the event.
  list.Merge();
  for (auto& b : list.buckets())
    for (size_t i = 0; i < b.items.size(); ++i)
      if (Component* c = b.items[i]) Guarded(*c, name, [&] { call(*b.type, *c); });
  for (size_t i = 0; i < systems.size(); ++i) tell(*systems[i]);
}

void Engine::SendApplicationPause(bool paused) {
  Broadcast(
      impl_->list(Callback::OnApplicationPause), "OnApplicationPause",
      [&](const ComponentType& t, Component& c) { t.onApplicationPause(c, paused); },
      impl_->systems, [&](System& s) { s.OnApplicationPause(paused); });
}

void Engine::SendApplicationFocus(bool focused) {
  Broadcast(
      impl_->list(Callback::OnApplicationFocus), "OnApplicationFocus",
      [&](const ComponentType& t, Component& c) { t.onApplicationFocus(c, focused); },
      impl_->systems, [&](System& s) { s.OnApplicationFocus(focused); });
}

void Engine::SendApplicationQuit() {
  Broadcast(
      impl_->list(Callback::OnApplicationQuit), "OnApplicationQuit",
      [](const ComponentType& t, Component& c) { t.onApplicationQuit(c); }, impl_->systems,
      [](System& s) { s.OnQuit(); });
}

void Engine::Quit() {
  // Only sets a flag; whoever calls Step has to poll quitRequested() and end the loop.
  impl_->quit = true;
}
bool Engine::quitRequested() const {
  return impl_->quit;
}

// ---- Time ----

float Time::deltaTime() {
  Engine* e = gCurrent;
  if (!e) return 0;
  // Inside a fixed step this is the fixed delta, so movement code gives the right result from
  // FixedUpdate as well.
  return e->impl_->inFixed ? e->impl_->fixedDt : float(e->impl_->dt);
}
float Time::time() {
  return gCurrent ? float(gCurrent->impl_->time) : 0;
}
float Time::unscaledDeltaTime() {
  return gCurrent ? float(gCurrent->impl_->udt) : 0;
}
float Time::unscaledTime() {
  return gCurrent ? float(gCurrent->impl_->unscaledTime) : 0;
}
float Time::realtimeSinceStartup() {
  // The sum of the deltas given to Step, not a reading of the system clock, so it stays the same
  // throughout a frame.
  return unscaledTime();
}
float Time::fixedDeltaTime() {
  return gCurrent ? gCurrent->impl_->fixedDt : 0.02f;
}
float Time::timeScale() {
  return gCurrent ? gCurrent->impl_->timeScale : 1;
}
void Time::SetTimeScale(float scale) {
  // Written as a negation so that NaN, which fails every comparison, is refused too.
  if (!(scale >= 0) || scale > 100) {
    Log::Error("Time scale must be between 0 and 100 (was given {})", scale);
    return;
  }
  if (gCurrent) gCurrent->impl_->timeScale = scale;
}
void Time::SetFixedDeltaTime(float seconds) {
  // Refuses NaN as well, and steps so tiny that the fixed loop would hit its limit on ordinary
  // frames.
  if (!(seconds > 0.0001f)) {
    Log::Error("The fixed time step must be positive (was given {})", seconds);
    return;
  }
  if (gCurrent) gCurrent->impl_->fixedDt = seconds;
}
uint64_t Time::frameCount() {
  return gCurrent ? gCurrent->impl_->frame : 0;
}
bool Time::inFixedTimeStep() {
  return gCurrent && gCurrent->impl_->inFixed;
}

// ---- event list errors ----

namespace detail {
void ReportPersistentCallError(const std::string& targetPath, const std::string& call,
                               const char* what) {
  Log::Error("Event call {} on '{}' failed: {}", call, targetPath, what);
}
void ReportListenerError(const char* what) {
  Log::Error("Event listener failed: {}", what);
}
void ReportEventRecursion() {
  Log::Error("An event list invoked itself too deeply; the call was dropped");
}
}  // namespace detail

// ---- scenes built in code ----

namespace {
class CodeSceneJob final : public SceneJob {
 public:
  explicit CodeSceneJob(CodeSceneSource::Builder build) : build_(std::move(build)) {}
  bool Step(Scene& scene) override {
    // The builder runs to its end in a single step, so progress jumps from 0 to 1.
    build_(scene);
    done_ = true;
    return true;
  }
  float progress() const override { return done_ ? 1.0f : 0.0f; }

 private:
  CodeSceneSource::Builder build_;
  bool done_ = false;
};
}  // namespace

void CodeSceneSource::AddScene(std::string name, Builder build) {
  scenes_.emplace_back(std::move(name), std::move(build));
}
void CodeSceneSource::AddTemplate(std::string name, TemplateBuilder build) {
  templates_.emplace_back(std::move(name), std::move(build));
}
// The index is the order of AddScene calls. If a name was added twice, the first entry is found.
int CodeSceneSource::BuildIndex(std::string_view name) const {
  for (size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].first == name) return int(i);
  return -1;
}
std::string CodeSceneSource::NameOf(int buildIndex) const {
  // LoadScene(int) takes the empty name to mean that the index is not in the list.
  if (buildIndex < 0 || size_t(buildIndex) >= scenes_.size()) return "";
  return scenes_[size_t(buildIndex)].first;
}
std::unique_ptr<SceneJob> CodeSceneSource::Begin(std::string_view name) {
  const int i = BuildIndex(name);
  if (i < 0) return nullptr;
  // The job gets its own copy of the builder, so adding scenes while it is pending does not affect
  // it.
  return std::make_unique<CodeSceneJob>(scenes_[size_t(i)].second);
}
bool CodeSceneSource::Exists(std::string_view name) const {
  for (auto& [n, build] : templates_)
    if (n == name) return true;
  return false;
}
SceneObject* CodeSceneSource::Build(std::string_view name, Scene& scene) {
  for (auto& [n, build] : templates_)
    if (n == name) return &build(scene);
  Log::Error("Template '{}' not found", name);
  // InstantiateImpl passes this null on to its caller.
  return nullptr;
}

}  // namespace sd
