// Value forms beyond the plain ones: flag enums ("A|B") and `component:` naming a type.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/test_world.h"

namespace sd::test {
namespace {

// X, Y and Z take one bit each (1, 2 and 4), and All is their union, 7. None names zero, which has
// no bit to list.
enum class Lock : int { None = 0, X = 1, Y = 2, Z = 4, All = 7 };

struct Latch : Component {
  Lock lock = Lock::None;
};

void Register(reflect::Registry& r) {
  r.Flags<Lock>(
      "Lock",
      {{"None", Lock::None}, {"X", Lock::X}, {"Y", Lock::Y}, {"Z", Lock::Z}, {"All", Lock::All}});
  r.Component<Latch>("Latch").field("lock", &Latch::lock);
}

std::string Scene(const std::string& value) {
  return "objects:\n  - name: L\n    components:\n      - type: Latch\n        lock: " + value +
         "\n";
}

TEST(FlagEnums, ReadCombinationsAndPrintThem) {
  struct Case {
    const char* written;
    int bits;
    const char* printed;
  };
  // Reading ORs the named bits: "X|Z" is 1 + 4 = 5. Spaces around the bar are accepted, and so is
  // a plain number: 3 has bits 1 and 2, so it prints as "X|Y". A value with a name of its own
  // prints as that name, which is why 7 gives "All" and not "X|Y|Z".
  for (const Case& c :
       {Case{"Y", 2, "Y"}, Case{"\"X|Z\"", 5, "X|Z"}, Case{"\"X | Y | Z\"", 7, "All"},
        Case{"3", 3, "X|Y"}, Case{"None", 0, "None"}}) {
    TestWorld w(Register);
    ASSERT_TRUE(w.LoadScene(Scene(c.written))) << c.written;
    const Latch& latch = w.Get<Latch>("L");
    EXPECT_EQ(int(latch.lock), c.bits) << c.written;
    const reflect::TypeInfo* type = w.registry().FindType("Latch");
    EXPECT_EQ(type->FindField("lock")->print(&latch, w.registry()), c.printed) << c.written;
  }
}

TEST(FlagEnums, UnknownPartsAndBitsAreProblems) {
  // One bad value of each kind: a name that Lock lacks, a bit outside 7, and an empty part after
  // the bar. Each must give exactly one problem.
  for (const char* bad : {"\"X|W\"", "8", "\"X|\""}) {
    TestWorld w(Register);
    const auto problems = w.Check(Scene(bad), "Test");
    ASSERT_EQ(problems.size(), 1u) << bad;
    EXPECT_THAT(problems[0], ::testing::HasSubstr("of Lock (None, X, Y, Z, All, joined with |)"));
  }
}

// `component:` names the type when the component has a field called `type`.
TEST(ComponentKey, LeavesTypeFreeForAField) {
  struct Lamp : Component {
    std::string type = "bulb";
  };
  // The scene below holds both keys: `component` picks Lamp, so `type: tube` is left to fill the
  // field.
  TestWorld w([](reflect::Registry& r) { r.Component<Lamp>("Lamp").field("type", &Lamp::type); });
  ASSERT_TRUE(w.LoadScene(
      "objects:\n  - name: L\n    components:\n      - component: Lamp\n        type: tube\n"));
  EXPECT_EQ(w.Get<Lamp>("L").type, "tube");
}

}  // namespace
}  // namespace sd::test
