// SPDX-License-Identifier: MIT
// How the window turns the core's byte strings into Qt text.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace dxfcut {

// Text of the classic reading: single-byte Windows-1252.
QString DecodeWindows1252(std::string_view bytes);

// Text of today's reading: UTF-8; malformed bytes fall back to Windows-1252.
QString DecodeUtf8Text(std::string_view bytes);

// Paths travel through the core as the file system's own bytes.
QString DecodePath(const std::string& path);
std::string EncodePath(const QString& path);

// Tooltips take rich text whenever it looks like HTML: text from a drawing or
// a file name is escaped so that it is always shown as its own characters.
QString PlainTip(const QString& text);

}  // namespace dxfcut
