// SPDX-License-Identifier: MIT
#include "log/text_out.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <locale>

namespace dxfcut {

// Takes begin and end before resetting the put area, so the buffer is empty again on every return,
// failures included: text the target refuses is dropped, not retried. A null target is a failure
// only when something was buffered.
bool CrLfBuf::Drain() {
  const char* begin = pbase();
  const char* end = pptr();
  ResetPutArea();
  if (begin == end) return true;
  if (target_ == nullptr) return false;
  // Sends each run up to a '\n' in one call and CR LF in place of the '\n': "a\nb" goes out as
  // "a", CR LF, "b". An empty line has length 0 and sends CR LF alone.
  while (begin < end) {
    const void* found = std::memchr(begin, '\n', static_cast<std::size_t>(end - begin));
    const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
    const std::streamsize length = stop - begin;
    if (length > 0 && target_->sputn(begin, length) != length) return false;
    if (stop == end) break;
    if (target_->sputn("\r\n", 2) != 2) return false;
    begin = stop + 1;
  }
  return true;
}

// Draining first guarantees room for ch. An eof argument only asks for the drain, and not_eof
// turns it into a value that reads as success.
CrLfBuf::int_type CrLfBuf::overflow(int_type ch) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

// Copies '\n' unchanged, since Drain expands it later. On a refused drain it returns the
// characters taken so far, which tells the caller the write fell short.
std::streamsize CrLfBuf::xsputn(const char* text, std::streamsize count) {
  std::streamsize written = 0;
  while (written < count) {
    std::streamsize room = epptr() - pptr();
    if (room == 0) {
      if (!Drain()) return written;
      room = epptr() - pptr();
    }
    const std::streamsize chunk = std::min(room, count - written);
    std::memcpy(pptr(), text + written, static_cast<std::size_t>(chunk));
    pbump(static_cast<int>(chunk));
    written += chunk;
  }
  return written;
}

int CrLfBuf::sync() {
  if (!Drain()) return -1;
  if (target_ != nullptr && target_->pubsync() != 0) return -1;
  return 0;
}

void UseClassicNumbers(std::ios& stream) { stream.imbue(std::locale::classic()); }

namespace {

constexpr std::array<double, 7> kPowersOfTen = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
constexpr std::array<std::uint32_t, 7> kIntegerPowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000};

// Six significant digits of 1 <= |v| < 10^6 with `whole` of them before the
// point, when v * 10^(6 - whole) is within a quarter of a whole number: that
// number is then the correctly rounded one (the product is off by far less),
// as it is for the coordinates of the moves, which sit on a decimal grid.
// Null where charconv must decide.
template <int Whole>
char* SixDigits(char* at, double magnitude) {
  // Scaling leaves six digits before the point: 12.05 with Whole 2 becomes 120500, split by kUnit
  // 10000 into 12 and 500.
  constexpr int kDecimals = 6 - Whole;
  const double scaled = magnitude * kPowersOfTen[kDecimals];
  const auto digits = static_cast<std::uint32_t>(scaled + 0.5);
  // Rounding up to a seventh digit moves the point: charconv's case.
  if (!(std::fabs(scaled - static_cast<double>(digits)) < 0.25) || digits >= 1000000) return nullptr;
  constexpr std::uint32_t kUnit = kIntegerPowersOfTen[kDecimals];
  at = std::to_chars(at, at + 8, digits / kUnit).ptr;
  if constexpr (kDecimals > 0) {
    std::uint32_t fraction = digits % kUnit;
    if (fraction != 0) {
      int count = kDecimals;
      // Dropping trailing zeros lowers count with them: 500 of four decimals becomes 5 of two.
      while (fraction % 10 == 0) {
        fraction /= 10;
        --count;
      }
      *at++ = '.';
      // Filling from the right keeps the zeros that follow the point: 5 with count 2 gives "05",
      // so 12.05 and not 12.5.
      for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      at += count;
    }
  }
  return at;
}

std::size_t FormatGeneral(char* text, double v) {
  const double magnitude = std::fabs(v);
  // NaN fails both comparisons, so it goes to to_chars along with zero, infinities and magnitudes
  // outside the range.
  if (magnitude >= 1.0 && magnitude < 1e6) {
    char* at = text;
    if (v < 0.0) *at++ = '-';
    char* end = magnitude < 100.0    ? (magnitude < 10.0 ? SixDigits<1>(at, magnitude) : SixDigits<2>(at, magnitude))
                : magnitude < 1e4    ? (magnitude < 1e3 ? SixDigits<3>(at, magnitude) : SixDigits<4>(at, magnitude))
                : magnitude < 1e5    ? SixDigits<5>(at, magnitude)
                                     : SixDigits<6>(at, magnitude);
    // After a null the general call starts again at text and overwrites a '-' already written.
    if (end != nullptr) return static_cast<std::size_t>(end - text);
  }
  // As printf's "%.6g", which is what a stream's default formatting is.
  const char* end = std::to_chars(text, text + kGeneralRoom, v, std::chars_format::general, 6).ptr;
  return static_cast<std::size_t>(end - text);
}

}  // namespace

char* WriteGeneralNumber(char* at, double v) { return at + FormatGeneral(at, v); }

void AppendGeneralNumber(std::string& out, double v) {
  char text[kGeneralRoom];
  out.append(text, FormatGeneral(text, v));
}

// write() is unformatted output, so the stream's width, precision and flags leave the text alone.
std::ostream& operator<<(std::ostream& out, GeneralNumber number) {
  char text[kGeneralRoom];
  return out.write(text, static_cast<std::streamsize>(FormatGeneral(text, number.value)));
}

TextFileOut::TextFileOut() : std::ostream(nullptr), crlf_(&file_) {
  UseClassicNumbers(*this);
  setstate(std::ios::badbit);
}

TextFileOut::TextFileOut(const std::string& path) : TextFileOut() { open(path); }

// Drains while the file is still open, since crlf_ can pass its text on only through file_.
TextFileOut::~TextFileOut() {
  crlf_.Drain();
  file_.close();
}

bool TextFileOut::open(const std::string& path) {
  if (file_.is_open()) close();
  // Binary mode keeps the platform from translating the LF of each CR LF a second time.
  if (file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary) == nullptr) {
    rdbuf(nullptr);
    setstate(std::ios::failbit);
    return false;
  }
  rdbuf(&crlf_);  // also clears the state
  return true;
}

// The file is closed even when the drain failed, and either failure is reported. Without an open
// file the state stays as it was.
void TextFileOut::close() {
  if (!file_.is_open()) return;
  const bool drained = crlf_.Drain();
  const bool closed = file_.close() != nullptr;
  if (!drained || !closed) setstate(std::ios::badbit);
}

// The base is built before the members, so it starts without a buffer, which sets badbit;
// attaching crlf_ here clears that.
TextStringOut::TextStringOut() : std::ostream(nullptr), crlf_(&text_) {
  UseClassicNumbers(*this);
  rdbuf(&crlf_);
}

}  // namespace dxfcut
