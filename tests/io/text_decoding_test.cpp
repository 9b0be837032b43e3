// SPDX-License-Identifier: MIT
#include "io/text_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace dxfcut {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string utf8;
};

TEST(Utf8FromWindows1252, EveryKindOfByte) {
  const Case cases[] = {
      {"ascii stays", "LINE 0/0", "LINE 0/0"},
      {"letter above 0xA0", "LOGO_\xDC", "LOGO_\xC3\x9C"},
      {"euro", "\x80", "\xE2\x82\xAC"},
      {"0x9F", "\x9F", "\xC5\xB8"},
      {"quotes", "\x93" "a\x94", "\xE2\x80\x9C" "a\xE2\x80\x9D"},
      {"undefined bytes become C1 controls", "a\x81" "b\x8D\x8F\x90\x9D", "a\xC2\x81" "b\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"0xFF", "\xFF", "\xC3\xBF"},
      {"UTF-8 bytes are two characters", "\xC3\xA9", "\xC3\x83\xC2\xA9"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8FromWindows1252(c.bytes), c.utf8);
  }
}

TEST(IsUtf8, WellFormedOnly) {
  const std::pair<const char*, bool> cases[] = {
      {"LOGO_\xC3\x9C", true},
      {"\xE2\x82\xAC", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF, the last code point
      {"\xF4\x90\x80\x80", false},  // beyond it
      {"\xC0\xAF", false},          // an overlong '/'
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xE2\x82", false},          // cut off
      {"LOGO_\xDC", false},         // Windows-1252
  };
  for (const auto& [bytes, utf8] : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(IsUtf8(bytes), utf8);
  }
}

TEST(Utf8Text, Utf8AsItIsElseWindows1252) {
  EXPECT_EQ(Utf8Text("LOGO_\xC3\x9C"), "LOGO_\xC3\x9C");
  EXPECT_EQ(Utf8Text("LOGO_\xDC"), "LOGO_\xC3\x9C");
  // One byte that is not UTF-8 makes the whole text Windows-1252.
  EXPECT_EQ(Utf8Text("\xC3\x9C \xDC"), "\xC3\x83\xC5\x93 \xC3\x9C");
}

TEST(Utf8FromCodePage, AnyCodePageIconvKnows) {
  EXPECT_EQ(Utf8FromCodePage("\x81", "CP437"), std::optional<std::string>("\xC3\xBC"));
  EXPECT_EQ(Utf8FromCodePage("\xDC", "CP1252"), std::optional<std::string>("\xC3\x9C"));
  EXPECT_EQ(Utf8FromCodePage(std::string(300, '\xDC'), "CP1252"), [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xC3\x9C";
    return std::optional<std::string>(text);
  }());
  EXPECT_EQ(Utf8FromCodePage("\x81", "CP1252"), std::nullopt);  // undefined there
  EXPECT_EQ(Utf8FromCodePage("x", "CP99999"), std::nullopt);    // no such code page
}

// Windows-1258 holds each letter back for a combining mark: the last letter
// of a name was lost, and LAYER_A and LAYER_B became one layer.
TEST(Utf8FromCodePage, StatefulCodePageKeepsTheLastLetter) {
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {"LAYER_A", "LAYER_A"},
      {"Vi\xEA\xF2t", "Vi\xE1\xBB\x87t"},  // e circumflex and a dot below: one letter
      {"Vi\xEA", "Vi\xC3\xAA"},
      {"A\xF2", "\xE1\xBA\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Utf8FromCodePage(c.bytes, "CP1258"), std::optional<std::string>(c.utf8));
    CodePageDecoder decoder("CP1258");
    EXPECT_EQ(decoder.Decode(c.bytes), std::optional<std::string>(c.utf8));
    EXPECT_EQ(decoder.Decode(c.bytes), std::optional<std::string>(c.utf8));  // and again
  }
}

}  // namespace
}  // namespace dxfcut
