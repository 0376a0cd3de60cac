#pragma once
// The one random generator game code draws from. It is seeded once per run from `--seed`
// (headless runs default to 1, the desktop takes a fresh seed per launch), and every new
// Engine starts it again from the default seed, so a headless run or a test repeats exactly.
// The sequence for a seed is our own (xoshiro256** seeded through splitmix64), the same with
// every compiler and standard library. Game code uses nothing else: no rand(), no
// std::random_device.
//
//   int pick = Random::Range(0, int(pieces.size()));   // 0 .. size-1
//   float pitch = Random::Range(0.9f, 1.1f);           // 0.9 .. 1.1, both ends included
//   if (Random::Value() < 0.25f) ...                   // 0 .. 1, both ends included

#include <cstdint>

namespace sd {

class Random {
 public:
  static constexpr uint64_t kDefaultSeed = 1;

  // Starts the sequence again from `seed`.
  static void InitState(uint64_t seed);
  static uint64_t seed();

  // A whole number in [min, maxExclusive); min when maxExclusive <= min.
  static int Range(int min, int maxExclusive);
  // A number between min and max, both included (also when max < min).
  static float Range(float min, float max);
  // A number in [0, 1], both ends included.
  static float Value();

  // The next raw 64 bits of the sequence.
  static uint64_t Next();
};

}  // namespace sd
