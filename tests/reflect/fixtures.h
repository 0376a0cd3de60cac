#pragma once
// Small component, record and enum types that scene files in these tests name.

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/reflect/reflect.h"

namespace sd::test {

enum class Mood { Calm = 0, Busy = 1, Angry = 5 };

struct Line {
  static constexpr bool kReflectRecord = true;
  std::string speaker;
  float seconds = 0;
  Mood mood = Mood::Calm;
};

// Counts what happens to every instance, so tests can tell whether anything was created.
struct Census {
  int constructed = 0;
  int awoken = 0;
  int enabled = 0;
};
inline Census& census() {
  static Census c;
  return c;
}

class Counter : public Component {
 public:
  Counter() { ++census().constructed; }
  int value = 0;
  void Increment() { ++value; }
  void Awake() { ++census().awoken; }
  void OnEnable() { ++census().enabled; }
};

// Registered with its base: a Ref<Counter> or a `Counter.Increment` call may name it.
class LoudCounter : public Counter {
 public:
  std::string shout;
};

// One field of every kind the reader knows.
class Probe : public Component {
 public:
  Probe() { ++census().constructed; }
  int count = 0;
  uint8_t small = 0;
  int64_t big = 0;
  float speed = 0;
  double precise = 0;
  bool flag = false;
  std::string text;
  Mood mood = Mood::Calm;
  Vec2 offset{0, 0};
  Vec3 target{0, 0, 0};
  Quat turn = math::kIdentity;
  Color tint{0, 0, 0, 0};
  std::vector<float> weights;
  std::vector<bool> switches;
  Line line;
  std::vector<Line> lines;
  Ref<SceneObject> other;
  Ref<Counter> counter;
  Ref<Transform> place;
  reflect::AssetPath clip;
  reflect::TemplateRef spawn;
  EventList<> OnDone;
  EventList<float> OnValue;

  // Kept by the game: printed, never written by files.
  int visits = 0;

  // What the operations received.
  Vec3 aimed{0, 0, 0};
  Vec2 slid{0, 0};
  float total = 0;
  int calls = 0;
  std::string said;
  Mood picked = Mood::Calm;
  SceneObject* pointed = nullptr;
  void Add(float v) { total += v; }
  void Add() { ++calls; }
  void Push(float v) { total += v; }
  void Say(std::string s) { said = std::move(s); }
  void Pick(Mood m) { picked = m; }
  void Point(SceneObject* o) { pointed = o; }
  void Aim(Vec3 v) { aimed = v; }
  void Slide(const Vec2& v) { slid = v; }

  // Awake runs once the whole scene exists with its values: it sees the referenced counter's
  // value even when that object comes later in the file.
  int counterInAwake = -1;
  void Awake() {
    ++census().awoken;
    if (counter) counterInAwake = counter->value;
  }
};

inline void RegisterFixtureTypes(reflect::Registry& r) {
  r.Enum<Mood>("Mood", {{"Calm", Mood::Calm}, {"Busy", Mood::Busy}, {"Angry", Mood::Angry}});
  r.Record<Line>("Line")
      .field("speaker", &Line::speaker)
      .field("seconds", &Line::seconds)
      .field("mood", &Line::mood);
  r.Component<Counter>("Counter")
      .field("value", &Counter::value)
      .operation("Increment", &Counter::Increment);
  r.Component<LoudCounter>("LoudCounter").base<Counter>().field("shout", &LoudCounter::shout);
  r.Component<Probe>("Probe")
      .field("count", &Probe::count)
      .field("small", &Probe::small)
      .field("big", &Probe::big)
      .field("speed", &Probe::speed)
      .field("precise", &Probe::precise)
      .field("flag", &Probe::flag)
      .field("text", &Probe::text)
      .field("mood", &Probe::mood)
      .field("offset", &Probe::offset)
      .field("target", &Probe::target)
      .field("turn", &Probe::turn)
      .field("tint", &Probe::tint)
      .field("weights", &Probe::weights)
      .field("switches", &Probe::switches)
      .field("line", &Probe::line)
      .field("lines", &Probe::lines)
      .field("other", &Probe::other)
      .field("counter", &Probe::counter)
      .field("place", &Probe::place)
      .field("clip", &Probe::clip)
      .field("spawn", &Probe::spawn)
      .field("OnDone", &Probe::OnDone)
      .field("OnValue", &Probe::OnValue)
      .state("visits", &Probe::visits)
      .state("doubled", [](const Probe& p) { return p.count * 2; })
      .operation("Add", reflect::overload<float>(&Probe::Add))
      .operation("Add", reflect::overload<>(&Probe::Add))
      .operation("Push", &Probe::Push)
      .operation("Say", &Probe::Say)
      .operation("Pick", &Probe::Pick)
      .operation("Point", &Probe::Point)
      .operation("Aim", &Probe::Aim)
      .operation("Slide", &Probe::Slide);
}

}  // namespace sd::test
