// SPDX-License-Identifier: MIT
#include "dxf/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace dxfcut {

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above every base in use, so the one test in ReadDigits stops at any character that is no
  // digit.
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
    // Tests before multiplying, so value never passes 2^63. In base 10, 922337203685477580
    // followed by 8 is accepted and gives exactly 2^63; followed by 9 it saturates. The flag stays
    // set, so value no longer matters after that.
    if (magnitude.value > (kMagnitudeLimit - digit) / kBase) {
      magnitude.saturated = true;
    } else {
      magnitude.value = magnitude.value * kBase + digit;
    }
  }
  return magnitude;
}

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The digits of a decimal, as far as 19 of them fit (leading zeros count:
// a rare long one is read the slow way).
struct Digits {
  std::uint64_t value = 0;
  int count = 0;  // beyond 19 the value stops growing

  void Take(char c) {
    if (++count <= 19) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
};

// Takes the digits at p, eight at a time while they come in eights and
// stay within the 19 that Digits holds, then one at a time; p ends after
// the last digit.
[[gnu::always_inline]] inline void TakeDigits(const char*& p, const char* const end, Digits& digits) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8 && digits.count <= 11) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, 8);
      // Every byte '0' to '9': its high half 3, and no carry into it when 6 is added.
      const bool allDigits = ((chunk & 0xF0F0F0F0F0F0F0F0ull) |
                              (((chunk + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
                             0x3333333333333333ull;
      if (!allDigits) break;
      // Pairs, then fours, then the eight; the first digit the most significant.
      chunk = ((chunk & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
      chunk = ((chunk & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
      chunk = ((chunk & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
      digits.value = digits.value * 100000000u + (chunk & 0xFFFFFFFFu);
      digits.count += 8;
      p += 8;
    }
  }
  for (; p < end && IsDigit(*p); ++p) digits.Take(*p);
}

// Digits and a power of ten that are both exact doubles give the correctly
// rounded value in one multiplication or division, as from_chars would;
// that is most of what a drawing holds. Nothing for the others.
std::optional<double> ExactDecimal(const Digits& digits, std::int64_t power) {
  constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
  if (digits.count > 19 || digits.value > kExactLimit || power < -22 || power > 22) return std::nullopt;
  const double mantissa = static_cast<double>(digits.value);
  return power < 0 ? mantissa / kPowersOfTen[-power] : mantissa * kPowersOfTen[power];
}

// From chars the fast reading cannot take: too many digits, large exponents.
[[gnu::noinline]] double ReadRealSlowly(const char* start, const char* p, const char* intBegin, const char* intEnd,
                                        const char* fracBegin, const char* fracEnd, std::int64_t exponent) {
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
  return result;
}

// Inlined into both readers of reals: most of a drawing is numbers.
[[gnu::always_inline]] inline double ReadRealText(const char* p, const char* const end) {
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const start = p;
  const char* const intBegin = p;
  Digits digits;
  TakeDigits(p, end, digits);
  const char* const intEnd = p;
  const char* fracBegin = p;
  const char* fracEnd = p;
  if (p < end && *p == '.') {
    fracBegin = ++p;
    TakeDigits(p, end, digits);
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

  if (const std::optional<double> exact = ExactDecimal(digits, exponent - (fracEnd - fracBegin))) {
    return negative ? -*exact : *exact;
  }
  const double result = ReadRealSlowly(start, p, intBegin, intEnd, fracBegin, fracEnd, exponent);
  return negative ? -result : result;
}

}  // namespace

double InchesToMm(std::string_view value, int decimals) {
  const double v = ReadRealText(value.data(), value.data() + value.size());
  // Divided by an exact power of ten, as the hundredths always were.
  const double scale = decimals >= 4 ? 10000.0 : decimals == 3 ? 1000.0 : 100.0;
  return std::floor(v * 25.4 * scale + 0.5) / scale;
}

double ReadReal(std::string_view value) { return ReadRealText(value.data(), value.data() + value.size()); }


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

double ReadCheckedReal(std::string_view value, RealText& check) {
  // The usual value, a plain decimal of few digits, is checked as it is read.
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  Digits digits;
  TakeDigits(p, end, digits);
  std::int64_t fraction = 0;
  if (p < end && *p == '.') {
    const char* const fracBegin = ++p;
    TakeDigits(p, end, digits);
    fraction = p - fracBegin;
  }
  while (p < end && IsBlank(*p)) ++p;
  if (p == end && digits.count > 0) {
    if (const std::optional<double> exact = ExactDecimal(digits, -fraction)) {
      check = RealText::Number;
      return negative ? -*exact : *exact;
    }
    // Many digits, but no exponent: a number, unless it has more than 308.
    const double read = ReadReal(value);
    check = std::isfinite(read) ? RealText::Number : RealText::OutOfRange;
    return read;
  }
  check = CheckRealText(value);
  return ReadReal(value);
}

std::optional<std::int64_t> ReadInteger(std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end && (IsBlank(*p) || *p == '\n')) ++p;
  // Group codes and most values: a few decimal digits, or a 0 on its own.
  if (p < end && *p >= '1' && *p <= '9') {
    const char* const limit = p + std::min<std::ptrdiff_t>(end - p, 18);  // below 2^63
    std::uint64_t digits = 0;
    const char* q = p;
    for (; q < limit && IsDigit(*q); ++q) digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
    if (q == end || !IsDigit(*q)) return static_cast<std::int64_t>(digits);
  } else if (p < end && *p == '0' && (end - p == 1 || ((p[1] < '0' || p[1] > '7') && p[1] != 'x' && p[1] != 'X'))) {
    return 0;
  }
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
