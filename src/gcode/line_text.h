// SPDX-License-Identifier: MIT
// A move's program line or run-log line, built in place on the stack and
// written whole: no string to grow, one write a line.
#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "gcode/number_text.h"
#include "log/text_out.h"
#include "model/whole_mm.h"

namespace dxfcut {

// Every piece is bounds-checked; the room holds the longest line a dialect
// writes (six numbers of any size and their words), so none is ever dropped.
class LineText {
 public:
  LineText() = default;
  LineText(const LineText&) = delete;
  LineText& operator=(const LineText&) = delete;

  void Put(std::string_view words) {
    if (words.size() > Room()) return;
    std::memcpy(at_, words.data(), words.size());
    at_ += words.size();
  }
  // letter, then v with at most `decimals` decimals (FixedNumber).
  void Fixed(std::string_view letter, double v, int decimals) {
    if (letter.size() + kFixedNumberRoom > Room()) return;
    Put(letter);
    at_ = WriteFixedNumber(at_, v, decimals);
  }
  // v as a stream prints it (GeneralNumber).
  void General(double v) {
    if (kGeneralRoom <= Room()) at_ = WriteGeneralNumber(at_, v);
  }
  void Integer(std::int64_t v) { at_ = std::to_chars(at_, End(), v).ptr; }  // unchanged when it does not fit
  // v in whole millimetres (WholeMm).
  void Whole(double v) { Integer(WholeMm<std::int64_t>(v)); }
  void EndLine() { Put("\n"); }
  std::string_view text() const { return {text_, static_cast<std::size_t>(at_ - text_)}; }

 private:
  char* End() { return text_ + sizeof text_; }
  std::size_t Room() const { return static_cast<std::size_t>(text_ + sizeof text_ - at_); }

  char text_[6 * kFixedNumberRoom + 64];
  char* at_ = text_;
};

}  // namespace dxfcut
