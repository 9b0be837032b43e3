// SPDX-License-Identifier: MIT
#include "gcode/number_text.h"

#include <charconv>
#include <cmath>

namespace dxfcut {

void AppendFixedNumber(std::string& out, double v, int decimals) {
  if (!std::isfinite(v)) v = 0.0;  // the reader keeps these out; stay defined all the same
  // Room for the integer digits of any double (309) and the decimals.
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, decimals);
  if (error != std::errc()) return;
  const char* last = end;
  if (decimals > 0) {
    while (last[-1] == '0') --last;
    if (last[-1] == '.') --last;
  }
  out.append(buffer, static_cast<std::size_t>(last - buffer));
}

std::string FixedNumber(double v, int decimals) {
  std::string text;
  AppendFixedNumber(text, v, decimals);
  return text;
}

}  // namespace dxfcut
