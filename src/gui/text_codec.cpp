/*
 * Converts between the core's byte strings and QString. Drawing text goes through DecodeUtf8Text
 * or DecodeWindows1252, and neither fails: bytes that are not well-formed UTF-8 fall back to
 * Windows-1252. Paths use Qt's file name encoding in both directions.
 */
#include "gui/text_codec.h"

#include <QByteArray>
#include <QFile>
#include <array>

namespace dxfcut {

namespace {

// 0x80-0x9F; the five bytes Windows-1252 leaves undefined map to the C1
// control of the same value, as Windows does.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QString DecodeWindows1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // Only 0x80 to 0x9F need the table: 0x80 becomes U+20AC, while 0xE9 is already U+00E9.
    text.append(QChar(b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t{b}));
  }
  return text;
}

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates.
bool IsUtf8Text(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t c = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, so they are refused along with stray
    // continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes would be read.
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, below 0x800, so it is overlong; ED A0 80 gives the surrogate
    // 0xD800; F4 90 80 80 gives 0x110000, past the last code point.
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

QString DecodeUtf8Text(std::string_view bytes) {
  // The decision covers the whole text: one malformed byte makes all of it read as Windows-1252.
  // Plain ASCII comes out the same either way.
  if (IsUtf8Text(bytes)) return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  return DecodeWindows1252(bytes);
}

QString DecodePath(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string EncodePath(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace dxfcut
