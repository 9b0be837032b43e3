// SPDX-License-Identifier: MIT
#include "gcode/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include "support/split_mix.h"

namespace dxfcut {
namespace {

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

// Grid values, trailing zeros, signs of zero, values off the grid and ties.
TEST(FixedNumber, DecimalsAsAControllerReadsThem) {
  const FixedCase cases[] = {
      {0.0, 2, "0"},
      {-0.0, 2, "-0"},
      {-0.001, 2, "-0"},
      {0.004, 2, "0"},
      {25.4, 2, "25.4"},
      {10163.12, 2, "10163.12"},
      {-10163.12, 2, "-10163.12"},
      {1016000.0, 2, "1016000"},
      {0.05, 2, "0.05"},
      {-0.05, 3, "-0.05"},
      {1.0005, 4, "1.0005"},
      {2.675, 2, "2.67"},    // the double below 2.675
      {1.005, 2, "1"},       // the double below 1.005
      {0.125, 2, "0.12"},    // an exact tie: to even
      {0.375, 2, "0.38"},
      {1.0 / 3.0, 3, "0.333"},
      {123.456789, 0, "123"},
      {1e20, 2, "100000000000000000000"},
      {-1125899906842624.25, 2, "-1125899906842624.25"},  // beyond the exact range
      {std::numeric_limits<double>::infinity(), 2, "0"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "0"},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals));
    std::string appended = "X";
    AppendFixedNumber(appended, c.value, c.decimals);
    EXPECT_EQ(appended, std::string("X") + c.text);
    EXPECT_EQ(FixedNumber(c.value, c.decimals), c.text);
  }
}

// The correctly rounded text, by charconv's exact fixed formatting.
std::string ByCharconv(double v, int decimals) {
  char buffer[400];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals).ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  return std::string(static_cast<const char*>(buffer), end);
}

// Against charconv on grid values, values a hair off the grid, halves and
// doubles of every magnitude, for every precision a profile may ask for.
TEST(FixedNumber, MatchesCharconvOnRandomDoubles) {
  test::SplitMix random{0x853c49e6748fea9bULL};
  const auto next = [&random] { return random.Next(); };
  int mismatches = 0;
  for (int i = 0; i < 600000 && mismatches < 10; ++i) {
    const std::uint64_t bits = next();
    const int decimals = static_cast<int>((bits >> 50) % 7);
    const double unit = std::pow(10.0, -decimals);
    const auto grid = static_cast<double>(static_cast<std::int64_t>(bits % 2000000001) - 1000000000);
    double v = 0;
    switch (i % 5) {
      case 0:  // on the grid, as the walk rounds them
        v = std::floor(grid * unit * std::pow(10.0, decimals) + 0.5) * unit;
        break;
      case 1:  // a quarter of a unit off the grid, where the fast digits stop
        v = (grid + (((bits >> 40) & 1) != 0 ? 0.25 : -0.25)) * unit;
        v = std::nextafter(v, ((bits >> 41) & 1) != 0 ? 1e300 : -1e300);
        break;
      case 2:  // halves of a unit
        v = (grid + 0.5) * unit;
        break;
      case 3:  // near the end of the exact range
        v = std::ldexp(static_cast<double>(bits >> 11) * 0x1p-53, 40 + static_cast<int>(bits % 24)) * unit;
        if ((bits >> 7) & 1) v = -v;
        break;
      default:  // any magnitude
        v = std::ldexp(static_cast<double>(bits >> 11) * 0x1p-53, static_cast<int>(bits % 200) - 100);
        if ((bits >> 7) & 1) v = -v;
        break;
    }
    const std::string mine = FixedNumber(v, decimals);
    const std::string expected = ByCharconv(v, decimals);
    if (mine != expected) {
      ++mismatches;
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(v) << std::dec << " with " << decimals
                    << ": " << mine << " vs " << expected;
    }
  }
}

}  // namespace
}  // namespace dxfcut
