// SPDX-License-Identifier: MIT
// Numbers as a controller reads them: fixed-point, never an exponent.
#pragma once

#include <string>

namespace dxfcut {

// v with at most `decimals` decimals, trailing zeros and a trailing point
// dropped: 25.4 with 2 gives "25.4", 10163.12 gives "10163.12", 1016000
// gives "1016000". Locale-independent.
std::string FixedNumber(double v, int decimals);

// Appends the same text to out.
void AppendFixedNumber(std::string& out, double v, int decimals);

}  // namespace dxfcut
