// How the window turns the core's byte strings into Qt text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace dxfcut {

// Text of the classic reading: single-byte Windows-1252.
QString DecodeWindows1252(std::string_view bytes);

// Text from a drawing as the core hands it over: today's reading gives
// UTF-8, the classic one Windows-1252 bytes. Text that is well-formed UTF-8
// with at least one multi-byte character is taken as UTF-8; a lone 0xD8
// (the classic "Ø") or any other stray high byte is not UTF-8.
QString DecodeDrawingText(std::string_view bytes);

// Paths travel through the core as the file system's own bytes.
QString DecodePath(const std::string& path);
std::string EncodePath(const QString& path);

}  // namespace dxfcut
