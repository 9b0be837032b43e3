// SPDX-License-Identifier: MIT
// splitmix64: random test drawings that are the same on every platform and
// library (the standard distributions are not).
#pragma once

#include <cstdint>

namespace dxfcut::test {

struct SplitMix {
  std::uint64_t state;

  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [lo, hi), from the top 53 bits.
  double Uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1p-53; }
  // In [0, n), n > 0.
  template <typename Integer>
  Integer Below(Integer n) {
    return static_cast<Integer>(Next() % static_cast<std::uint64_t>(n));
  }
  bool Chance(int percent) { return Below(100) < percent; }
};

}  // namespace dxfcut::test
