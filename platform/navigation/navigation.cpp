// Baking with Recast, planning and steering with Detour.

#include "platform/navigation/navigation.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "platform/physics/physics.h"
#include "platform/reflect/registry.h"

namespace sd {
namespace navigation_detail {

// Size of the stack buffers for polygons and corners. A route with more polygons is cut here, so
// its last polygon is not the target's and it counts as partial.
constexpr int kMaxPath = 512;
// Build sets this flag on walkable polygons and Mesh::Open makes the query filter demand it; if
// the two differed, no query would find a polygon.
constexpr unsigned short kWalkFlag = 1;

// One baked mesh with the query object and filter used to search it. It owns raw Detour pointers
// that the destructor frees, so it must not be copied; the cache and the system share it through a
// shared_ptr instead.
struct Mesh {
  uint64_t hash = 0;
  std::vector<unsigned char> data;  // the Detour tile, kept for the cache
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  float extents[3] = {2, 4, 2};
  ~Mesh() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(nav);
  }
  // Creates the Detour objects from `data`. With DT_TILE_FREE_DATA the nav mesh takes ownership of
  // the buffer and releases it with dtFree, so it gets a dtAlloc copy and never the vector's own
  // memory. If init fails, ownership has not passed and the copy is freed here.
  bool Open() {
    unsigned char* copy = static_cast<unsigned char*>(dtAlloc(int(data.size()), DT_ALLOC_PERM));
    std::memcpy(copy, data.data(), data.size());
    nav = dtAllocNavMesh();
    if (dtStatusFailed(nav->init(copy, int(data.size()), DT_TILE_FREE_DATA))) {
      dtFree(copy);
      return false;
    }
    query = dtAllocNavMeshQuery();
    // 4096 is the size of the search node pool; a search that runs out of nodes gives a partial
    // path.
    if (dtStatusFailed(query->init(nav, 4096))) return false;
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
    return true;
  }
  // Returns the polygon nearest to `p`, or 0 when none lies in the search box, and then leaves
  // `onMesh` untouched. The extents are half sizes: the default {2, 4, 2} searches 2 m to each
  // side and 4 m up and down. Detour reports success even when it finds nothing, hence the extra
  // test of `ref`.
  dtPolyRef Nearest(Vec3 p, Vec3& onMesh, const float* ext = nullptr) const {
    dtPolyRef ref = 0;
    float pt[3] = {p.x, p.y, p.z}, out[3];
    if (dtStatusFailed(query->findNearestPoly(pt, ext ? ext : extents, &filter, &ref, out)) || !ref)
      return 0;
    onMesh = {out[0], out[1], out[2]};
    return ref;
  }
};

// What an agent remembers in Detour terms. Polygon references mean something only in the mesh they
// came from, so the system sets `poly` to 0 whenever the mesh goes away, which makes Locate search
// again. `path` is the corridor of polygons from the agent to `target`.
struct AgentState {
  dtPolyRef poly = 0;
  std::vector<dtPolyRef> path;
  dtPolyRef target = 0;
  Vec3 targetPoint{0, 0, 0};
};

namespace {
NavigationSystem* gCurrent = nullptr;

// Mixes bytes into `h` by xor and multiply. Passing one call's result into the next chains several
// buffers into a single hash, so the order of the calls matters.
uint64_t Hash(const void* bytes, size_t n, uint64_t h) {
  auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Lets unique_ptr release each Recast type with its own free function, so every early return in
// Build cleans up the stages already made.
struct Freer {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Freer>;

// Bounds on what a bake takes. The grid is what costs memory and time (about 60 bytes per cell
// through the build), so a surface may span at most kMaxCellsPerAxis cells either way and
// kMaxCells in all: 2048 x 2048 cells is 340 m square at the default voxel size.
constexpr double kMaxCellsPerAxis = 4096;
// Both limits apply: 4096 x 1024 cells is exactly this total and passes, while 4096 x 1025 is
// refused although neither side is too long.
constexpr double kMaxCells = 2048.0 * 2048.0;
// The two ends are treated differently: Build raises a smaller voxel size to the minimum, while
// Refusal rejects one above the maximum.
constexpr float kMinVoxel = 0.02f, kMaxVoxel = 10.0f;
constexpr float kMaxAgentSize = 100.0f;  // radius, height and climb, metres

// Why these settings and this geometry cannot be baked; empty when they can.
std::string Refusal(const std::vector<float>& verts, const NavMeshSurface& s, float cs,
                    int cells[2]) {
  const std::pair<const char*, float> sizes[] = {
      {"agentRadius", s.agentRadius}, {"agentHeight", s.agentHeight}, {"agentClimb", s.agentClimb}};
  // The comparisons are negated so that NaN, for which every comparison is false, is refused too.
  // The voxelSize test below works the same way.
  for (auto [name, v] : sizes)
    if (!(v >= 0 && v <= kMaxAgentSize))
      return fmt::format("{} {} is outside 0 to {} metres", name, v, kMaxAgentSize);
  if (!std::isfinite(s.agentSlope)) return "agentSlope is not a number";
  if (!(s.voxelSize <= kMaxVoxel))
    return fmt::format("voxelSize {} is outside {} to {} metres", s.voxelSize, kMinVoxel,
                       kMaxVoxel);
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (size_t i = 0; i < verts.size(); ++i) {
    if (!std::isfinite(verts[i])) return "a collider has a position or size that is not finite";
    // Vertices are packed as x, y, z, so i % 3 picks the axis.
    lo[i % 3] = std::min(lo[i % 3], double(verts[i]));
    hi[i % 3] = std::max(hi[i % 3], double(verts[i]));
  }
  // In double: the extent of float coordinates may itself overflow a float.
  const double w = std::floor((hi[0] - lo[0]) / cs + 0.5),
               h = std::floor((hi[2] - lo[2]) / cs + 0.5);
  if (w > kMaxCellsPerAxis || h > kMaxCellsPerAxis || w * h > kMaxCells)
    return fmt::format(
        "its colliders span {:.0f} x {:.0f} cells of {} m, more than a bake takes ({:.0f} per "
        "side, {:.0f} in all); give it a larger voxelSize or fewer colliders",
        w, h, cs, kMaxCellsPerAxis, kMaxCells);
  // Heights above the grid's few thousand layers are clipped, but their cell numbers must
  // still fit an int on the way.
  if ((hi[1] - lo[1]) / (cs * 0.5) > 1e8)
    return fmt::format("its colliders are {} m tall", hi[1] - lo[1]);
  // A flat (zero-width) extent still needs one cell to rasterise into.
  cells[0] = std::max(1, int(w));
  cells[1] = std::max(1, int(h));
  return {};
}

// Runs the Recast stages in order, each consuming the one before, and then packs the result into a
// Detour tile. On false, `why` holds the reason and `out` is unchanged.
bool Build(const std::vector<float>& verts, const std::vector<int>& tris, const NavMeshSurface& s,
           std::vector<unsigned char>& out, std::string& why) {
  rcContext ctx(false);
  rcConfig cfg{};
  cfg.cs = std::max(s.voxelSize, kMinVoxel);
  int cells[2] = {0, 0};
  why = Refusal(verts, s, cfg.cs, cells);
  if (!why.empty()) return false;
  // Set in advance for all the later returns of false, whichever stage fails.
  why = "no walkable area";
  cfg.ch = cfg.cs * 0.5f;
  cfg.walkableSlopeAngle = std::clamp(s.agentSlope, 0.0f, 89.0f);
  // Sizes in metres become voxel counts, rounded against the agent: height and radius up, climb
  // down. With cs 0.25 and ch 0.125, height 2 gives 16 layers, climb 0.4 gives 3 (from 3.2) and
  // radius 0.6 gives 3 cells (from 2.4).
  cfg.walkableHeight = int(std::ceil(std::max(s.agentHeight, 0.1f) / cfg.ch));
  cfg.walkableClimb = int(std::floor(std::max(s.agentClimb, 0.0f) / cfg.ch));
  cfg.walkableRadius = int(std::ceil(std::max(s.agentRadius, 0.0f) / cfg.cs));
  cfg.maxEdgeLen = int(12 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are in cells, so they scale with the voxel size: at cs 0.25 the minimum of 64
  // cells is 4 square metres and the merge size of 400 is 25.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  const int nv = int(verts.size() / 3), nt = int(tris.size() / 3);
  rcCalcBounds(verts.data(), nv, cfg.bmin, cfg.bmax);
  cfg.width = cells[0];
  cfg.height = cells[1];

  Owned<rcHeightfield> solid(rcAllocHeightfield());
  if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  std::vector<unsigned char> areas(size_t(nt), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                          areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid,
                            cfg.walkableClimb))
    return false;
  // The order matters: low obstacles within climb height are first made walkable, then spans
  // beside too deep a drop and spans with too little headroom are ruled out, including any the
  // first filter has just allowed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  Owned<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return false;
  // Shrinks the walkable area by the agent's radius. Paths can then treat the agent as a point,
  // and its body still clears the walls.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  // rcBuildRegions grows its regions from this distance field, so it has to be built first.
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
  Owned<rcContourSet> cset(rcAllocContourSet());
  if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return false;
  Owned<rcPolyMesh> pmesh(rcAllocPolyMesh());
  if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
  Owned<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                             *dmesh))
    return false;
  if (pmesh->npolys == 0) return false;
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p{};
  p.verts = pmesh->verts;
  p.vertCount = pmesh->nverts;
  p.polys = pmesh->polys;
  p.polyAreas = pmesh->areas;
  p.polyFlags = pmesh->flags;
  p.polyCount = pmesh->npolys;
  p.nvp = pmesh->nvp;
  p.detailMeshes = dmesh->meshes;
  p.detailVerts = dmesh->verts;
  p.detailVertsCount = dmesh->nverts;
  p.detailTris = dmesh->tris;
  p.detailTriCount = dmesh->ntris;
  // Detour takes these in metres, unlike the voxel counts in `cfg`.
  p.walkableHeight = s.agentHeight;
  p.walkableRadius = s.agentRadius;
  p.walkableClimb = s.agentClimb;
  std::copy(pmesh->bmin, pmesh->bmin + 3, p.bmin);
  std::copy(pmesh->bmax, pmesh->bmax + 3, p.bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return false;
  // The tile is copied into the caller's vector, so Detour's own allocation can be freed at once.
  out.assign(data, data + size);
  dtFree(data);
  return true;
}
}  // namespace
}  // namespace navigation_detail

using navigation_detail::Mesh;

// Detour's queries have no meaning for points that are not finite; they go no further.
static bool Finite(Vec3 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// ---- NavigationSystem ----

NavigationSystem::NavigationSystem() {
  // The newest system becomes the current one. The destructor clears the pointer only if it still
  // refers to the system being destroyed, so a newer one stays current.
  navigation_detail::gCurrent = this;
}
NavigationSystem::~NavigationSystem() {
  // Agents may outlive the system; with no polygon they report being off the mesh.
  for (NavMeshAgent* a : agents_) a->state_->poly = 0;
  if (navigation_detail::gCurrent == this) navigation_detail::gCurrent = nullptr;
}
NavigationSystem* NavigationSystem::Current() {
  return navigation_detail::gCurrent;
}

void NavigationSystem::OnSceneLoaded(Scene& scene) {
  Bake(scene.name());
}

void NavigationSystem::OnSceneUnloaded(Scene&) {
  // Only the active mesh is dropped. The cache still shares it, so loading the same scene again
  // can reuse it.
  current_.reset();
  for (NavMeshAgent* a : agents_) a->state_->poly = 0;
}

// Gathers the triangles of the colliders under all enabled surfaces and makes a mesh current, from
// the cache if nothing changed. The old mesh and the agents' polygons are dropped first, so any
// failure leaves no mesh at all.
bool NavigationSystem::Bake(const std::string& key) {
  Engine* e = Engine::CurrentOrNull();
  current_.reset();
  for (NavMeshAgent* a : agents_) a->state_->poly = 0;
  if (!e) return false;
  std::vector<NavMeshSurface*> surfaces = e->FindObjectsOfType<NavMeshSurface>();
  surfaces.erase(std::remove_if(surfaces.begin(), surfaces.end(),
                                [](NavMeshSurface* s) { return !s->enabled(); }),
                 surfaces.end());
  if (surfaces.empty()) return false;
  std::vector<float> verts;
  std::vector<int> tris;
  for (NavMeshSurface* s : surfaces)
    for (Collider* c : s->gameObject().FindComponentsInChildren<Collider>())
      if (c->enabled() && !c->isTrigger && (s->layerMask & (1 << c->gameObject().layer())))
        c->AppendTriangles(verts, tris);
  if (tris.empty()) return false;
  // One mesh has one set of agent settings: those of the first enabled surface. The others add
  // only geometry.
  const NavMeshSurface& settings = *surfaces.front();
  uint64_t h = 1469598103934665603ull;
  h = navigation_detail::Hash(verts.data(), verts.size() * sizeof(float), h);
  h = navigation_detail::Hash(tris.data(), tris.size() * sizeof(int), h);
  // Every setting that Build reads must be listed here, or changing it would bring back a stale
  // mesh from the cache.
  float knobs[] = {settings.agentRadius, settings.agentHeight, settings.agentClimb,
                   settings.agentSlope, settings.voxelSize};
  h = navigation_detail::Hash(knobs, sizeof(knobs), h);

  auto it = cache_.find(key);
  // The cache holds one mesh per key, so changed geometry replaces the old entry instead of adding
  // another.
  if (it != cache_.end() && it->second->hash == h) {
    current_ = it->second;
  } else {
    auto mesh = std::make_shared<Mesh>();
    mesh->hash = h;
    // Counts attempted builds, failed ones included, but not cache hits. A failed build is not
    // cached and is tried again on the next call.
    ++bakes_;
    std::string why;
    if (!navigation_detail::Build(verts, tris, settings, mesh->data, why) || !mesh->Open()) {
      Log::Error("Navigation: the surface '{}' of '{}' cannot be baked: {}",
                 surfaces.front()->gameObject().path(), key, why);
      return false;
    }
    // Larger agents search farther for the mesh: radius 1 and height 3 give half sizes of 4 and 6,
    // while radius 0.5 and height 2 stay at the defaults of 2 and 4.
    mesh->extents[0] = mesh->extents[2] = std::max(2.0f, settings.agentRadius * 4);
    mesh->extents[1] = std::max(4.0f, settings.agentHeight * 2);
    cache_[key] = mesh;
    current_ = mesh;
  }
  return true;
}

bool NavigationSystem::hasMesh() const {
  return current_ != nullptr;
}

// Finds a mesh point within `maxDistance`; `hit` is written only on success. The search box
// reaches beyond that distance at its corners, so the result is measured again: with a limit of 1,
// a point offset by (0.9, 0.9, 0) is in the box but 1.27 away and is refused.
bool NavigationSystem::SamplePosition(Vec3 position, Vec3& hit, float maxDistance) const {
  if (!current_ || !Finite(position) || !std::isfinite(maxDistance)) return false;
  float ext[3] = {maxDistance, maxDistance, maxDistance};
  Vec3 p;
  if (!current_->Nearest(position, p, ext)) return false;
  if (glm::distance(p, position) > maxDistance) return false;
  hit = p;
  return true;
}

// Returns true only when the route reaches the polygon nearest to `to`. A partial route returns
// false but still fills `corners`, so a caller can tell it from no route, which leaves them empty.
bool NavigationSystem::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  corners.clear();
  if (!current_ || !Finite(from) || !Finite(to)) return false;
  Vec3 a, b;
  dtPolyRef ra = current_->Nearest(from, a), rb = current_->Nearest(to, b);
  if (!ra || !rb) return false;
  dtPolyRef path[navigation_detail::kMaxPath];
  int n = 0;
  current_->query->findPath(ra, rb, &a.x, &b.x, &current_->filter, path, &n,
                            navigation_detail::kMaxPath);
  if (n == 0) return false;
  float pts[navigation_detail::kMaxPath * 3];
  int np = 0;
  current_->query->findStraightPath(&a.x, &b.x, path, n, pts, nullptr, nullptr, &np,
                                    navigation_detail::kMaxPath);
  for (int i = 0; i < np; ++i) corners.push_back({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]});
  return path[n - 1] == rb;
}

// Steps the active agents. The loop uses an index and reads the size again each time, because an
// agent registering during a step may reallocate the list.
void NavigationSystem::OnAnimate(float dt) {
  if (dt <= 0) return;
  for (size_t i = 0; i < agents_.size(); ++i)
    if (agents_[i]->isActiveAndEnabled()) agents_[i]->Step(dt);
}

// ---- NavMeshAgent ----

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<navigation_detail::AgentState>()) {}
// The system keeps raw pointers to its agents, so a destroyed agent has to leave the list.
NavMeshAgent::~NavMeshAgent() {
  OnDisable();
}

// Registers the agent once, however often it is enabled. Clearing the polygon makes the next
// Locate read the transform, which may have moved while the agent was off.
void NavMeshAgent::OnEnable() {
  if (NavigationSystem* n = NavigationSystem::Current()) {
    if (std::find(n->agents_.begin(), n->agents_.end(), this) == n->agents_.end())
      n->agents_.push_back(this);
  }
  position_ = transform().position();
  state_->poly = 0;
}

void NavMeshAgent::OnDisable() {
  if (NavigationSystem* n = NavigationSystem::Current())
    n->agents_.erase(std::remove(n->agents_.begin(), n->agents_.end(), this), n->agents_.end());
  // Only the motion is cleared; the destination and path stay, so the agent goes on when enabled
  // again.
  velocity_ = desired_ = {0, 0, 0};
}

void NavMeshAgent::Start() {
  // With a CharacterMotor on the object, Step only computes velocities and leaves the moving to
  // others.
  motorDriven_ = FindComponent<CharacterMotor>() != nullptr;
}

bool NavMeshAgent::isOnNavMesh() const {
  NavigationSystem* n = NavigationSystem::Current();
  return n && n->mesh() && state_->poly != 0;
}

// Finds the polygon under the agent (following its transform when something else moves it).
bool NavMeshAgent::Locate() {
  NavigationSystem* n = NavigationSystem::Current();
  Mesh* m = n ? n->mesh() : nullptr;
  if (!m) return false;
  // Otherwise the agent relies on the position and polygon that Step advanced, and a transform
  // moved from outside goes unnoticed; Warp is the way to move such an agent.
  bool followTransform = !updatePosition || motorDriven_ || state_->poly == 0;
  if (!followTransform) return true;
  // The pivot sits `baseOffset` above the mesh, so it is subtracted here and added back wherever
  // the transform is written.
  Vec3 p = transform().position() - math::kUp * baseOffset;
  Vec3 on;
  dtPolyRef ref = m->Nearest(p, on);
  state_->poly = ref;
  if (ref) position_ = on;
  return ref != 0;
}

void NavMeshAgent::SetDestination(Vec3 target) {
  if (!Finite(target)) {
    Log::Error("NavMeshAgent: '{}' was given an invalid destination", gameObject().path());
    ResetPath();
    return;
  }
  // Lets callers set the same destination every frame without replanning. Without a path the call
  // goes through and plans again.
  if (wantPath_ && hasPath_ && glm::distance(target, destination_) < 1e-4f) return;
  destination_ = target;
  wantPath_ = true;
  Plan();
}

// Builds the polygon corridor from the agent to the destination. The old path is dropped first, so
// after a failure `hasPath_` is false, and Step tries again as long as `wantPath_` is set.
bool NavMeshAgent::Plan() {
  hasPath_ = false;
  corners_.clear();
  state_->path.clear();
  NavigationSystem* n = NavigationSystem::Current();
  Mesh* m = n ? n->mesh() : nullptr;
  if (!m || !Locate()) return false;
  Vec3 end;
  dtPolyRef endRef = m->Nearest(destination_, end);
  if (!endRef) {
    // Step retries a failed plan every frame, so remembering the bad destination keeps the log to
    // one message for each. The negated test also logs when the distance is NaN.
    if (!(glm::distance(badDestination_, destination_) < 1e-3f))
      Log::Error("NavMeshAgent: the destination [{}, {}, {}] of '{}' is off the navigation mesh",
                 destination_.x, destination_.y, destination_.z, gameObject().path());
    badDestination_ = destination_;
    desired_ = {0, 0, 0};
    return false;
  }
  dtPolyRef path[navigation_detail::kMaxPath];
  int count = 0;
  m->query->findPath(state_->poly, endRef, &position_.x, &end.x, &m->filter, path, &count,
                     navigation_detail::kMaxPath);
  if (count == 0) return false;
  state_->path.assign(path, path + count);
  state_->target = endRef;
  state_->targetPoint = end;
  // A partial path ends at the point of its last polygon nearest the destination.
  if (path[count - 1] != endRef)
    m->query->closestPointOnPoly(path[count - 1], &end.x, &state_->targetPoint.x, nullptr);
  hasPath_ = true;
  return true;
}

// The path is kept, so clearing the flag lets the agent continue on it.
void NavMeshAgent::SetIsStopped(bool stopped) {
  isStopped_ = stopped;
  if (stopped) velocity_ = desired_ = {0, 0, 0};
}

// `velocity_` is left alone: Step then slows the agent down at its acceleration instead of
// stopping it dead.
void NavMeshAgent::ResetPath() {
  hasPath_ = wantPath_ = false;
  corners_.clear();
  state_->path.clear();
  remaining_ = 0;
  desired_ = {0, 0, 0};
}

// Places the agent on the mesh point nearest to `position`; if there is none it stays where it
// was. The transform is written before Plan, because Plan's Locate may read it back, and the old
// corridor no longer starts at the agent.
bool NavMeshAgent::Warp(Vec3 position) {
  NavigationSystem* n = NavigationSystem::Current();
  Mesh* m = n ? n->mesh() : nullptr;
  Vec3 on;
  dtPolyRef ref = m && Finite(position) ? m->Nearest(position, on) : 0;
  if (!ref) {
    Log::Error("NavMeshAgent: '{}' cannot be placed off the navigation mesh", gameObject().path());
    return false;
  }
  state_->poly = ref;
  position_ = on;
  velocity_ = desired_ = {0, 0, 0};
  transform().SetPosition(on + math::kUp * baseOffset);
  if (wantPath_) Plan();
  return true;
}

// One frame of steering: locate the agent, keep its corridor current, pull it straight into
// corners, choose a velocity toward the next corner, then move and turn.
void NavMeshAgent::Step(float dt) {
  NavigationSystem* n = NavigationSystem::Current();
  Mesh* m = n ? n->mesh() : nullptr;
  desired_ = {0, 0, 0};
  if (!m || !Locate()) {
    velocity_ = {0, 0, 0};
    return;
  }
  if (wantPath_ && !hasPath_) Plan();
  if (!hasPath_ || isStopped_) {
    velocity_ =
        isStopped_ ? Vec3{0, 0, 0} : math::MoveTowards(velocity_, {0, 0, 0}, acceleration * dt);
  } else {
    // Keep the corridor: drop the polygons already walked, or plan again when off it.
    auto& path = state_->path;
    auto at = std::find(path.begin(), path.end(), state_->poly);
    if (at == path.end()) {
      // Plan refills the same vector that `path` refers to, so the reference stays good.
      Plan();
    } else {
      // The corridor must begin with the agent's polygon: from {5, 8, 9} with the agent on 8, {8,
      // 9} remains.
      path.erase(path.begin(), at);
    }
    float pts[navigation_detail::kMaxPath * 3];
    int np = 0;
    // Plan may just have failed. Then `np` stays 0, the remaining distance is 0 and the agent
    // brakes.
    if (hasPath_)
      m->query->findStraightPath(&position_.x, &state_->targetPoint.x, path.data(),
                                 int(path.size()), pts, nullptr, nullptr, &np,
                                 navigation_detail::kMaxPath);
    corners_.clear();
    remaining_ = 0;
    Vec3 prev = position_;
    for (int i = 0; i < np; ++i) {
      Vec3 c{pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]};
      // Sums the length along the corners: from (0, 0, 0) by (3, 0, 0) to (3, 0, 4) it is 7, not
      // the straight 5.
      remaining_ += glm::distance(prev, c);
      prev = c;
      corners_.push_back(c);
    }
    // The first corner is normally the agent's own position, which gives no direction, so the
    // first one over a millimetre away is taken.
    Vec3 next = position_;
    for (Vec3 c : corners_)
      if (glm::distance(c, position_) > 1e-3f) {
        next = c;
        break;
      }
    float want = std::max(speed, 0.0f);
    float left = remaining_ - std::max(stoppingDistance, 0.0f);
    // Within a few centimetres counts as there; braking would only creep closer.
    if (left <= 0.05f) {
      want = 0;
    } else if (autoBraking) {
      // The highest speed from which the agent can still stop in the distance left, from v² = 2ad:
      // with acceleration 8 that is 4 m/s at 1 m and 2 m/s at 0.25 m.
      want = std::min(want, std::sqrt(2 * std::max(acceleration, 0.01f) * left));
    }
    Vec3 dir = next - position_;
    // Steering is horizontal; the height is taken from the mesh after the move.
    dir.y = 0;
    float len = glm::length(dir);
    if (len > 1e-5f && want > 0) desired_ = dir / len * want;
    // Limits the change of the whole velocity vector, so turning is bound by the acceleration as
    // much as speeding up is.
    velocity_ = math::MoveTowards(velocity_, desired_, std::max(acceleration, 0.0f) * dt);
  }

  // Whoever moves the object works from the velocities computed above. This return skips the
  // rotation as well.
  if (!updatePosition || motorDriven_) return;
  if (glm::length(velocity_) > 0) {
    Vec3 target = position_ + velocity_ * dt;
    float result[3];
    dtPolyRef visited[16];
    int nvisited = 0;
    // Slides along the mesh borders instead of crossing them. The last polygon visited is where
    // the agent ends up. The resulting height is only approximate, so getPolyHeight replaces it
    // when it succeeds.
    m->query->moveAlongSurface(state_->poly, &position_.x, &target.x, &m->filter, result, visited,
                               &nvisited, 16);
    if (nvisited > 0) state_->poly = visited[nvisited - 1];
    float h = result[1];
    if (dtStatusSucceed(m->query->getPolyHeight(state_->poly, result, &h))) result[1] = h;
    position_ = {result[0], result[1], result[2]};
    transform().SetPosition(position_ + math::kUp * baseOffset);
  }
  if (updateRotation) {
    Vec3 flat{velocity_.x, 0, velocity_.z};
    // Below 0.1 m/s the direction is too unsteady to face, so the agent keeps its heading.
    if (glm::length(flat) > 0.1f) {
      Quat want = math::LookRotation(flat);
      transform().SetRotation(math::RotateTowards(transform().rotation(), want, angularSpeed * dt));
    }
  }
}

// ---- registration ----

void RegisterNavigationTypes(reflect::Registry& registry) {
  using navigation_detail::kMaxAgentSize, navigation_detail::kMaxVoxel,
      navigation_detail::kMinVoxel;
  // The bake's bounds, so that a check finds a surface that could never be baked.
  registry.Component<NavMeshSurface>("NavMeshSurface")
      .field("agentRadius", &NavMeshSurface::agentRadius, 0.0f, kMaxAgentSize)
      .field("agentHeight", &NavMeshSurface::agentHeight, 0.0f, kMaxAgentSize)
      .field("agentClimb", &NavMeshSurface::agentClimb, 0.0f, kMaxAgentSize)
      .field("agentSlope", &NavMeshSurface::agentSlope, 0.0f, 90.0f)
      .field("voxelSize", &NavMeshSurface::voxelSize, kMinVoxel, kMaxVoxel)
      .field("layerMask", &NavMeshSurface::layerMask);
  // `destination` and `isStopped` go through their setters, because writing the fields directly
  // would neither plan a path nor clear the velocity.
  registry.Component<NavMeshAgent>("NavMeshAgent")
      .field("speed", &NavMeshAgent::speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("baseOffset", &NavMeshAgent::baseOffset)
      .field("autoBraking", &NavMeshAgent::autoBraking)
      .field("updatePosition", &NavMeshAgent::updatePosition)
      .field("updateRotation", &NavMeshAgent::updateRotation)
      .property("destination", &NavMeshAgent::destination, &NavMeshAgent::SetDestination)
      .property("isStopped", &NavMeshAgent::isStopped, &NavMeshAgent::SetIsStopped)
      .state("desiredVelocity", &NavMeshAgent::desiredVelocity)
      .operation("Stop", &NavMeshAgent::Stop)
      .operation("Resume", &NavMeshAgent::Resume)
      .operation("ResetPath", &NavMeshAgent::ResetPath)
      .operation("SetDestination", &NavMeshAgent::SetDestination);
}

}  // namespace sd
