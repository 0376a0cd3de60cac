/*
 * Lays out the canvases, then turns touches and the mouse into messages to scene objects. A layout
 * pass walks the root canvases depth first and fills two lists in drawing order: draw items for
 * the renderer and hit records for raycasts. OnInput rebuilds both, then runs each pointer through
 * Prepare, which raycasts, and through Press, Move or Release, which act on the raycast result
 * stored in the pointer. Outside OnInput, a raycast rebuilds the lists first if they were marked
 * stale. The script steps at the end use the same path after checking that the widget can be
 * operated.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <memory>

#include "platform/input/input_system.h"
#include "platform/input/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/internal/ui_internal.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"

namespace sd {
namespace detail {

// Counts a component only while it is active and enabled, so a disabled button lets the search in
// FindHandler go on to its parents.
bool HasLiveHandler(const SceneObject& o, Message m) {
  for (size_t i = 0; i < o.componentCount(); ++i) {
    const Component& c = o.component(i);
    if (c.type().Has(m) && c.isActiveAndEnabled()) return true;
  }
  return false;
}

SceneObject* FindHandler(SceneObject* from, Message m) {
  for (SceneObject* o = from; o; o = o->parent())
    if (HasLiveHandler(*o, m)) return o;
  return nullptr;
}

// ---- layout pass ----

namespace {

// Component kinds the pass looks for, by exact type: comparing type ids is much cheaper than a
// dynamic_cast per component and object.
enum class Kind { Other, Rect, Group, Image, Text, Layout, Scroll };

Kind KindOf(const Component& c) {
  static const uint32_t rect = ComponentTypeOf<RectTransform>().id;
  static const uint32_t group = ComponentTypeOf<CanvasGroup>().id;
  static const uint32_t image = ComponentTypeOf<Image>().id;
  static const uint32_t text = ComponentTypeOf<Text>().id;
  static const uint32_t hlayout = ComponentTypeOf<HorizontalLayoutGroup>().id;
  static const uint32_t vlayout = ComponentTypeOf<VerticalLayoutGroup>().id;
  static const uint32_t scroll = ComponentTypeOf<ScrollRect>().id;
  const uint32_t id = c.type().id;
  if (id == rect) return Kind::Rect;
  if (id == group) return Kind::Group;
  if (id == image) return Kind::Image;
  if (id == text) return Kind::Text;
  if (id == hlayout || id == vlayout) return Kind::Layout;
  if (id == scroll) return Kind::Scroll;
  return Kind::Other;
}

// Places a child's axes and origin in screen space, given its parent's. The child's scale is
// applied before its rotation, and only x and y are kept. With a parent of scale 2 at (100, 50), a
// child at local (10, 0) gets its origin at (120, 50).
UiLayout::Affine Compose(const UiLayout::Affine& parent, const Transform& t) {
  const Vec3 p = t.localPosition();
  const Vec3 s = t.localScale();
  const Quat q = t.localRotation();
  const Vec3 ax = q * Vec3(s.x, 0, 0);
  const Vec3 ay = q * Vec3(0, s.y, 0);
  UiLayout::Affine a;
  a.x = parent.x * ax.x + parent.y * ax.y;
  a.y = parent.x * ay.x + parent.y * ay.y;
  a.t = parent.Apply({p.x, p.y});
  return a;
}

}  // namespace

// Follows the parent indices from the innermost group outward; a negative index ends the chain.
// The flags are read at the time of the call, so switching a group's blocking takes effect without
// a new layout pass.
bool UiLayout::Blocked(int group) const {
  for (int g = group; g >= 0; g = groups_[size_t(g)].parent) {
    const CanvasGroup* cg = groups_[size_t(g)].group;
    if (cg->enabled() && !cg->blocksRaycasts) return true;
  }
  return false;
}

// Rebuilds everything from scratch. Each root canvas is fitted to the screen first, because its
// children's sizes and positions derive from its rect.
void UiLayout::Run(std::vector<UiDrawItem>& draw) {
  draw.clear();
  hits_.clear();
  groups_.clear();
  roots_.clear();
  for (Canvas* c : LiveCanvases())
    if (c->isActiveAndEnabled() && c->isRootCanvas()) roots_.push_back(c);
  // The sort must be stable: canvases with equal sortingOrder then keep their order in the live
  // list, the order they were switched on in.
  std::stable_sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });

  const float w = float(Screen::width()), h = float(Screen::height());
  for (Canvas* canvas : roots_) {
    SceneObject& o = canvas->gameObject();
    Transform& t = o.transform();
    const float s = canvas->scaleFactor();
    const Vec3 centre{w * 0.5f, h * 0.5f, 0};
    if (t.localPosition() != centre) t.SetLocalPosition(centre);
    if (t.localScale() != Vec3(s, s, 1)) t.SetLocalScale({s, s, 1});
    if (t.localRotation() != math::kIdentity) t.SetLocalRotation(math::kIdentity);
    // The screen measured in canvas units: 1920x1080 pixels at scale 2 gives 960x540.
    const Vec2 size{w / s, h / s};
    if (RectTransform* rt = o.FindComponent<RectTransform>()) {
      rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0.5f, 0.5f);
      rt->sizeDelta = size;
      rt->anchored_ = {0, 0};
      // Taken after the setters above, so that the recorded version belongs to the pose just set.
      rt->syncedVersion_ = t.version();
    }
    Context root;
    root.sortingOrder = canvas->sortingOrder;
    root.affine.t = {centre.x, centre.y};
    root.affine.x = {s, 0};
    root.affine.y = {0, s};
    // The origin is the screen centre, so the rect reaches half its size to each side. For 960x540
    // at scale 2 the lower-left corner (-480, -270) maps to pixel (0, 0).
    root.rect = {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
    // The canvas object itself: its groups and graphics, then its children.
    Context self = root;
    const Graphic* graphic = nullptr;
    for (size_t i = 0; i < o.componentCount(); ++i) {
      Component& c = o.component(i);
      if (!c.enabled()) continue;
      const Kind k = KindOf(c);
      if (k == Kind::Group) {
        auto& g = static_cast<CanvasGroup&>(c);
        groups_.push_back({&g, self.group});
        self.group = int(groups_.size()) - 1;
        self.alpha *= g.alpha;
      } else if (k == Kind::Image || k == Kind::Text) {
        graphic = static_cast<const Graphic*>(&c);
      } else if (k == Kind::Layout) {
        static_cast<LayoutGroup&>(c).Arrange();
      }
    }
    // Waits for the end of the loop so that groups on the same object count whatever the component
    // order. If the object has several enabled graphics, the last one is used.
    if (graphic) AddGraphic(*graphic, o, root.rect, self, draw);
    for (size_t i = 0; i < o.childCount(); ++i) Visit(o.child(i), self, draw);
  }
}

// Handles one object and then its subtree. The context is copied into self, so a group found here
// affects this object and its children but not its siblings. Testing activeSelf is enough, because
// an inactive parent has already ended the walk.
void UiLayout::Visit(SceneObject& o, const Context& parent, std::vector<UiDrawItem>& draw) {
  if (!o.activeSelf()) return;
  RectTransform* rt = nullptr;
  const Graphic* graphic = nullptr;
  LayoutGroup* layout = nullptr;
  ScrollRect* scroll = nullptr;
  Context self = parent;
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component& c = o.component(i);
    const Kind k = KindOf(c);
    // The rect is taken before the enabled test below: it gives the object its size whether or not
    // the component is enabled.
    if (k == Kind::Rect) {
      rt = static_cast<RectTransform*>(&c);
      continue;
    }
    if (k == Kind::Other || !c.enabled()) continue;
    switch (k) {
      case Kind::Group: {
        auto& g = static_cast<CanvasGroup&>(c);
        // The entry links to the enclosing group by index rather than by pointer, since the vector
        // may move its elements as it grows.
        groups_.push_back({&g, self.group});
        self.group = int(groups_.size()) - 1;
        self.alpha *= g.alpha;
        break;
      }
      case Kind::Image:
      case Kind::Text:
        graphic = static_cast<const Graphic*>(&c);
        break;
      case Kind::Layout:
        layout = static_cast<LayoutGroup*>(&c);
        break;
      case Kind::Scroll:
        scroll = static_cast<ScrollRect*>(&c);
        break;
      default:
        break;
    }
  }
  Rect rect;
  if (rt) {
    // The anchors take a share of the parent and sizeDelta adds to it: in a parent 960 wide,
    // anchors 0 to 1 with a sizeDelta of -20 give 940, while equal anchors give just sizeDelta.
    // The rect is then placed around the pivot, so a pivot of 0.5 makes it start at -470.
    const Vec2 size = parent.rect.size() * (rt->anchorMax - rt->anchorMin) + rt->sizeDelta;
    rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    const Vec2 ref = rt->ReferencePoint(parent.rect);
    rt->Pull(ref);
    rt->Push(ref);
  }
  self.rect = rect;
  // Reads the transform, so it has to follow Pull and Push to use the position they leave there.
  self.affine = Compose(parent.affine, o.transform());
  // Both run before the children are visited, so any change they make to the children is picked up
  // in this same pass.
  if (layout) layout->Arrange();
  if (scroll) scroll->Clamp();
  // Added ahead of the children, so the object's own graphic is drawn beneath them and loses
  // raycasts to them.
  if (graphic) AddGraphic(*graphic, o, rect, self, draw);
  for (size_t i = 0; i < o.childCount(); ++i) Visit(o.child(i), self, draw);
}

// Adds the draw item, and a hit record when the mapping to the screen can be inverted. The inverse
// is stored so that a raycast can take the screen point into the rect's own space, which also
// handles rotated and scaled widgets.
void UiLayout::AddGraphic(const Graphic& g, SceneObject& o, const Rect& r, const Context& c,
                          std::vector<UiDrawItem>& draw) {
  const Affine& a = c.affine;
  UiDrawItem item;
  item.graphic = &g;
  item.object = &o;
  item.corners[0] = a.Apply({r.x, r.y});
  item.corners[1] = a.Apply({r.x, r.y + r.height});
  item.corners[2] = a.Apply({r.x + r.width, r.y + r.height});
  item.corners[3] = a.Apply({r.x + r.width, r.y});
  item.alpha = c.alpha;
  item.sortingOrder = c.sortingOrder;
  draw.push_back(item);

  const float det = a.x.x * a.y.y - a.y.x * a.x.y;
  if (det == 0) return;  // squashed flat: nothing can land on it
  Hit hit;
  // The inverse of the 2x2 axis matrix, with it undoing the offset. At scale 2 and origin (20,
  // 10), ix is (0.5, 0), iy is (0, 0.5) and it is (-10, -5), so pixel (100, 10) becomes local (40,
  // 0).
  hit.ix = Vec2(a.y.y, -a.x.y) / det;
  hit.iy = Vec2(-a.y.x, a.x.x) / det;
  hit.it = -(hit.ix * a.t.x + hit.iy * a.t.y);
  hit.rect = r;
  hit.graphic = &g;
  hit.object = &o;
  hit.group = c.group;
  hits_.push_back(hit);
}

}  // namespace detail

// ---- event system ----

EventSystem* EventSystem::current_ = nullptr;

// Saves the system that was current before the body replaces it; the destructor puts it back if
// this one is still current.
EventSystem::EventSystem() : previous_(current_), layout_(new detail::UiLayout) {
  current_ = this;
}

EventSystem::~EventSystem() {
  if (current_ == this) current_ = previous_;
  delete layout_;
}

EventSystem* EventSystem::current() {
  return current_;
}

void EventSystem::Refresh() {
  layout_->Run(draw_);
  listValid_ = true;
}

// Lets the const queries rebuild a stale list. The end of a frame and a scene unload mark it
// stale; between those, raycasts reuse the last layout, and a moved widget is found at its old
// place until Refresh.
void EventSystem::EnsureList() const {
  if (!listValid_) const_cast<EventSystem*>(this)->Refresh();
}

namespace {
// The geometry comes from the last layout, but the flags are read now: a handler that disables a
// graphic or hides its object takes it out of later raycasts in the same frame.
bool Accepts(const detail::UiLayout& layout, const detail::UiLayout::Hit& h, Vec2 p) {
  const Vec2 local = h.ix * p.x + h.iy * p.y + h.it;
  if (!h.rect.Contains(local)) return false;
  if (!h.graphic->raycastTarget || !h.graphic->enabled() || !h.object->activeInHierarchy())
    return false;
  return !layout.Blocked(h.group);
}
}  // namespace

RaycastResult EventSystem::Raycast(Vec2 screenPosition) const {
  EnsureList();
  const auto& hits = layout_->hits();
  // Walks backward because later entries are drawn on top. The result's depth is the index in this
  // list, so a higher depth means nearer the viewer.
  for (size_t i = hits.size(); i-- > 0;) {
    if (!Accepts(*layout_, hits[i], screenPosition)) continue;
    RaycastResult r;
    r.gameObject = hits[i].object;
    r.screenPosition = screenPosition;
    r.depth = int(i);
    return r;
  }
  return {};
}

void EventSystem::RaycastAll(Vec2 screenPosition, std::vector<RaycastResult>& out) const {
  EnsureList();
  out.clear();
  const auto& hits = layout_->hits();
  for (size_t i = hits.size(); i-- > 0;) {
    if (!Accepts(*layout_, hits[i], screenPosition)) continue;
    RaycastResult r;
    r.gameObject = hits[i].object;
    r.screenPosition = screenPosition;
    r.depth = int(i);
    out.push_back(r);
  }
}

// A negative id asks for the mouse. A finger id that the input does not report at the moment gives
// false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const InputSystem* input = InputSystem::Current();
  if (!input) return false;
  if (pointerId < 0) return Raycast(input->mousePosition()).isValid();
  for (const Touch& t : input->touches())
    if (t.fingerId == pointerId) return Raycast(t.position).isValid();
  return false;
}

// Drops the pointers without sending exit, up or end-drag messages, and marks the list stale
// because it holds plain pointers to objects.
void EventSystem::OnSceneUnloaded(Scene&) {
  for (auto& p : pointers_) p = {};
  pointers_.clear();
  listValid_ = false;
}

// Finds the pointer or creates it. The reference holds only until the vector next changes, which
// is why callers turn it into an index.
EventSystem::Pointer& EventSystem::PointerFor(int id) {
  for (auto& p : pointers_)
    if (p.data.pointerId == id) return p;
  Pointer& p = pointers_.emplace_back();
  p.data.pointerId = id;
  return p;
}

void EventSystem::OnInput() {
  Refresh();
  const InputSystem* input = InputSystem::Current();
  if (!input) return;
  if (!warnedOrder_ && input->appliedEngineFrame() != Time::frameCount()) {
    warnedOrder_ = true;
    Log::Warning("The UI event system runs before the input system: add the input system first");
  }
  bool fingersDown = input->touchCount() > 0;
  // A finger still held here but gone from the input also counts, so ProcessTouches runs once more
  // and can cancel its press.
  for (const Pointer& p : pointers_) fingersDown |= p.data.pointerId >= 0 && p.down;
  if (fingersDown)
    ProcessTouches(*input);
  else if (input->mousePresent())
    ProcessMouse(*input);
}

void EventSystem::ProcessTouches(const InputSystem& input) {
  // Pointers with negative ids start as seen, so the clean-up below does not treat the mouse as a
  // lost finger.
  for (Pointer& p : pointers_) p.seen = p.data.pointerId < 0;
  // Copies: handlers may change the input (on-screen controls write to it).
  const std::vector<Touch> touches = input.touches();
  for (const Touch& t : touches) {
    PointerFor(t.fingerId).seen = true;
    // Index look-ups: a handler may add pointers (a click from code).
    auto index = size_t(&PointerFor(t.fingerId) - pointers_.data());
    switch (t.phase) {
      case TouchPhase::Began:
        Prepare(pointers_[index], t.position, t.deltaPosition);
        Press(pointers_[index], t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        Move(pointers_[index], t.position, t.deltaPosition);
        break;
      case TouchPhase::Ended:
        // Moves first so that the raycast is taken where the finger lifted; Release picks the
        // click and drop targets from it.
        Move(pointers_[index], t.position, t.deltaPosition);
        Release(pointers_[index], false);
        break;
      case TouchPhase::Cancelled:
        Release(pointers_[index], true);
        break;
    }
  }
  // Fingers that vanished without an ended or cancelled phase are released as cancelled, so the
  // pressed object still gets its OnPointerUp but no click.
  for (size_t i = 0; i < pointers_.size(); ++i)
    if (!pointers_[i].seen && pointers_[i].down) Release(pointers_[i], true);
  // The mouse pointer is kept, and with it the hover state that the next frame compares against.
  std::erase_if(pointers_, [](const Pointer& p) { return p.data.pointerId >= 0 && !p.down; });
}

void EventSystem::ProcessMouse(const InputSystem& input) {
  const size_t index = size_t(&PointerFor(-1) - pointers_.data());
  const Vec2 pos = input.mousePosition();
  // Down and up are tested separately, so a click that starts and ends within one frame gives both
  // a press and a release.
  if (input.GetMouseButtonDown(0)) {
    Prepare(pointers_[index], pos, input.mouseDelta());
    Press(pointers_[index], pos);
  } else {
    Move(pointers_[index], pos, input.mouseDelta());
  }
  if (input.GetMouseButtonUp(0)) Release(pointers_[index], false);
}

void EventSystem::Prepare(Pointer& p, Vec2 position, Vec2 delta) {
  p.data.position = position;
  p.data.delta = delta;
  p.data.pointerCurrentRaycast = Raycast(position);
}

// Sends exit to objects the pointer left and enter to those it reached, innermost first. Parents
// common to both get neither: going from one button to another in the same panel leaves the panel
// entered.
void EventSystem::Hover(Pointer& p, SceneObject* target) {
  // A null target goes on, since pointerEnter may also read null when its object is gone while the
  // parents in hovered still need their exit.
  if (target && target == p.data.pointerEnter.get()) return;
  std::vector<SceneObject*> chain;
  for (SceneObject* o = target; o; o = o->parent()) chain.push_back(o);
  auto inChain = [&](SceneObject* o) {
    return std::find(chain.begin(), chain.end(), o) != chain.end();
  };
  const std::vector<Ref<SceneObject>> old = std::move(p.hovered);
  p.hovered.clear();
  for (const Ref<SceneObject>& r : old)
    if (SceneObject* o = r.get(); o && !inChain(o)) o->SendMessage(Message::OnPointerExit, p.data);
  // Set between the two rounds: exit handlers still see the old target, enter handlers the new
  // one.
  p.data.pointerEnter = target;
  for (SceneObject* o : chain) {
    const bool wasIn = std::any_of(old.begin(), old.end(),
                                   [&](const Ref<SceneObject>& r) { return r.get() == o; });
    if (!wasIn) o->SendMessage(Message::OnPointerEnter, p.data);
  }
  for (SceneObject* o : chain) p.hovered.emplace_back(o);
}

// Needs Prepare first, as it acts on the stored raycast. The object pressed is the nearest one
// handling OnPointerDown or, failing that, the nearest one handling OnPointerClick, which then
// gets no down message.
void EventSystem::Press(Pointer& p, Vec2 position) {
  PointerEventData& d = p.data;
  SceneObject* hit = d.pointerCurrentRaycast.gameObject.get();
  Hover(p, hit);
  d.pressPosition = position;
  d.pointerPressRaycast = d.pointerCurrentRaycast;
  d.delta = {0, 0};
  d.eligibleForClick = true;
  d.dragging = false;
  d.used = false;
  SceneObject* pressed = detail::FindHandler(hit, Message::OnPointerDown);
  if (pressed)
    pressed->SendMessage(Message::OnPointerDown, d);
  else
    pressed = detail::FindHandler(hit, Message::OnPointerClick);
  const float now = Time::unscaledTime();
  if (pressed && pressed == d.pointerPress.get() && now - d.clickTime < 0.3f)
    ++d.clickCount;
  else
    d.clickCount = 1;
  d.pointerPress = pressed;
  d.rawPointerPress = hit;
  // Looked up apart from the pressed object, so a press on a button can still drag a handler
  // further up.
  d.pointerDrag = detail::FindHandler(hit, Message::OnDrag);
  // A press that finds no handler clears the selection.
  selected_ = pressed;
  p.down = true;
}

void EventSystem::Move(Pointer& p, Vec2 position, Vec2 delta) {
  Prepare(p, position, delta);
  Hover(p, p.data.pointerCurrentRaycast.gameObject.get());
  if (!p.down) return;
  PointerEventData& d = p.data;
  SceneObject* drag = d.pointerDrag.get();
  if (!drag) return;
  // Measured from the press point, not from the last position: with a threshold of 10, a press at
  // (100, 100) starts dragging at (106, 108). The dragging flag makes OnBeginDrag go out once per
  // press.
  if (!d.dragging && glm::length(position - d.pressPosition) >= dragThreshold) {
    drag->SendMessage(Message::OnBeginDrag, d);
    d.dragging = true;
    // When the drag belongs to another object, the pressed one gets its OnPointerUp now and loses
    // the click. When both are the same object, the press stays and can still end in a click.
    if (SceneObject* pressed = d.pointerPress.get(); pressed != drag) {
      if (pressed) pressed->SendMessage(Message::OnPointerUp, d);
      d.eligibleForClick = false;
      d.pointerPress = nullptr;
      d.rawPointerPress = nullptr;
    }
  }
  if (d.dragging && d.IsPointerMoving())
    if (SceneObject* target = d.pointerDrag.get()) target->SendMessage(Message::OnDrag, d);
}

// Ends a press in a fixed order: up, click, drop, end drag. A cancelled release still sends up and
// end drag, so handlers can finish what they began, but neither click nor drop.
void EventSystem::Release(Pointer& p, bool cancelled) {
  PointerEventData& d = p.data;
  SceneObject* hit = d.pointerCurrentRaycast.gameObject.get();
  if (SceneObject* pressed = d.pointerPress.get()) {
    pressed->SendMessage(Message::OnPointerUp, d);
    // The click handler found under the pointer now must be the object pressed, so sliding off a
    // button before release gives no click.
    if (!cancelled && d.eligibleForClick &&
        detail::FindHandler(hit, Message::OnPointerClick) == pressed) {
      d.clickTime = Time::unscaledTime();
      pressed->SendMessage(Message::OnPointerClick, d);
    }
  }
  if (d.dragging) {
    if (!cancelled)
      if (SceneObject* drop = detail::FindHandler(hit, Message::OnDrop))
        drop->SendMessage(Message::OnDrop, d);
    if (SceneObject* drag = d.pointerDrag.get()) drag->SendMessage(Message::OnEndDrag, d);
  }
  d.eligibleForClick = false;
  d.pointerPress = nullptr;
  d.rawPointerPress = nullptr;
  d.pointerDrag = nullptr;
  d.dragging = false;
  p.down = false;
  // A finger (or a scripted press) leaves the screen; the mouse stays where it is.
  if (d.pointerId >= 0 || d.pointerId == PointerEventData::kScriptPointerId) Hover(p, nullptr);
}

// Uses a temporary pointer, so a real finger or mouse press in progress keeps its own state; the
// selection does change.
void EventSystem::Click(Vec2 screenPosition) {
  Pointer p;
  p.data.pointerId = PointerEventData::kScriptPointerId;
  Prepare(p, screenPosition, {0, 0});
  Press(p, screenPosition);
  Release(p, false);
}

// ---- script steps ----

namespace ui {

SceneObject* FindByPath(std::string_view objectPath) {
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  if (SceneObject* o = engine->activeScene().FindPath(objectPath)) return o;
  return engine->persistentScene().FindPath(objectPath);
}

namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Checks shared by the steps that operate a widget; "" when it can be operated.
std::string Unusable(const SceneObject& o, const std::string& path) {
  if (!o.activeInHierarchy()) return "'" + path + "' is hidden (not active)";
  // The product is zero as soon as one enabled group on the object or above it has alpha 0.
  if (GroupAlpha(o) <= 0) return "'" + path + "' is hidden (fully transparent)";
  for (size_t i = 0; i < o.componentCount(); ++i)
    if (auto* s = dynamic_cast<const Selectable*>(&o.component(i)); s && !s->IsInteractable())
      return "'" + path + "' is not interactable";
  // Covers objects without a Selectable, which the loop above passes over.
  if (!GroupsAllowInteraction(o)) return "'" + path + "' is not interactable";
  return {};
}

// Unlike HasLiveHandler this ignores whether the component is enabled, so ClickButton can report a
// disabled button as not interactable rather than as no button.
bool HasClickHandler(const SceneObject& o) {
  for (size_t i = 0; i < o.componentCount(); ++i)
    if (o.component(i).type().Has(Message::OnPointerClick)) return true;
  return false;
}

}  // namespace

bool ClickButton(std::string_view objectPath, std::string* error) {
  const std::string path(objectPath);
  EventSystem* es = EventSystem::current();
  if (!es) return Fail(error, "there is no UI event system");
  SceneObject* o = FindByPath(objectPath);
  if (!o) return Fail(error, "there is no object '" + path + "'");
  if (!HasClickHandler(*o)) return Fail(error, "'" + path + "' is not a button");
  if (std::string why = Unusable(*o, path); !why.empty()) return Fail(error, why);
  if (!detail::HasLiveHandler(*o, Message::OnPointerClick))
    return Fail(error, "'" + path + "' is not interactable");
  // Lays out again so that UI changes made since the last pass count in both the rectangle and the
  // raycast below.
  es->Refresh();
  Vec2 centre;
  if (const RectTransform* rt = o->FindComponent<RectTransform>()) {
    centre = rt->screenRect().center();
  } else {
    const Vec3 p = o->transform().position();
    centre = {p.x, p.y};
  }
  if (centre.x < 0 || centre.y < 0 || centre.x > float(Screen::width()) ||
      centre.y > float(Screen::height()))
    return Fail(error, "'" + path + "' is off the screen");
  const RaycastResult hit = es->Raycast(centre);
  SceneObject* hitObject = hit.gameObject.get();
  // Must choose as Press does, down handler first and click handler second, or the check would
  // approve a press that goes to another object.
  SceneObject* taker = detail::FindHandler(hitObject, Message::OnPointerDown);
  if (!taker) taker = detail::FindHandler(hitObject, Message::OnPointerClick);
  if (taker != o) {
    if (!hitObject) return Fail(error, "nothing at the centre of '" + path + "' takes the press");
    return Fail(error,
                "'" + hitObject->path() + "' would take the press instead of '" + path + "'");
  }
  es->Click(centre);
  return true;
}

// Sets the field directly, with no raycast and no event system, so a field that is covered or off
// the screen can be typed into as well.
bool TypeText(std::string_view objectPath, std::string text, std::string* error) {
  const std::string path(objectPath);
  SceneObject* o = FindByPath(objectPath);
  if (!o) return Fail(error, "there is no object '" + path + "'");
  InputField* field = o->FindComponent<InputField>();
  if (!field) return Fail(error, "'" + path + "' is not an input field");
  if (std::string why = Unusable(*o, path); !why.empty()) return Fail(error, why);
  field->SetText(std::move(text));
  // Passes the field's own text, because the argument has been moved from.
  field->onEndEdit.Invoke(field->text());
  return true;
}

}  // namespace ui
}  // namespace sd
