// SPDX-License-Identifier: MIT
// Numbers as a controller reads them: fixed-point, never an exponent.
#pragma once

#include <cstddef>
#include <string>

namespace dxfcut {

// v with at most `decimals` decimals, trailing zeros and a trailing point
// dropped: 25.4 with 2 gives "25.4", 10163.12 gives "10163.12", 1016000
// gives "1016000". Locale-independent.
std::string FixedNumber(double v, int decimals);

// Appends the same text to out.
void AppendFixedNumber(std::string& out, double v, int decimals);

// Writes the same text at `at`, which has room for kFixedNumberRoom
// characters (the integer digits of any double and the decimals); returns
// its end.
inline constexpr std::size_t kFixedNumberRoom = 400;
char* WriteFixedNumber(char* at, double v, int decimals);

}  // namespace dxfcut
