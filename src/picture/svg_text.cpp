// SPDX-License-Identifier: MIT
#include "picture/svg_text.h"

#include <charconv>
#include <cmath>

#include "io/text_decoding.h"

namespace dxfcut::svg {

// Appends the numbers, attributes and escaped texts of an SVG document to a string the caller
// owns. Numbers go through std::to_chars, so the decimal sign is a point under any locale. The
// attribute writers put a leading space and quotes around one of the value formatters and copy the
// name as given. A drawing's text is first turned into UTF-8, then filtered byte by byte.
void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[400];  // the largest double in fixed notation has 309 digits
  // Four fixed decimals guarantee a point, which stops the zero-cutting loop below before the
  // whole digits: 100.0000 becomes "100." and then 100.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 4);
  char* end = result.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  // A small negative such as -0.00001 prints as -0.0000 and is cut to -0.
  if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
    out += '0';
    return;
  }
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void AppendLength(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0.0;
  if (std::abs(value) >= 0.01) {
    AppendNumber(out, value);
    return;
  }
  char buffer[64];
  // 0.00123456 keeps its digits here, where four decimals would leave 0.0012.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

void AppendExact(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0.0;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, std::int64_t value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  out.append(buffer, result.ptr);
}

void AppendColour(std::string& out, std::uint32_t colour) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '#';
  // Highest digit first; bits above the lower 24 are ignored.
  for (int shift = 20; shift >= 0; shift -= 4) out += kHex[(colour >> shift) & 0xF];
}

void AppendPoint(std::string& out, const PathPoint& p) {
  AppendNumber(out, p.x);
  out += ' ';
  AppendNumber(out, p.y);
}

void Attribute(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNumber(out, value);
  out += '"';
}
void LengthAttribute(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendLength(out, value);
  out += '"';
}
void ColourAttribute(std::string& out, const char* name, std::uint32_t colour) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendColour(out, colour);
  out += '"';
}

void AppendXmlText(std::string& out, std::string_view text) {
  const std::string utf8 = Utf8Text(text);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    switch (byte) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      case '\t': out += ' '; continue;
      default: break;
    }
    // Line breaks vanish without a space in their place; bytes from 0x80 up are parts of
    // multi-byte characters and stay.
    if (byte < 0x20 || byte == 0x7F) continue;
    // C1 controls (U+0080 to U+009F, what undefined code page bytes become) say nothing in a picture.
    if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    out += utf8[i];
  }
}

}  // namespace dxfcut::svg
