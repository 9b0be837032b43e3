// SPDX-License-Identifier: MIT
// A stream buffer that records the text written and marks each flush with
// '|', for tests of where output is flushed.
#pragma once

#include <streambuf>
#include <string>

namespace dxfcut::test {

class FlushMarkingBuf : public std::streambuf {
 public:
  std::string text;

 protected:
  int_type overflow(int_type ch) override {
    if (!traits_type::eq_int_type(ch, traits_type::eof())) text += traits_type::to_char_type(ch);
    return traits_type::not_eof(ch);
  }
  std::streamsize xsputn(const char* s, std::streamsize count) override {
    text.append(s, static_cast<std::size_t>(count));
    return count;
  }
  int sync() override {
    text += '|';
    return 0;
  }
};

}  // namespace dxfcut::test
