// Input over frames: touch phases of taps and drags, presses and releases within one frame,
// virtual axes and buttons, key names, on-screen controls, registration.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/reflect/registry.h"

namespace sd {
namespace {

// The engine holds a pointer to the input system, so input is declared first: members are
// destroyed in reverse order, and the system then outlives the engine that may still call it.
struct InputWorld {
  InputSystem input;
  Engine engine;
  CaptureSink log;
  InputWorld() { engine.AddSystem(&input); }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Step(0.1);
  }
};

// Sums up the first touch only, as phase, x and change in x, such as "moved 100 d100"; y is left
// out. The phase names are indexed by the enum's value, so their order has to follow TouchPhase.
std::string Describe(const InputSystem& in) {
  if (in.touchCount() == 0) return "none";
  const Touch& t = in.GetTouch(0);
  static const char* phases[] = {"began", "moved", "stationary", "ended", "cancelled"};
  return std::string(phases[int(t.phase)]) + " " + std::to_string(int(t.position.x)) + " d" +
         std::to_string(int(t.deltaPosition.x));
}

TEST(Touches, ATapBeginsInOneFrameAndEndsInTheNext) {
  InputWorld w;
  w.Step();
  // One call gives both the press and the release, spread over two frames so that each can be
  // seen. The touch also drives mouse button 0, and the mouse position stays where the finger was
  // after it has lifted.
  w.input.Tap({300, 200});
  std::vector<std::string> frames;
  std::vector<bool> mouseDown, mouseUp;
  for (int i = 0; i < 3; ++i) {
    w.Step();
    frames.push_back(Describe(w.input));
    mouseDown.push_back(Input::GetMouseButtonDown(0));
    mouseUp.push_back(Input::GetMouseButtonUp(0));
  }
  EXPECT_THAT(frames, testing::ElementsAre("began 300 d0", "ended 300 d0", "none"));
  EXPECT_THAT(mouseDown, testing::ElementsAre(true, false, false));
  EXPECT_THAT(mouseUp, testing::ElementsAre(false, true, false));
  EXPECT_EQ(Input::mousePosition(), Vec3(300, 200, 0));
  EXPECT_FALSE(w.input.mousePresent());  // emulated, not a real mouse
}

TEST(Touches, ADragMovesOverItsSecondsThenLifts) {
  InputWorld w;
  w.Step();
  // 400 px over 0.4 s is four frames of 100 px. The press has a frame of its own before them and
  // the release one after, both without movement, so the touch lasts six frames and the seventh
  // shows none.
  w.input.Drag({0, 0}, {400, 0}, 0.4);  // frames of 0.1 s
  std::vector<std::string> frames;
  for (int i = 0; i < 7; ++i) {
    w.Step();
    frames.push_back(Describe(w.input));
  }
  EXPECT_THAT(frames,
              testing::ElementsAre("began 0 d0", "moved 100 d100", "moved 200 d100",
                                   "moved 300 d100", "moved 400 d100", "ended 400 d0", "none"));
}

TEST(Touches, DeviceFingersKeepTheirIdsAndStandStillWhenNotMoved) {
  InputWorld w;
  w.input.FeedTouch(3, InputSystem::TouchEvent::Down, {10, 10});
  w.input.FeedTouch(5, InputSystem::TouchEvent::Down, {50, 50});
  w.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  // GetTouch takes an index, not a finger id: index 1 is finger 5 while finger 3 is down.
  EXPECT_EQ(Input::GetTouch(1).fingerId, 5);
  w.input.FeedTouch(5, InputSystem::TouchEvent::Move, {60, 50});
  w.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(1).deltaPosition, Vec2(10, 0));
  // A cancelled touch is still listed for one frame so that its phase can be read. After that
  // finger 5 moves down to index 0, and index 1 throws.
  w.input.FeedTouch(3, InputSystem::TouchEvent::Cancel, {10, 10});
  w.Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Cancelled);
  w.Step();
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_THROW(Input::GetTouch(1), MissingReference);
}

TEST(Keys, APressAndReleaseInOneFrameAreSeenInTwo) {
  InputWorld w;
  w.Step();
  w.input.FeedKey(KeyCode::C, true);
  // The release is held back to the next frame; applied at once, it would leave no frame in which
  // the key reads as down.
  w.input.FeedKey(KeyCode::C, false);
  w.Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::C));
  EXPECT_TRUE(Input::GetKey("C"));
  w.Step();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::C));
  EXPECT_FALSE(Input::GetKey(KeyCode::C));
  w.Step();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::C));
}

TEST(Keys, NamesAsScriptsSpellThem) {
  // Letters are taken in either case, but longer names must match exactly, so "c" is known and
  // "space" is not. Some keys have more than one spelling, such as "Enter" for Return; KeyName
  // gives back a single one.
  const std::pair<const char*, KeyCode> known[] = {
      {"C", KeyCode::C},           {"c", KeyCode::C},
      {"7", KeyCode::Alpha7},      {"Space", KeyCode::Space},
      {"Escape", KeyCode::Escape}, {"Enter", KeyCode::Return},
      {"Up", KeyCode::UpArrow},    {"LeftArrow", KeyCode::LeftArrow},
      {"F12", KeyCode::F12},
  };
  for (const auto& [name, key] : known) {
    EXPECT_EQ(KeyFromName(name), key) << name;
  }
  EXPECT_EQ(KeyName(KeyCode::UpArrow), "UpArrow");
  EXPECT_EQ(KeyName(KeyCode::Alpha7), "7");
  for (const char* bad : {"", "Ctrl", "F13", "F0", "space"}) EXPECT_FALSE(KeyFromName(bad)) << bad;
  InputWorld w;
  std::string error;
  EXPECT_FALSE(w.input.SetKey("Ctrl", InputSystem::Action::Down, &error));
  EXPECT_EQ(error, "unknown key 'Ctrl'");
}

TEST(Virtual, AxesHoldAndButtonsPressForOneFrame) {
  InputWorld w;
  // Without the key bindings, only the values written below can show. Press holds Jump for one
  // frame and lets go by itself, while Down holds Run until an Up; an axis keeps its value until
  // it is written again.
  w.input.SetKeyboardBindings(false);
  w.input.SetAxis("Vertical", 1);
  w.input.SetButton("Jump", InputSystem::Action::Press);
  w.input.SetButton("Run", InputSystem::Action::Down);
  w.Step();
  EXPECT_EQ(Input::GetAxis("Vertical"), 1);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
  EXPECT_TRUE(Input::GetButton("Run"));
  w.Step();
  EXPECT_EQ(Input::GetAxis("Vertical"), 1);
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
  EXPECT_FALSE(Input::GetButtonDown("Run"));
  EXPECT_TRUE(Input::GetButton("Run"));
  w.input.SetButton("Run", InputSystem::Action::Up);
  w.input.SetAxis("Vertical", 0);
  w.Step();
  EXPECT_FALSE(Input::GetButton("Run"));
  EXPECT_EQ(Input::GetAxis("Vertical"), 0);
  EXPECT_EQ(Input::GetAxis("Never Written"), 0);
}

TEST(Virtual, DesktopKeysDriveAxesAndButtonsUnlessSwitchedOff) {
  InputWorld w;
  w.input.SetKey(KeyCode::A, InputSystem::Action::Down);
  w.input.SetKey(KeyCode::Space, InputSystem::Action::Down);
  w.Step();
  EXPECT_EQ(Input::GetAxis("Horizontal"), -1);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  w.input.SetAxis("Horizontal", 0.5f);  // a joystick wins over the keys
  w.Step();
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0.5f);
  // This takes effect without a step: Space is still down, yet Jump no longer reads as held.
  w.input.SetKeyboardBindings(false);
  EXPECT_FALSE(Input::GetButton("Jump"));
}

TEST(Mouse, AxesFollowTheMovementOfTheFrame) {
  InputWorld w;
  w.input.FeedMouseMove({100, 100});
  w.Step();
  w.input.FeedMouseMove({130, 90});
  w.Step();
  // Mouse axes are a tenth of the pixels moved in the frame: 130 - 100 = 30 px gives 3, and 90 -
  // 100 = -10 px gives -1. A frame without movement gives 0, not the last value.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1);
  EXPECT_TRUE(w.input.mousePresent());
  w.Step();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0);
}

// Depends on no InputSystem being alive, which holds because the other tests keep theirs as
// locals. The static calls then give neutral values, and Phone as the platform.
TEST(Input, WithoutAnInputSystemEverythingIsIdle) {
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_FALSE(Input::GetButton("Run"));
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::platform(), RuntimePlatform::Phone);
}

TEST(Input, PlatformFollowsTheCurrentSystem) {
  InputSystem phone;
  EXPECT_EQ(Input::platform(), RuntimePlatform::Phone);
  phone.SetPlatform(RuntimePlatform::Desktop);
  EXPECT_EQ(Input::platform(), RuntimePlatform::Desktop);
  {
    InputSystem inner;  // the newest system is the one read
    EXPECT_EQ(Input::platform(), RuntimePlatform::Phone);
  }
  // With the inner system gone the outer one is current again, its Desktop setting untouched.
  EXPECT_EQ(Input::platform(), RuntimePlatform::Desktop);
  for (auto p : {RuntimePlatform::Phone, RuntimePlatform::Desktop})
    EXPECT_EQ(PlatformFromName(PlatformName(p)), p);
  // The enumerator's own spelling is not the platform's name, so it is refused like an empty one.
  EXPECT_EQ(PlatformFromName("Phone"), std::nullopt);
  EXPECT_EQ(PlatformFromName(""), std::nullopt);
}

// ---- on-screen controls ----

PointerEventData At(Vec2 p, int id = 0) {
  PointerEventData d;
  d.position = p;
  d.pointerId = id;
  return d;
}

TEST(OnScreenControls, JoystickWritesItsOffsetWithinTheRadius) {
  InputWorld w;
  SceneObject& o = w.engine.CreateObject("Stick");
  o.transform().SetPosition({200, 200, 0});
  o.transform().SetLocalScale({2, 2, 1});  // a canvas scale of 2: 100 units are 200 px
  auto& stick = o.AddComponent<Joystick>();
  w.Step();
  // The range is 100 units x scale 2 = 200 px. Dragging 100 px right gives 100 / 200 = 0.5.
  // Dragging to y 800 is 600 px up, cut to 200, so the axis reads 1 and the stick rests at y 400.
  auto down = At({200, 200});
  stick.OnPointerDown(down);
  auto drag = At({300, 200});
  stick.OnDrag(drag);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.5f);
  auto other = At({600, 600}, 1);  // another finger does not move it
  stick.OnDrag(other);
  drag = At({200, 800});
  stick.OnDrag(drag);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
  EXPECT_EQ(o.transform().position(), Vec3(200, 400, 0));
  stick.OnPointerUp(drag);
  EXPECT_EQ(Input::GetAxis("Vertical"), 0);
  EXPECT_EQ(o.transform().position(), Vec3(200, 200, 0));

  stick.axesToUse = Joystick::AxisOption::OnlyHorizontal;
  stick.horizontalAxisName = "Horizontal2";
  stick.OnPointerDown(down);
  // 100 px left of the start gives -100 / 200 = -0.5, now written under the new axis name.
  drag = At({100, 300});
  stick.OnDrag(drag);
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal2"), -0.5f);
  o.SetActive(false);  // switched off while held: released
  EXPECT_EQ(Input::GetAxis("Horizontal2"), 0);
}

TEST(OnScreenControls, ButtonsHoldWhilePressedAndReleaseWhenSwitchedOff) {
  InputWorld w;
  w.input.SetKeyboardBindings(false);
  SceneObject& o = w.engine.CreateObject("Controls");
  auto& jump = o.AddComponent<TouchButton>();
  auto& left = o.AddComponent<AxisButton>();
  left.axisValue = -1;
  w.Step();
  auto d = At({0, 0});
  jump.OnPointerDown(d);
  left.OnPointerDown(d);
  // The press shows without a step, and this release waits for the next frame, as it does for
  // keys.
  jump.OnPointerUp(d);  // released in the frame it was pressed: still seen as pressed
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_EQ(Input::GetAxis("Horizontal"), -1);
  w.Step();
  EXPECT_TRUE(Input::GetButtonUp("Jump"));
  jump.OnPointerDown(d);
  w.Step();
  // Neither control gets a pointer-up here; left has been held since its first press. Switching
  // the object off has to release both, or the player would keep moving with no finger down.
  o.SetActive(false);
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_EQ(Input::GetAxis("Horizontal"), 0);
}

TEST(Registration, OnScreenControlsAreRegistered) {
  reflect::Registry registry;
  RegisterInputTypes(registry);
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"Joystick", {"MovementRange", "axesToUse", "horizontalAxisName", "verticalAxisName"}},
      {"TouchButton", {"buttonName"}},
      {"AxisButton", {"axisName", "axisValue"}},
  };
  for (const auto& [type, fields] : expected) {
    const reflect::TypeInfo* t = registry.FindType(type);
    // Stops here on a missing type, since the next line reads through the pointer.
    ASSERT_NE(t, nullptr) << type;
    for (const char* f : fields) EXPECT_NE(t->FindField(f), nullptr) << type << "." << f;
  }
}

}  // namespace
}  // namespace sd
