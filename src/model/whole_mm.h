// Whole millimetres as the listings and run logs print them: halves up,
// saturating at the limits of the integer type (NaN is 0), so that no
// conversion is undefined whatever the coordinate.
#pragma once

#include <cmath>
#include <limits>

namespace dxfcut {

template <typename Int>
Int WholeMm(double v) {
  using Limits = std::numeric_limits<Int>;
  const double whole = std::floor(v + 0.5);
  if (std::isnan(whole)) return 0;
  // Both limits are exact doubles for int and int64 (max rounds up to 2^63).
  if (whole <= static_cast<double>(Limits::min())) return Limits::min();
  if (whole >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<Int>(whole);
}

}  // namespace dxfcut
