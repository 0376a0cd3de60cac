/*
 * Checks that the shared generator repeats its sequence for a given seed, is reset by a new
 * Engine, and keeps its ranges. The state is global, so tests seed it first or let an Engine do
 * so.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/core/core.h"

namespace sd {
namespace {

// Each call moves the shared state on by n numbers, so comparing two draws requires the same seed
// before both.
std::vector<uint64_t> Draw(int n) {
  std::vector<uint64_t> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::Next());
  return out;
}

// Recorded headless runs replay only if a seed gives the same numbers in every build.
TEST(Random, ASeedGivesTheSameSequenceEverywhere) {
  Random::InitState(1);
  EXPECT_THAT(Draw(3), ::testing::ElementsAre(0xb3f2af6d0fc710c5ull, 0x853b559647364ceaull,
                                              0x92f89756082a4514ull));
  Random::InitState(42);
  EXPECT_EQ(Random::seed(), 42u);
  const auto a = Draw(5);
  Random::InitState(42);
  EXPECT_EQ(Draw(5), a);
  Random::InitState(43);
  EXPECT_NE(Draw(5), a);
}

TEST(Random, EveryEngineStartsFromTheDefaultSeed) {
  std::vector<uint64_t> first;
  {
    Engine e;
    first = Draw(3);
    // Leaves a foreign seed behind, so the second Engine passes only if its construction resets
    // the generator.
    Random::InitState(7);
  }
  Engine e;
  EXPECT_EQ(Random::seed(), Random::kDefaultSeed);
  EXPECT_EQ(Draw(3), first);
}

TEST(Random, WholeNumbersStayInTheirRangeAndAllOccur) {
  Random::InitState(1);
  struct Case {
    int min, max, expectLo, expectHi;
  };
  // The upper bound is exclusive, but an empty or reversed range such as 5 to 2 yields min. The
  // last case spans more values than an int can count.
  for (const Case& c : {Case{0, 1, 0, 0}, Case{5, 5, 5, 5}, Case{5, 2, 5, 5}, Case{-3, 3, -3, 2},
                        Case{INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1}}) {
    for (int i = 0; i < 1000; ++i) {
      const int v = Random::Range(c.min, c.max);
      ASSERT_GE(v, c.expectLo) << c.min << ".." << c.max;
      ASSERT_LE(v, c.expectHi) << c.min << ".." << c.max;
    }
  }
  // A die: each face about a sixth of the time.
  int counts[6] = {};
  for (int i = 0; i < 6000; ++i) ++counts[Random::Range(0, 6)];
  for (int n : counts) EXPECT_NEAR(n, 1000, 150);
}

TEST(Random, FractionsIncludeBothEnds) {
  Random::InitState(1);
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Of 200000 draws about 20 should fall below 0.0001, and as many within that distance of 1.
  EXPECT_LT(lo, 1e-4f);
  EXPECT_GT(hi, 1 - 1e-4f);
  for (auto [a, b] : {std::pair{0.9f, 1.1f}, std::pair{2.0f, -2.0f}, std::pair{3.0f, 3.0f}}) {
    for (int i = 0; i < 1000; ++i) {
      const float v = Random::Range(a, b);
      ASSERT_GE(v, std::min(a, b));
      ASSERT_LE(v, std::max(a, b));
    }
  }
}

}  // namespace
}  // namespace sd
