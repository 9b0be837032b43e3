// SPDX-License-Identifier: MIT
#include "io/text_decoding.h"

#include <algorithm>
#include <cerrno>

namespace dxfcut {

namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts what it can of rest, leaving it on the first byte cd cannot read;
// false there. out (when not null) takes the converted text.
bool Convert(iconv_t cd, std::string_view& rest, std::string* out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // from the initial state
  char buffer[256];
  // iconv's interface is not const-correct; it never writes the input.
  char* in = const_cast<char*>(rest.data());
  std::size_t inLeft = rest.size();
  bool read = true;
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof(buffer);
    const std::size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
    if (out != nullptr) out->append(buffer, static_cast<std::size_t>(to - buffer));
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      read = false;
      break;
    }
  }
  // A stateful code page (Windows-1258) holds a letter back until it sees
  // whether a combining mark follows: the end of the text lets it go.
  for (;;) {
    char* to = buffer;
    std::size_t toLeft = sizeof(buffer);
    const std::size_t done = iconv(cd, nullptr, nullptr, &to, &toLeft);
    if (out != nullptr) out->append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1) || errno != E2BIG) break;
  }
  rest = std::string_view(in, inLeft);
  return read;
}

}  // namespace

CodePageDecoder::CodePageDecoder(const char* codePage) : cd_(iconv_open("UTF-8", codePage)) {}

CodePageDecoder::~CodePageDecoder() {
  if (ok()) iconv_close(cd_);
}

bool CodePageDecoder::DecodeSome(std::string_view& rest, std::string& out) {
  return ok() && Convert(cd_, rest, &out);
}

std::optional<std::string> CodePageDecoder::Decode(std::string_view bytes) {
  std::string out;
  if (!DecodeSome(bytes, out)) return std::nullopt;
  return out;
}

std::optional<std::string> Utf8FromCodePage(std::string_view bytes, const char* codePage) {
  CodePageDecoder decoder(codePage);
  return decoder.Decode(bytes);
}

std::string Utf8FromWindows1252(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  CodePageDecoder decoder("CP1252");
  std::string out;
  while (!bytes.empty()) {
    if (decoder.DecodeSome(bytes, out)) break;
    // Undefined in the code page (0x81, 0x8D, 0x8F, 0x90, 0x9D): U+0080 to U+009F, or U+00XX without iconv.
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
    bytes.remove_prefix(1);
  }
  return out;
}

bool IsUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return true;
  // Read as UTF-8, written as UTF-32 and thrown away: glibc's UTF-8 to
  // UTF-8 passes code points beyond U+10FFFF.
  const iconv_t check = iconv_open("UTF-32LE", "UTF-8");
  if (check == reinterpret_cast<iconv_t>(-1)) return false;
  const bool valid = Convert(check, bytes, nullptr);
  iconv_close(check);
  return valid;
}

std::string Utf8Text(std::string_view bytes) {
  return IsUtf8(bytes) ? std::string(bytes) : Utf8FromWindows1252(bytes);
}

}  // namespace dxfcut
