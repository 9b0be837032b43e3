// SPDX-License-Identifier: MIT
#include "dxf/reserve.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <istream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

namespace dxfcut {
namespace {

// A pipe's bytes: they can be read but not sought.
class UnseekableBuffer : public std::streambuf {
 public:
  explicit UnseekableBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};

// What is left from where the stream stands, and that looking leaves it there.
TEST(BytesLeft, CountsFromWhereTheInputStands) {
  const struct {
    const char* text;
    std::size_t consumed;
    std::size_t left;
  } cases[] = {
      {"0\nEOF\n", 0, 6},
      {"0\nEOF\n", 2, 4},
      {"0\nEOF\n", 6, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(c.consumed));
    std::istringstream input(c.text);
    input.ignore(static_cast<std::streamsize>(c.consumed));
    EXPECT_EQ(BytesLeft(input), c.left);
    std::string rest(std::istreambuf_iterator<char>(input), {});
    EXPECT_EQ(rest, std::string(c.text).substr(c.consumed));
  }
}

TEST(BytesLeft, NothingForInputThatCannotSayItsSize) {
  UnseekableBuffer pipe("0\nEOF\n");
  std::istream input(&pipe);
  EXPECT_EQ(BytesLeft(input), 0u);
  std::istream none(nullptr);
  EXPECT_EQ(BytesLeft(none), 0u);
}

}  // namespace
}  // namespace dxfcut
