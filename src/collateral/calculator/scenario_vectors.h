// Reading a scenario assumption of a calculator block: a scalar, an optional per-period vector
// and its count. Entry k of the vector holds the value of period k - mb_vec_base; the last
// entry serves beyond the vector's end and entry 1 before its start.
#pragma once

#include <algorithm>
#include <cstdint>

// The entry of a scenario vector of `count` entries that serves period `p`.
inline int32_t cmbs_scenario_idx(int32_t count, int32_t base, int32_t p) {
  return std::max(std::min(base + p, count), 1);
}

// The value of a scenario assumption for period `p`: the vector's entry when the vector is
// there and its count is at least 1, else the scalar.
template <typename T>
inline double cmbs_scenario_val(const T *v, int32_t count, int32_t base, int32_t p,
                                double scalar) {
  if (!v || count < 1) return scalar;
  return static_cast<double>(v[cmbs_scenario_idx(count, base, p)]);
}
