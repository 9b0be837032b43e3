// SPDX-License-Identifier: MIT
// Text of a drawing as UTF-8, decoded by the system's iconv: the one table
// of every code page, for the reader, the picture and the window alike.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace dxfcut {

// Text of one code page to UTF-8, again and again (a reader's names): the
// conversion is set up once. Used by one thread at a time.
class CodePageDecoder {
 public:
  explicit CodePageDecoder(const char* codePage);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  // False when iconv has no such code page.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // nullopt when bytes are no text of the code page.
  std::optional<std::string> Decode(std::string_view bytes);
  // Converts what it can, leaving rest on the first byte it cannot read;
  // false there (or on a sequence cut off at the end).
  bool DecodeSome(std::string_view& rest, std::string& out);

 private:
  iconv_t cd_;
};

// bytes of codePage (an iconv name: "CP1252", "CP437") as UTF-8; nullopt
// when iconv has no such code page or bytes are no text of it.
std::optional<std::string> Utf8FromCodePage(std::string_view bytes, const char* codePage);

// Windows-1252 as UTF-8; the five bytes the code page leaves undefined
// become the C1 control of the same value, as Windows reads them.
std::string Utf8FromWindows1252(std::string_view bytes);

// Well-formed UTF-8 (no overlong form, no surrogate).
bool IsUtf8(std::string_view bytes);

// Well-formed UTF-8 as it is (today's reading), anything else read as
// Windows-1252 (the classic reading keeps a drawing's bytes).
std::string Utf8Text(std::string_view bytes);

}  // namespace dxfcut
