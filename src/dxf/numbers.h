// SPDX-License-Identifier: MIT
// Numbers as the DXF reader reads them: whatever the process locale, and
// never undefined, whatever the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dxfcut {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// text without the blanks around it.
inline std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The real number at the start of value (0 when there is none), in inches,
// as millimetres rounded half up to 10^-decimals (2 to 4; 2: 0.01).
double InchesToMm(std::string_view value, int decimals = 2);

// The real number at the start of value: blanks, sign, digits with an
// optional point, optional exponent. 0 when value holds no number ("inf",
// "nan" and hexadecimal forms hold none); beyond the range of double,
// +-infinity when too large and +-0 when too small.
double ReadReal(std::string_view value);

// What the text of a real value is, read strictly: a number as DXF writes
// one (blanks around it, sign, digits with an optional point, an optional
// exponent) and nothing else, within the range of double.
enum class RealText : std::uint8_t { Number, NotANumber, OutOfRange };
RealText CheckRealText(std::string_view value);

// ReadReal(value), and CheckRealText(value) in check, in one reading.
double ReadCheckedReal(std::string_view value, RealText& check);

// The integer at the start of value, after blanks and line ends, its base
// chosen by a 0x or 0 prefix; nothing when value does not start with one.
// Saturates at the limits of int64.
std::optional<std::int64_t> ReadInteger(std::string_view value);

}  // namespace dxfcut
