// SPDX-License-Identifier: MIT
// The input of the DXF reader as lines, read from the stream buffer in large
// chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <streambuf>
#include <string_view>

#include "dxf/numbers.h"

namespace dxfcut {

// Longest value line; the rest of a longer line is read as the next line.
inline constexpr std::size_t kMaxValueLength = 2047;

// Splits the input into lines, reading the stream buffer in large chunks.
// Views it hands out stay valid until the next call.
class LineSource {
 public:
  explicit LineSource(std::streambuf* in) : in_(in) {
    if (in_ == nullptr) ended_ = true;
  }

  // Skips blanks and line ends; false when the input has ended.
  bool SkipBlanks() {
    for (;;) {
      while (pos_ < end_) {
        const char c = buffer_[pos_];
        if (static_cast<unsigned char>(c) > ' ') return true;  // the usual case: no blank at all
        if (c == '\n') {
          ++line_;
        } else if (!IsBlank(c)) {
          return true;
        }
        ++pos_;
      }
      if (!Fill()) return false;
    }
  }

  // The group code at the start of the current line, which is consumed
  // unless it holds no integer that fits in 32 bits.
  std::optional<std::int32_t> ReadCode() {
    const char* lf = FindLineEnd(buffer_.size());
    const char* begin = buffer_.data() + pos_;
    const char* end = lf != nullptr ? lf : buffer_.data() + end_;
    if (const std::int32_t code = ShortCode(begin, end); code >= 0 && lf != nullptr) {
      pos_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
      ++line_;
      return code;
    }
    const std::optional<std::int64_t> read = ReadInteger({begin, static_cast<std::size_t>(end - begin)});
    if (!read || *read < std::numeric_limits<std::int32_t>::min() || *read > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
      ++line_;
    } else {
      SkipLine();
    }
    return static_cast<std::int32_t>(*read);
  }

  // The next line without its line end, cut at kMaxValueLength characters;
  // the rest of a longer line stays for the next read.
  std::string_view ReadValue() {
    // A full value, a CR and the LF.
    const char* lf = FindLineEnd(kMaxValueLength + 2);
    const char* begin = buffer_.data() + pos_;
    if (lf != nullptr) {
      std::size_t length = static_cast<std::size_t>(lf - begin);
      if (length > 0 && begin[length - 1] == '\r') --length;
      if (length <= kMaxValueLength) {
        pos_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
        ++line_;
        return {begin, length};
      }
    }
    const std::size_t length = std::min(end_ - pos_, kMaxValueLength);
    pos_ += length;
    return {begin, length};
  }

  std::int64_t line() const { return line_; }
  bool ended() const { return ended_ && pos_ == end_; }

  // Once the input has ended, the number of its last line: a line end at the
  // very end starts no further line, and an empty input is line 1.
  std::int64_t lastLine() const { return endsWithLineEnd_ ? line_ - 1 : line_; }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  // A code of up to nine decimal digits at begin (SkipBlanks has passed the
  // blanks), read as ReadInteger reads it; -1 for every other form.
  static std::int32_t ShortCode(const char* begin, const char* end) {
    if (begin == end) return -1;
    if (*begin == '0') {
      const bool alone = end - begin == 1 || ((begin[1] < '0' || begin[1] > '7') && begin[1] != 'x' && begin[1] != 'X');
      return alone ? 0 : -1;
    }
    std::int32_t code = 0;
    const char* const limit = begin + std::min<std::ptrdiff_t>(end - begin, 9);
    const char* p = begin;
    for (; p < limit && IsDigit(*p); ++p) code = code * 10 + (*p - '0');
    if (p == begin || (p < end && IsDigit(*p))) return -1;
    return code;
  }

  // Consumes the rest of a line longer than the buffer.
  void SkipLine() {
    for (;;) {
      const void* lf = std::memchr(buffer_.data() + pos_, '\n', end_ - pos_);
      if (lf != nullptr) {
        pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
        ++line_;
        return;
      }
      pos_ = end_;
      if (!Fill()) return;
    }
  }

  // Reads more input behind what is left; false when none came.
  bool Fill() {
    if (ended_) return false;
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buffer_.size()) return false;
    const std::streamsize got = in_->sgetn(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    endsWithLineEnd_ = buffer_[end_ - 1] == '\n';
    return true;
  }

  // The line feed ending the current line if it lies within limit
  // characters; null when it does not or the input ends first.
  const char* FindLineEnd(std::size_t limit) {
    // Most lines are a few characters: looked at directly, without a call.
    const std::size_t near = std::min({end_ - pos_, limit, std::size_t{16}});
    for (std::size_t i = 0; i < near; ++i) {
      if (buffer_[pos_ + i] == '\n') return buffer_.data() + pos_ + i;
    }
    std::size_t searched = near;
    for (;;) {
      const std::size_t available = std::min(end_ - pos_, limit);
      if (available > searched) {
        const void* lf = std::memchr(buffer_.data() + pos_ + searched, '\n', available - searched);
        if (lf != nullptr) return static_cast<const char*>(lf);
        searched = available;
      }
      if (available >= limit || !Fill()) return nullptr;
    }
  }

  std::streambuf* in_;
  // Left uninitialised: zeroing a large buffer per read costs more than small
  // drawings take to read, and only bytes sgetn wrote are ever looked at.
  struct Chunk {
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kBufferSize);
    char* data() { return bytes.get(); }
    std::size_t size() const { return kBufferSize; }
    char operator[](std::size_t i) const { return bytes[i]; }
  } buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool endsWithLineEnd_ = false;  // of what has been read so far
  std::int64_t line_ = 1;
};

}  // namespace dxfcut
