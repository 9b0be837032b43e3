/*
 * Turns numbers, colours and Windows-1252 strings into the characters an SVG document needs, each
 * function adding to the end of the caller's string. The attribute helpers wrap one of the number
 * or colour writers in a name and quotes, so they share its rounding and its handling of odd
 * values.
 */
#include "picture/svg_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace dxfcut::svg {

namespace {

// Unicode code points of Windows-1252 0x80..0x9F; 0 where the code page has none.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes, enough for codes up to 0xFFFF, which covers the table above and
// single bytes. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void AppendNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[400];  // the largest double in fixed notation has 309 digits
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 4);
  // Cutting zeros stops at the decimal point, so 100.0000 loses only its decimals and ends as 100.
  char* end = result.ptr;
  while (end[-1] == '0') --end;
  if (end[-1] == '.') --end;
  // A tiny negative such as -0.00001 prints as -0.0000 and has been cut to -0 here.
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
  // 0.00004 comes out as 4e-05, where four decimals would give 0.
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
  // Six hex digits from the highest down; bits above the low 24 are ignored.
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

void AppendXmlText(std::string& out, std::string_view cp1252) {
  for (const char ch : cp1252) {
    // char may be signed; only as an unsigned byte do values from 0x80 up compare and index as
    // intended.
    const auto byte = static_cast<unsigned char>(ch);
    switch (byte) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      case '\t': out += ' '; continue;
      default: break;
    }
    // Tab has become a space above; other control bytes, line breaks among them, vanish without
    // one, so lines run together.
    if (byte < 0x20 || byte == 0x7F) continue;
    if (byte < 0x80) {
      out += ch;
    } else if (byte < 0xA0) {
      const std::uint16_t code = kCp1252High[byte - 0x80];
      if (code != 0) AppendUtf8(out, code);
    } else {
      // From 0xA0 up the code page agrees with Unicode, so the byte is the code point.
      AppendUtf8(out, byte);
    }
  }
}

}  // namespace dxfcut::svg
