#include "io/text_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace dxfcut {

namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One conversion descriptor for one call: calls on several threads share none.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts what it can; stops at the first byte it cannot read, leaving
  // rest on it. False on that byte (or a sequence cut off at the end).
  bool Convert(std::string_view& rest, std::string& out) {
    char buffer[256];
    // iconv's interface is not const-correct; it never writes the input.
    char* in = const_cast<char*>(rest.data());
    std::size_t inLeft = rest.size();
    bool read = true;
    while (inLeft > 0) {
      char* to = buffer;
      std::size_t toLeft = sizeof(buffer);
      const std::size_t done = iconv(cd_, &in, &inLeft, &to, &toLeft);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
        read = false;
        break;
      }
    }
    rest = std::string_view(in, inLeft);
    return read;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<std::string> Utf8FromCodePage(std::string_view bytes, const char* codePage) {
  Iconv converter("UTF-8", codePage);
  if (!converter.ok()) return std::nullopt;
  std::string out;
  if (!converter.Convert(bytes, out)) return std::nullopt;
  return out;
}

std::string Utf8FromWindows1252(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  Iconv converter("UTF-8", "CP1252");
  std::string out;
  while (!bytes.empty()) {
    if (converter.ok() && converter.Convert(bytes, out)) break;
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
  // To UTF-32: glibc's UTF-8 to UTF-8 passes code points beyond U+10FFFF.
  Iconv check("UTF-32LE", "UTF-8");
  std::string out;
  return check.ok() && check.Convert(bytes, out);
}

std::string Utf8Text(std::string_view bytes) {
  return IsUtf8(bytes) ? std::string(bytes) : Utf8FromWindows1252(bytes);
}

}  // namespace dxfcut
