// SPDX-License-Identifier: MIT
// Text output as the converter's files need it: every '\n' reaches the target
// as CR LF, numbers use the classic "C" formatting whatever the process
// locale is, and a flush pushes the text through to the target.
#pragma once

#include <array>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace dxfcut {

// Stream buffer that turns '\n' into CR LF on its way to another buffer.
class CrLfBuf : public std::streambuf {
 public:
  explicit CrLfBuf(std::streambuf* target = nullptr) : target_(target) { ResetPutArea(); }
  CrLfBuf(const CrLfBuf&) = delete;
  CrLfBuf& operator=(const CrLfBuf&) = delete;
  ~CrLfBuf() override { Drain(); }

  void SetTarget(std::streambuf* target) {
    Drain();
    target_ = target;
  }
  // Writes out what is buffered; false when the target refused some of it.
  bool Drain();

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void ResetPutArea() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

  std::streambuf* target_;
  std::array<char, 8192> buffer_{};
};

// Output text file: created when absent, truncated when present.
class TextFileOut : public std::ostream {
 public:
  TextFileOut();
  explicit TextFileOut(const std::string& path);
  ~TextFileOut() override;

  // Opens path for writing; on failure the stream is left in a failed state.
  bool open(const std::string& path);
  bool is_open() const { return file_.is_open(); }
  // Writes out what is buffered and closes the file; a failure to do either
  // sets badbit.
  void close();

 private:
  std::filebuf file_;
  CrLfBuf crlf_;
};

// In-memory text with CR LF line ends: what a file would hold.
class TextStringOut : public std::ostream {
 public:
  TextStringOut();
  std::string str() {
    crlf_.Drain();
    return text_.str();
  }

 private:
  std::stringbuf text_;
  CrLfBuf crlf_;
};

// Puts text on out's buffer, the bytes out << text puts there, without a
// stream sentry: for lines written by the million. Badbit when the buffer
// takes less; nothing once out has failed.
inline void PutText(std::ostream& out, std::string_view text) {
  if (!out.good()) return;
  const auto size = static_cast<std::streamsize>(text.size());
  if (out.rdbuf()->sputn(text.data(), size) != size) out.setstate(std::ios::badbit);
}

// Makes a stream format numbers in the classic locale (decimal point '.').
void UseClassicNumbers(std::ios& stream);

// Appends v as a stream with its default formatting prints it in the classic
// locale (six significant digits, "%g": 12345.67 as "12345.7", 1e-05 with an
// exponent), through std::to_chars, whatever formatting the stream carries.
void AppendGeneralNumber(std::string& out, double v);

// Writes the same text at `at`, which has room for kGeneralRoom characters
// ("-1.79769e+308" is the longest: sign, six digits, point, exponent); returns its end.
inline constexpr std::size_t kGeneralRoom = 32;
char* WriteGeneralNumber(char* at, double v);

// The same text put on a stream: log << GeneralNumber(x).
// A constructor of its own: clang does not yet take GeneralNumber(x) for an aggregate.
struct GeneralNumber {
  explicit GeneralNumber(double number) : value(number) {}
  double value;
};
std::ostream& operator<<(std::ostream& out, GeneralNumber number);

}  // namespace dxfcut
