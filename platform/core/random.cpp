#include "platform/core/random.h"

#include <limits>

namespace sd {

namespace {

struct State {
  uint64_t seed = Random::kDefaultSeed;
  uint64_t s[4] = {};
};

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Seed(State& st, uint64_t seed) {
  st.seed = seed;
  uint64_t x = seed;
  for (uint64_t& w : st.s) w = SplitMix(x);
}

// Per thread, like the engine itself.
State& Current() {
  thread_local State state = [] {
    State st;
    Seed(st, Random::kDefaultSeed);
    return st;
  }();
  return state;
}

uint64_t Rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

void Random::InitState(uint64_t seed) {
  Seed(Current(), seed);
}

uint64_t Random::seed() {
  return Current().seed;
}

uint64_t Random::Next() {
  uint64_t* s = Current().s;
  const uint64_t result = Rotl(s[1] * 5, 7) * 9;
  const uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl(s[3], 45);
  return result;
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
  // Draws past the last whole multiple of the span are redrawn, so every value is equally
  // likely.
  const uint64_t limit =
      std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % span;
  uint64_t r;
  do r = Next();
  while (r >= limit);
  return int(int64_t(min) + int64_t(r % span));
}

float Random::Value() {
  // 24 bits, the precision of a float between 0 and 1, scaled so that both ends occur.
  constexpr uint64_t kTop = (uint64_t(1) << 24) - 1;
  return float(double(Next() >> 40) / double(kTop));
}

float Random::Range(float min, float max) {
  const float v = min + (max - min) * Value();
  // Rounding must not step outside the range.
  const float lo = min < max ? min : max, hi = min < max ? max : min;
  return v < lo ? lo : v > hi ? hi : v;
}

}  // namespace sd
