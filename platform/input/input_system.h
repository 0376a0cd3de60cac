#pragma once
// The input state of one frame: touches, mouse, keyboard and the named virtual axes and buttons
// that on-screen controls write. Devices (the desktop frontend) and scripts (the headless
// runner) queue what happened; InputSystem::OnInput, at the start of the frame, turns the queue
// into this frame's state, so every callback of a frame sees the same input.
//
// A press and release that arrive within one frame are kept apart: the press is seen this
// frame and the release in the next, so "went down this frame" is never missed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"

namespace sd {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};       // screen pixels, origin bottom-left
  Vec2 deltaPosition{0, 0};  // movement since the last frame
  float deltaTime = 0;       // seconds since the touch last changed
  int tapCount = 1;
  TouchPhase phase = TouchPhase::Began;
};

// Key names as scripts and the frontend spell them: "A".."Z" (also lower case), "0".."9",
// "Space", "Return" (or "Enter"), "Escape", "Backspace", "Tab", "Delete", "UpArrow",
// "DownArrow", "LeftArrow", "RightArrow" (or "Up", "Down", "Left", "Right"), "LeftShift",
// "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt", "F1".."F12".
enum class KeyCode : uint8_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  Delete,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};
std::optional<KeyCode> KeyFromName(std::string_view name);
std::string_view KeyName(KeyCode key);

// How the game runs: as a phone (touch first, what the game was designed for) or as a
// desktop (mouse and keyboard). Game code branches on it for touch or mouse handling.
// Android and IOS are other names of the phone: code written against either reads the same.
enum class RuntimePlatform { Phone, Desktop, Android = Phone, IOS = Phone };
std::optional<RuntimePlatform> PlatformFromName(std::string_view name);  // "phone", "desktop"
std::string_view PlatformName(RuntimePlatform platform);

class InputSystem final : public System {
 public:
  enum class Action { Down, Up, Press };  // Press: down this frame, up the next
  enum class TouchEvent { Down, Move, Up, Cancel };

  InputSystem();
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;
  // The most recently created input system still alive (what Input:: reads), or nullptr.
  static InputSystem* Current();

  // ---- scripted input (queued; applied at the start of the next frame's input) ----
  // A touch at `screenPx` that begins in one frame and ends in the next; the mouse follows it
  // (left button down, then up), so mouse readers see a click.
  void Tap(Vec2 screenPx);
  // A finger pressed at `from` in one frame, then moved each frame along the straight line to
  // `to`, reaching it after `seconds` of unscaled time, and lifted the frame after that.
  void Drag(Vec2 from, Vec2 to, double seconds);
  void SetAxis(std::string name, float value);  // held until changed
  void SetButton(std::string name, Action action);
  void SetKey(KeyCode key, Action action);
  // False (with a message) for a key name not in the list above.
  bool SetKey(std::string_view keyName, Action action, std::string* error = nullptr);
  // True while a scripted tap or drag is still running.
  bool gestureActive() const { return !gestures_.empty(); }

  // ---- devices (queued likewise); positions in screen pixels, origin bottom-left ----
  void FeedMouseMove(Vec2 screenPx);
  void FeedMouseButton(int button, bool down);  // 0 left, 1 right, 2 middle
  void FeedMouseScroll(Vec2 delta);
  void FeedTouch(int fingerId, TouchEvent event, Vec2 screenPx);
  void FeedKey(KeyCode key, bool down);
  void FeedText(std::string_view utf8);  // characters typed this frame

  // ---- written at once by on-screen controls during the frame ----
  void WriteAxis(std::string_view name, float value);
  void PressButton(std::string_view name);
  void ReleaseButton(std::string_view name);

  // Desktop keys that also drive the virtual axes and buttons when nothing else holds them:
  // "Horizontal" (and "Horizontal2") A/D and Left/Right, "Vertical" (and "Vertical2") S/W and
  // Down/Up, "Jump" Space, "Run" LeftShift.
  // On by default; scenario tests that want pure virtual input may switch it off.
  void SetKeyboardBindings(bool on) { keyboardBindings_ = on; }
  // What Input::platform() reports while this system is current (a phone unless told).
  void SetPlatform(RuntimePlatform platform) { platform_ = platform; }
  RuntimePlatform platform() const { return platform_; }

  // ---- this frame's state (Input:: forwards here) ----
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const { return GetAxis(name); }
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  bool GetKey(KeyCode key) const;
  bool GetKeyDown(KeyCode key) const;
  bool GetKeyUp(KeyCode key) const;
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mousePosition() const { return mouse_.position; }
  Vec2 mouseDelta() const { return mouse_.delta; }
  Vec2 mouseScrollDelta() const { return mouse_.scroll; }
  // True when the mouse state comes from a real mouse, not from touches or scripts.
  bool mousePresent() const { return mouse_.real; }
  int touchCount() const { return int(touches_.size()); }
  const Touch& GetTouch(int index) const;  // an out-of-range index throws MissingReference
  const std::vector<Touch>& touches() const { return touches_; }
  const std::string& inputString() const { return text_; }
  // Counts input frames; "this frame" comparisons use it.
  uint64_t frame() const { return frame_; }
  // The engine frame whose input was applied last (to check that the input ran first).
  uint64_t appliedEngineFrame() const { return engineFrame_; }

  void OnInput() override;

 private:
  struct Stamped {
    bool held = false;
    uint64_t downFrame = 0, upFrame = 0;  // 0: never
  };
  struct AxisState {
    float value = 0;
  };
  struct RawEvent {
    enum class Kind { MouseMove, MouseButton, MouseScroll, Touch, Key, Text, Axis, Button };
    Kind kind;
    int index = 0;  // button, finger id, key, action
    int extra = 0;  // touch event or down flag
    Vec2 v{0, 0};
    std::string name;
  };
  struct Gesture {
    int fingerId;
    Vec2 from, to;
    double seconds;
    double elapsed = 0;
    int stage = 0;  // 0 not begun, 1 moving, 2 arrived (lifted next frame)
  };

  void Apply(const RawEvent& e);
  void ApplyTouch(int fingerId, TouchEvent event, Vec2 pos);
  void ApplyMouseButton(int button, bool down, bool real);
  void StepGestures();
  static void Down(Stamped& s, uint64_t frame);
  static void Up(Stamped& s, uint64_t frame);
  int FreeFingerId() const;
  float KeyAxis(std::string_view name) const;
  bool KeyButton(std::string_view name, int which) const;  // 0 held, 1 down, 2 up

  static InputSystem* current_;
  InputSystem* previous_ = nullptr;
  uint64_t frame_ = 0;
  uint64_t engineFrame_ = ~uint64_t(0);
  std::vector<RawEvent> queue_;
  std::vector<RawEvent> deferred_;  // releases held back to the next frame
  std::vector<Gesture> gestures_;
  std::vector<Touch> touches_;
  struct Mouse {
    Vec2 position{0, 0}, delta{0, 0}, scroll{0, 0}, framePosition{0, 0};
    Stamped buttons[3];
    bool real = false;
  } mouse_;
  Stamped keys_[size_t(KeyCode::Count)];
  std::map<std::string, AxisState, std::less<>> axes_;
  std::map<std::string, Stamped, std::less<>> buttons_;
  std::string text_;
  bool keyboardBindings_ = true;
  RuntimePlatform platform_ = RuntimePlatform::Phone;
};

// Game-facing accessors of the current input system. Without one, everything reads as idle.
class Input {
 public:
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name);
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool GetKey(std::string_view keyName);  // unknown names read as not held
  static bool GetKeyDown(std::string_view keyName);
  static bool GetKeyUp(std::string_view keyName);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec3 mousePosition();  // screen pixels, depth 0
  static Vec2 mouseScrollDelta();
  static int touchCount();
  static Touch GetTouch(int index);  // an out-of-range index throws MissingReference
  static bool touchSupported();
  static std::string inputString();
  // The current input system's platform; a phone without one (headless tests).
  static RuntimePlatform platform();
};

}  // namespace sd
