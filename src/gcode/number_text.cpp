// SPDX-License-Identifier: MIT
#include "gcode/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace dxfcut {

namespace {

constexpr std::array<double, 7> kPowersOfTen = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
constexpr std::array<std::uint64_t, 7> kIntegerPowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Below this the product v * 10^decimals is off by less than 1/8 of a unit.
constexpr double kExactScaled = 0x1p50;

char* WriteByCharconv(char* at, double v, int decimals) {
  const auto [end, error] = std::to_chars(at, at + kFixedNumberRoom, v, std::chars_format::fixed, decimals);
  if (error != std::errc()) return at;
  char* last = end;
  if (decimals > 0) {
    while (last[-1] == '0') --last;
    if (last[-1] == '.') --last;
  }
  return last;
}

// The digits of units / 10^Decimals, its point and its fraction less
// trailing zeros; the divisor a constant, so no division instruction.
template <int Decimals>
char* WriteUnits(char* at, std::uint64_t units) {
  constexpr std::uint64_t kUnit = kIntegerPowersOfTen[Decimals];
  at = std::to_chars(at, at + 24, units / kUnit).ptr;
  if constexpr (Decimals > 0) {
    std::uint64_t fraction = units % kUnit;
    if (fraction != 0) {
      int digits = Decimals;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
      }
      *at++ = '.';
      for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      at += digits;
    }
  }
  return at;
}

}  // namespace

char* WriteFixedNumber(char* at, double v, int decimals) {
  if (!std::isfinite(v)) v = 0.0;  // the reader keeps these out; stay defined all the same
  // Program coordinates sit on the output grid: when v * 10^decimals is
  // within a quarter of a whole number, that number is the correctly rounded
  // one (the product's own error is below 1/8), and integer digits serve.
  if (decimals >= 0 && decimals < static_cast<int>(kPowersOfTen.size())) {
    const double scaled = v * kPowersOfTen[static_cast<std::size_t>(decimals)];
    if (std::fabs(scaled) < kExactScaled) {
      // Halves away from zero, as std::round; a sum that rounds differs
      // only next to a half, which is not within a quarter of a whole.
      const double magnitude = std::fabs(scaled);
      const auto units = static_cast<std::uint64_t>(magnitude + 0.5);
      if (std::fabs(magnitude - static_cast<double>(units)) < 0.25) {
        // The sign of v as charconv writes it: "-0" for -0.0 and for what rounds to it.
        if (std::signbit(v)) *at++ = '-';
        switch (decimals) {
          case 0: return WriteUnits<0>(at, units);
          case 1: return WriteUnits<1>(at, units);
          case 2: return WriteUnits<2>(at, units);
          case 3: return WriteUnits<3>(at, units);
          case 4: return WriteUnits<4>(at, units);
          case 5: return WriteUnits<5>(at, units);
          default: return WriteUnits<6>(at, units);
        }
      }
    }
  }
  return WriteByCharconv(at, v, decimals);
}

void AppendFixedNumber(std::string& out, double v, int decimals) {
  char text[kFixedNumberRoom];
  out.append(text, static_cast<std::size_t>(WriteFixedNumber(text, v, decimals) - text));
}

std::string FixedNumber(double v, int decimals) {
  std::string text;
  AppendFixedNumber(text, v, decimals);
  return text;
}

}  // namespace dxfcut
