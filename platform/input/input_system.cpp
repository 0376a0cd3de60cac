/*
 * Turns queued raw events and scripted gestures into input state that stays steady for a frame.
 * The Set and Feed calls append to queue_, Tap and Drag to gestures_, and OnInput applies them
 * once a frame. Presses and releases are stamped with frame_, so "went down this frame" is a
 * comparison with the current number and needs no clearing. A release that arrives in the frame of
 * its press goes to deferred_ and is applied in the next frame, so that pollers see the press held
 * for a frame. The static Input functions forward to the current InputSystem.
 */
#include "platform/input/input_system.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/input/screen.h"

namespace sd {

// ---- key names ----

namespace {

struct KeyNameEntry {
  std::string_view name;
  KeyCode key;
};

// Several names may share a key: "Enter" and "Return" both give Return. KeyName leaves out the
// short aliases by their spelling, so a new alias must be added to its filter as well.
constexpr std::array kNamedKeys{
    KeyNameEntry{"Space", KeyCode::Space},
    KeyNameEntry{"Return", KeyCode::Return},
    KeyNameEntry{"Enter", KeyCode::Return},
    KeyNameEntry{"Escape", KeyCode::Escape},
    KeyNameEntry{"Backspace", KeyCode::Backspace},
    KeyNameEntry{"Tab", KeyCode::Tab},
    KeyNameEntry{"Delete", KeyCode::Delete},
    KeyNameEntry{"UpArrow", KeyCode::UpArrow},
    KeyNameEntry{"DownArrow", KeyCode::DownArrow},
    KeyNameEntry{"LeftArrow", KeyCode::LeftArrow},
    KeyNameEntry{"RightArrow", KeyCode::RightArrow},
    KeyNameEntry{"Up", KeyCode::UpArrow},
    KeyNameEntry{"Down", KeyCode::DownArrow},
    KeyNameEntry{"Left", KeyCode::LeftArrow},
    KeyNameEntry{"Right", KeyCode::RightArrow},
    KeyNameEntry{"LeftShift", KeyCode::LeftShift},
    KeyNameEntry{"RightShift", KeyCode::RightShift},
    KeyNameEntry{"LeftControl", KeyCode::LeftControl},
    KeyNameEntry{"RightControl", KeyCode::RightControl},
    KeyNameEntry{"LeftAlt", KeyCode::LeftAlt},
    KeyNameEntry{"RightAlt", KeyCode::RightAlt},
};

}  // namespace

// Single letters match in either case, while the longer names must match exactly. The arithmetic
// relies on A to Z, Alpha0 to Alpha9 and F1 to F12 being consecutive in KeyCode.
std::optional<KeyCode> KeyFromName(std::string_view name) {
  if (name.size() == 1) {
    const char ch = name[0];
    // The cast matters because std::isalpha and std::toupper are undefined for negative char
    // values.
    if (std::isalpha(static_cast<unsigned char>(ch)))
      return KeyCode(int(KeyCode::A) + (std::toupper(static_cast<unsigned char>(ch)) - 'A'));
    if (ch >= '0' && ch <= '9') return KeyCode(int(KeyCode::Alpha0) + (ch - '0'));
  }
  for (const auto& e : kNamedKeys)
    if (e.name == name) return e.key;
  // "F12" gives n = 12 and so F1 + 11; "F0" and "F13" fall outside 1..12 and yield nothing. A lone
  // "F" was already taken as the letter above.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (char ch : name.substr(1)) {
      if (ch < '0' || ch > '9') return std::nullopt;
      n = n * 10 + (ch - '0');
    }
    if (n >= 1 && n <= 12) return KeyCode(int(KeyCode::F1) + n - 1);
  }
  return std::nullopt;
}

std::string_view KeyName(KeyCode key) {
  // Built once on the first call and kept for the life of the program, so the returned views stay
  // valid.
  static const std::array<std::string, size_t(KeyCode::Count)> names = [] {
    std::array<std::string, size_t(KeyCode::Count)> n;
    n[0] = "None";
    for (int i = 0; i < 26; ++i) n[size_t(KeyCode::A) + i] = std::string(1, char('A' + i));
    for (int i = 0; i < 10; ++i) n[size_t(KeyCode::Alpha0) + i] = std::string(1, char('0' + i));
    for (int i = 0; i < 12; ++i) n[size_t(KeyCode::F1) + i] = "F" + std::to_string(i + 1);
    // Going backwards lets the earlier table entry win if two unfiltered names share a key, since
    // later writes overwrite.
    for (auto it = kNamedKeys.rbegin(); it != kNamedKeys.rend(); ++it)
      if (it->name != "Enter" && it->name != "Up" && it->name != "Down" && it->name != "Left" &&
          it->name != "Right")
        n[size_t(it->key)] = std::string(it->name);
    return n;
  }();
  const size_t i = size_t(key);
  return i < names.size() ? std::string_view(names[i]) : std::string_view("None");
}

// ---- input system ----

InputSystem* InputSystem::current_ = nullptr;

// Systems nest: the newest becomes current and remembers the one before it. Destroy them in
// reverse order of construction, because the destructor puts previous_ back as it stands.
InputSystem::InputSystem() : previous_(current_) {
  current_ = this;
}

InputSystem::~InputSystem() {
  if (current_ == this) current_ = previous_;
}

InputSystem* InputSystem::Current() {
  return current_;
}

// A press while already held keeps the old stamp, so key repeat from a window does not count as a
// new press.
void InputSystem::Down(Stamped& s, uint64_t frame) {
  if (s.held) return;
  s.held = true;
  s.downFrame = frame;
}

// A release without a press is ignored and leaves upFrame alone, so no false "went up" is
// reported.
void InputSystem::Up(Stamped& s, uint64_t frame) {
  if (!s.held) return;
  s.held = false;
  s.upFrame = frame;
}

// The duration -1 marks a tap, which StepGestures sends straight from touching down to lifting.
// Drag clamps its duration to 0 or more, so it can't be mistaken for one.
void InputSystem::Tap(Vec2 screenPx) {
  gestures_.push_back({FreeFingerId(), screenPx, screenPx, -1.0});
}

void InputSystem::Drag(Vec2 from, Vec2 to, double seconds) {
  gestures_.push_back({FreeFingerId(), from, to, std::max(0.0, seconds)});
}

// Returns the lowest id used by neither a current touch nor a pending gesture. Gestures must be
// checked too, since their touch appears only in the next OnInput: two Tap calls in a row on an
// idle system get ids 0 and 1.
int InputSystem::FreeFingerId() const {
  for (int id = 0;; ++id) {
    bool used = false;
    for (const Touch& t : touches_) used |= t.fingerId == id;
    for (const Gesture& g : gestures_) used |= g.fingerId == id;
    if (!used) return id;
  }
}

void InputSystem::SetAxis(std::string name, float value) {
  queue_.push_back({RawEvent::Kind::Axis, 0, 0, {value, 0}, std::move(name)});
}

void InputSystem::SetButton(std::string name, Action action) {
  queue_.push_back({RawEvent::Kind::Button, int(action), 0, {}, std::move(name)});
}

// A Press is queued as down then up. Both are applied in the same OnInput, where the up is
// deferred, so the key reads as held for one frame.
void InputSystem::SetKey(KeyCode key, Action action) {
  if (action == Action::Press) {
    queue_.push_back({RawEvent::Kind::Key, int(key), 1, {}, {}});
    queue_.push_back({RawEvent::Kind::Key, int(key), 0, {}, {}});
  } else {
    queue_.push_back({RawEvent::Kind::Key, int(key), action == Action::Down ? 1 : 0, {}, {}});
  }
}

bool InputSystem::SetKey(std::string_view keyName, Action action, std::string* error) {
  const auto key = KeyFromName(keyName);
  if (!key) {
    if (error) *error = "unknown key '" + std::string(keyName) + "'";
    return false;
  }
  SetKey(*key, action);
  return true;
}

void InputSystem::FeedMouseMove(Vec2 screenPx) {
  queue_.push_back({RawEvent::Kind::MouseMove, 0, 0, screenPx, {}});
}

void InputSystem::FeedMouseButton(int button, bool down) {
  // The button number later indexes mouse_.buttons, so values outside 0..2 are dropped before they
  // reach the queue.
  if (button < 0 || button > 2) return;
  queue_.push_back({RawEvent::Kind::MouseButton, button, down ? 1 : 0, {}, {}});
}

void InputSystem::FeedMouseScroll(Vec2 delta) {
  queue_.push_back({RawEvent::Kind::MouseScroll, 0, 0, delta, {}});
}

void InputSystem::FeedTouch(int fingerId, TouchEvent event, Vec2 screenPx) {
  queue_.push_back({RawEvent::Kind::Touch, fingerId, int(event), screenPx, {}});
}

void InputSystem::FeedKey(KeyCode key, bool down) {
  // The key later indexes keys_, so Count and above must not be queued.
  if (key == KeyCode::None || key >= KeyCode::Count) return;
  queue_.push_back({RawEvent::Kind::Key, int(key), down ? 1 : 0, {}, {}});
}

void InputSystem::FeedText(std::string_view utf8) {
  queue_.push_back({RawEvent::Kind::Text, 0, 0, {}, std::string(utf8)});
}

// Takes effect at once, without the queue, and the value stays until it is written again. A
// control must therefore write 0 when it is let go.
void InputSystem::WriteAxis(std::string_view name, float value) {
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.emplace(std::string(name), AxisState{}).first;
  it->second.value = value;
}

// Stamps the current frame, so a press made after OnInput is visible to GetButtonDown until the
// next OnInput.
void InputSystem::PressButton(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Stamped{}).first;
  Down(it->second, frame_);
}

void InputSystem::ReleaseButton(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) return;
  // Pressed in this same frame: the release waits in deferred_. The next OnInput has a higher
  // frame_, so it then passes this test and reaches Up.
  if (it->second.held && it->second.downFrame == frame_) {
    deferred_.push_back({RawEvent::Kind::Button, int(Action::Up), 0, {}, std::string(name)});
    return;
  }
  Up(it->second, frame_);
}

// The order matters. Last frame's per-frame values are reset first, then deferred releases go
// ahead of new events. If a key was tapped in frame 5 and pressed again for frame 6, applying the
// new press first would find the key still held and lose it.
void InputSystem::OnInput() {
  ++frame_;
  engineFrame_ = Time::frameCount();
  text_.clear();
  mouse_.scroll = {0, 0};
  // Ended and cancelled touches have been visible for one frame and go now, before deferred events
  // run, so a deferred Down can reuse the finger id.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
  });
  const float dt = Time::unscaledDeltaTime();
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
    t.deltaTime += dt;
  }
  // Remembered before any event moves the pointer, so that delta covers the whole frame's
  // movement, however many moves arrive.
  mouse_.framePosition = mouse_.position;

  std::vector<RawEvent> events;
  // Swapped out because Apply may push to deferred_ while this loop runs; anything it defers waits
  // for the next frame.
  events.swap(deferred_);
  for (const RawEvent& e : events) Apply(e);
  StepGestures();
  events.clear();
  events.swap(queue_);
  for (const RawEvent& e : events) Apply(e);
  mouse_.delta = mouse_.position - mouse_.framePosition;
}

// Advances gestures by one stage per frame: 0 touches down, 1 moves, 2 lifts and 3 is finished. A
// 0.1 s drag at 0.04 s a frame goes down, moves to 40%, 80% and 100%, then lifts in the fifth
// frame. The left mouse button and pointer follow along, so code that reads the mouse sees the
// gesture too.
void InputSystem::StepGestures() {
  // Unscaled, so gestures keep moving while the game's time scale is 0.
  const double dt = Time::unscaledDeltaTime();
  for (Gesture& g : gestures_) {
    switch (g.stage) {
      case 0:
        ApplyTouch(g.fingerId, TouchEvent::Down, g.from);
        mouse_.real = false;
        mouse_.position = g.from;
        ApplyMouseButton(0, true, false);
        g.stage = g.seconds < 0 ? 2 : 1;  // a tap lifts in the next frame
        break;
      case 1: {
        g.elapsed += dt;
        // The zero check avoids a division by zero: a drag of 0 seconds jumps to its end in the
        // frame after touching down.
        const double t = g.seconds > 0 ? std::min(1.0, g.elapsed / g.seconds) : 1.0;
        const Vec2 p = g.from + (g.to - g.from) * float(t);
        ApplyTouch(g.fingerId, TouchEvent::Move, p);
        mouse_.position = p;
        if (t >= 1.0) g.stage = 2;
        break;
      }
      default:
        ApplyTouch(g.fingerId, TouchEvent::Up, g.to);
        mouse_.position = g.to;
        ApplyMouseButton(0, false, false);
        g.stage = 3;
        break;
    }
  }
  std::erase_if(gestures_, [](const Gesture& g) { return g.stage == 3; });
}

void InputSystem::Apply(const RawEvent& e) {
  switch (e.kind) {
    case RawEvent::Kind::MouseMove:
      mouse_.real = true;
      mouse_.position = e.v;
      break;
    case RawEvent::Kind::MouseButton:
      ApplyMouseButton(e.index, e.extra != 0, true);
      break;
    case RawEvent::Kind::MouseScroll:
      mouse_.real = true;
      mouse_.scroll += e.v;
      break;
    case RawEvent::Kind::Touch:
      ApplyTouch(e.index, TouchEvent(e.extra), e.v);
      break;
    // Same rule as for buttons: a release in the frame of the press is put off to the next frame.
    case RawEvent::Kind::Key: {
      Stamped& k = keys_[size_t(e.index)];
      if (e.extra)
        Down(k, frame_);
      else if (k.held && k.downFrame == frame_)
        deferred_.push_back(e);
      else
        Up(k, frame_);
      break;
    }
    case RawEvent::Kind::Text:
      text_ += e.name;
      break;
    case RawEvent::Kind::Axis:
      WriteAxis(e.name, e.v.x);
      break;
    case RawEvent::Kind::Button:
      switch (Action(e.index)) {
        case Action::Down:
          PressButton(e.name);
          break;
        case Action::Up:
          ReleaseButton(e.name);
          break;
        // The release finds the stamp PressButton has just set and is deferred. If the button was
        // already held from an earlier frame, the press changes nothing and the release acts at
        // once.
        case Action::Press:
          PressButton(e.name);
          ReleaseButton(e.name);
          break;
      }
      break;
  }
}

void InputSystem::ApplyMouseButton(int button, bool down, bool real) {
  if (real) mouse_.real = true;
  Stamped& b = mouse_.buttons[button];
  if (down) {
    Down(b, frame_);
  } else if (b.held && b.downFrame == frame_) {
    deferred_.push_back({RawEvent::Kind::MouseButton, button, 0, {}, {}});
  } else {
    Up(b, frame_);
  }
}

// Moves a touch through its phases, keeping Began and Ended in separate frames so that code
// polling once a frame sees both.
void InputSystem::ApplyTouch(int fingerId, TouchEvent event, Vec2 pos) {
  auto it = std::find_if(touches_.begin(), touches_.end(),
                         [&](const Touch& t) { return t.fingerId == fingerId; });
  if (event == TouchEvent::Down) {
    if (it == touches_.end()) {
      Touch t;
      t.fingerId = fingerId;
      t.position = pos;
      t.phase = TouchPhase::Began;
      touches_.push_back(t);
      return;
    }
    // The finger ended in this frame and its entry must stay visible, so the new press waits until
    // OnInput has removed the old touch.
    if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Cancelled) {
      deferred_.push_back({RawEvent::Kind::Touch, fingerId, int(event), pos, {}});
      return;
    }
    event = TouchEvent::Move;  // a second press of a finger that is down is a move
  }
  if (it == touches_.end()) return;  // moves and releases of unknown fingers are ignored
  Touch& t = *it;
  if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) return;
  if (event != TouchEvent::Move && t.phase == TouchPhase::Began) {
    // Released in the frame it began: the release is seen next frame.
    if (pos != t.position) {
      t.deltaPosition += pos - t.position;
      t.position = pos;
    }
    // The position is already updated above; next frame the phase is no longer Began, so the same
    // event ends the touch.
    deferred_.push_back({RawEvent::Kind::Touch, fingerId, int(event), pos, {}});
    return;
  }
  if (pos != t.position) {
    t.deltaPosition += pos - t.position;
    t.position = pos;
    // Began outranks Moved: a finger that lands and slides in one frame still reports Began, with
    // the slide in deltaPosition.
    if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
    // OnInput adds the frame time to deltaTime, so it measures how long the finger has rested
    // since its position last changed.
    t.deltaTime = 0;
  }
  if (event == TouchEvent::Up) t.phase = TouchPhase::Ended;
  if (event == TouchEvent::Cancel) t.phase = TouchPhase::Cancelled;
}

// The index is a place in touches_, not a finger id, and may shift between frames as ended touches
// are removed.
const Touch& InputSystem::GetTouch(int index) const {
  if (index < 0 || index >= int(touches_.size()))
    throw MissingReference("Index out of bounds: there are " + std::to_string(touches_.size()) +
                           " touches, not " + std::to_string(index + 1));
  return touches_[size_t(index)];
}

// Two keys for the same direction count once, and opposite directions cancel out: D with
// RightArrow gives 1, D with A gives 0.
float InputSystem::KeyAxis(std::string_view name) const {
  auto held = [&](KeyCode k) { return keys_[size_t(k)].held; };
  float v = 0;
  // The riding controls ("Horizontal2", "Vertical2") take the same keys as walking.
  if (name == "Horizontal" || name == "Horizontal2") {
    if (held(KeyCode::D) || held(KeyCode::RightArrow)) v += 1;
    if (held(KeyCode::A) || held(KeyCode::LeftArrow)) v -= 1;
  } else if (name == "Vertical" || name == "Vertical2") {
    if (held(KeyCode::W) || held(KeyCode::UpArrow)) v += 1;
    if (held(KeyCode::S) || held(KeyCode::DownArrow)) v -= 1;
  }
  return v;
}

// `which` selects the question: 0 is held, 1 went down this frame, and any other value went up
// this frame. Names without a key binding give false.
bool InputSystem::KeyButton(std::string_view name, int which) const {
  KeyCode k = KeyCode::None;
  if (name == "Jump") k = KeyCode::Space;
  if (name == "Run") k = KeyCode::LeftShift;
  if (k == KeyCode::None) return false;
  const Stamped& s = keys_[size_t(k)];
  if (which == 0) return s.held;
  if (which == 1) return s.downFrame == frame_;
  return s.upFrame == frame_;
}

// A nonzero written value wins; at 0 the name falls through to the mouse and then the keys, so a
// resting joystick doesn't block the keyboard. Mouse movement is scaled by 0.1: 20 pixels read as
// 2.
float InputSystem::GetAxis(std::string_view name) const {
  auto it = axes_.find(name);
  const float v = it == axes_.end() ? 0.0f : it->second.value;
  if (v != 0) return v;
  if (name == "Mouse X") return mouse_.delta.x * 0.1f;
  if (name == "Mouse Y") return mouse_.delta.y * 0.1f;
  if (name == "Mouse ScrollWheel") return mouse_.scroll.y * 0.1f;
  return keyboardBindings_ ? KeyAxis(name) : 0.0f;
}

bool InputSystem::GetButton(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it != buttons_.end() && it->second.held) return true;
  return keyboardBindings_ && KeyButton(name, 0);
}

bool InputSystem::GetButtonDown(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it != buttons_.end() && it->second.downFrame == frame_) return true;
  return keyboardBindings_ && KeyButton(name, 1);
}

bool InputSystem::GetButtonUp(std::string_view name) const {
  auto it = buttons_.find(name);
  if (it != buttons_.end() && it->second.upFrame == frame_) return true;
  return keyboardBindings_ && KeyButton(name, 2);
}

bool InputSystem::GetKey(KeyCode key) const {
  return key < KeyCode::Count && keys_[size_t(key)].held;
}
bool InputSystem::GetKeyDown(KeyCode key) const {
  // The frame_ > 0 test keeps this false before the first OnInput, when a stamp of 0 would equal
  // the frame number.
  return key < KeyCode::Count && keys_[size_t(key)].downFrame == frame_ && frame_ > 0;
}
bool InputSystem::GetKeyUp(KeyCode key) const {
  return key < KeyCode::Count && keys_[size_t(key)].upFrame == frame_ && frame_ > 0;
}
bool InputSystem::GetMouseButton(int button) const {
  return button >= 0 && button < 3 && mouse_.buttons[button].held;
}
bool InputSystem::GetMouseButtonDown(int button) const {
  return button >= 0 && button < 3 && mouse_.buttons[button].downFrame == frame_ && frame_ > 0;
}
bool InputSystem::GetMouseButtonUp(int button) const {
  return button >= 0 && button < 3 && mouse_.buttons[button].upFrame == frame_ && frame_ > 0;
}

// ---- Input ----

namespace {
// Null while no InputSystem exists; the functions below then answer with neutral values, such as
// no keys held and axes at 0.
const InputSystem* Sys() {
  return InputSystem::Current();
}
}  // namespace

float Input::GetAxis(std::string_view name) {
  return Sys() ? Sys()->GetAxis(name) : 0.0f;
}
float Input::GetAxisRaw(std::string_view name) {
  return Sys() ? Sys()->GetAxisRaw(name) : 0.0f;
}
bool Input::GetButton(std::string_view name) {
  return Sys() && Sys()->GetButton(name);
}
bool Input::GetButtonDown(std::string_view name) {
  return Sys() && Sys()->GetButtonDown(name);
}
bool Input::GetButtonUp(std::string_view name) {
  return Sys() && Sys()->GetButtonUp(name);
}
bool Input::GetKey(KeyCode key) {
  return Sys() && Sys()->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
  return Sys() && Sys()->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
  return Sys() && Sys()->GetKeyUp(key);
}
// An unknown key name reads as not pressed and reports no error.
bool Input::GetKey(std::string_view keyName) {
  const auto k = KeyFromName(keyName);
  return k && GetKey(*k);
}
bool Input::GetKeyDown(std::string_view keyName) {
  const auto k = KeyFromName(keyName);
  return k && GetKeyDown(*k);
}
bool Input::GetKeyUp(std::string_view keyName) {
  const auto k = KeyFromName(keyName);
  return k && GetKeyUp(*k);
}
bool Input::GetMouseButton(int button) {
  return Sys() && Sys()->GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
  return Sys() && Sys()->GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
  return Sys() && Sys()->GetMouseButtonUp(button);
}
Vec3 Input::mousePosition() {
  if (!Sys()) return {0, 0, 0};
  const Vec2 p = Sys()->mousePosition();
  return {p.x, p.y, 0};
}
Vec2 Input::mouseScrollDelta() {
  return Sys() ? Sys()->mouseScrollDelta() : Vec2{0, 0};
}
int Input::touchCount() {
  return Sys() ? Sys()->touchCount() : 0;
}
Touch Input::GetTouch(int index) {
  // There is no neutral touch to return, so this throws the same exception type as an index out of
  // range.
  if (!Sys()) throw MissingReference("Index out of bounds: there are no touches");
  return Sys()->GetTouch(index);
}
RuntimePlatform Input::platform() {
  return Sys() ? Sys()->platform() : RuntimePlatform::Phone;
}

// Matches the lower-case names exactly; other spellings yield nothing, leaving the caller to
// handle them.
std::optional<RuntimePlatform> PlatformFromName(std::string_view name) {
  if (name == "phone") return RuntimePlatform::Phone;
  if (name == "desktop") return RuntimePlatform::Desktop;
  return std::nullopt;
}

std::string_view PlatformName(RuntimePlatform platform) {
  return platform == RuntimePlatform::Phone ? "phone" : "desktop";
}

bool Input::touchSupported() {
  return true;
}
std::string Input::inputString() {
  return Sys() ? Sys()->inputString() : std::string();
}

}  // namespace sd
