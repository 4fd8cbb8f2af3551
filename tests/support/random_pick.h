// Small helpers of the random tests: a number below n, a chance in percent, an element of a
// vector, all from one seeded generator so that a failure repeats.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

using Rng = std::mt19937;

// A number below n (0 when n is 0).
inline size_t pick(Rng &rng, size_t n) {
  return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng);
}
inline bool chance(Rng &rng, int percent) { return static_cast<int>(pick(rng, 100)) < percent; }
template <class T> const T &pick_of(Rng &rng, const std::vector<T> &v) {
  return v[pick(rng, v.size())];
}
