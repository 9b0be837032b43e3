// SPDX-License-Identifier: MIT
#include "dxf/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace dxfcut {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Magnitudes are read up to 2^63, the size of the most negative int64.
constexpr std::uint64_t kMagnitudeLimit = std::uint64_t{1} << 63;

struct Magnitude {
  std::uint64_t value = 0;
  bool saturated = false;
};

template <unsigned kBase>
Magnitude ReadDigits(const char* p, const char* end) {
  Magnitude magnitude;
  for (; p < end; ++p) {
    const auto digit = static_cast<unsigned>(DigitValue(*p));
    if (digit >= kBase) break;
    if (magnitude.value > (kMagnitudeLimit - digit) / kBase) {
      magnitude.saturated = true;
    } else {
      magnitude.value = magnitude.value * kBase + digit;
    }
  }
  return magnitude;
}

}  // namespace

double InchesToMm(std::string_view value, int decimals) {
  const double v = ReadReal(value);
  // Divided by an exact power of ten, as the hundredths always were.
  const double scale = decimals >= 4 ? 10000.0 : decimals == 3 ? 1000.0 : 100.0;
  return std::floor(v * 25.4 * scale + 0.5) / scale;
}

double ReadReal(std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const start = p;
  const char* const intBegin = p;
  while (p < end && IsDigit(*p)) ++p;
  const char* const intEnd = p;
  const char* fracBegin = p;
  const char* fracEnd = p;
  if (p < end && *p == '.') {
    fracBegin = ++p;
    while (p < end && IsDigit(*p)) ++p;
    fracEnd = p;
  }
  if (intBegin == intEnd && fracBegin == fracEnd) return 0.0;
  std::int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (q < end && (*q == '+' || *q == '-')) {
      exponentNegative = *q == '-';
      ++q;
    }
    if (q < end && IsDigit(*q)) {
      while (q < end && IsDigit(*q)) {
        // Capped far beyond any double's range, so it cannot overflow.
        if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      if (exponentNegative) exponent = -exponent;
      p = q;
    }
  }

  double result = 0.0;
  const std::from_chars_result parsed = std::from_chars(start, p, result, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the power of ten of the leading
    // significant digit tells which.
    std::int64_t lead = 0;
    const char* digit = std::find_if(intBegin, intEnd, [](char c) { return c != '0'; });
    if (digit != intEnd) {
      lead = (intEnd - digit) - 1;
    } else {
      digit = std::find_if(fracBegin, fracEnd, [](char c) { return c != '0'; });
      lead = -((digit - fracBegin) + 1);
    }
    result = lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (parsed.ec != std::errc()) {
    result = 0.0;
  }
  return negative ? -result : result;
}

RealText CheckRealText(std::string_view value) {
  const std::string_view text = Trim(value);
  std::size_t at = 0;
  const auto digits = [&] {
    const std::size_t from = at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at - from;
  };
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t mantissa = digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    mantissa += digits();
  }
  if (mantissa == 0) return RealText::NotANumber;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return RealText::NotANumber;
  }
  if (at != text.size()) return RealText::NotANumber;
  return std::isfinite(ReadReal(text)) ? RealText::Number : RealText::OutOfRange;
}

std::optional<std::int64_t> ReadInteger(std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end && (IsBlank(*p) || *p == '\n')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || !IsDigit(*p)) return std::nullopt;
  Magnitude magnitude;
  if (*p != '0') {
    magnitude = ReadDigits<10>(p, end);
  } else if (end - p > 2 && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    magnitude = ReadDigits<16>(p + 2, end);
  } else {
    magnitude = ReadDigits<8>(p, end);
  }
  if (negative) {
    if (magnitude.saturated || magnitude.value == kMagnitudeLimit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude.value);
  }
  if (magnitude.saturated || magnitude.value == kMagnitudeLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude.value);
}


}  // namespace dxfcut
