// SPDX-License-Identifier: MIT
#include "dxf/reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/numbers.h"
#include "log/text_out.h"
#include "support/dxf_text.h"
#include "support/fixture.h"
#include "support/flush_marks.h"
#include "support/recording_ui.h"
#include "support/split_mix.h"

namespace dxfcut {
namespace {

using test::CrLf;
using test::Dxf;
using test::Lf;

// One ReadDrawing over a DXF text, with what both logs received.
struct ReadResult {
  Drawing state;
  // HasErrors() of the findings ReadDrawing returned. The tests expect it to be true together with
  // the error lines in screen, and false when the drawing read without a complaint.
  bool result = false;
  std::string log;  // as the file would hold it, CR LF
  std::vector<std::string> screen;
};

// The log and the screen recorder live just for this call, so their contents are copied into the
// result before they go. The drawing is read straight into the result, so entity pointers taken
// from it stay good as long as the returned object is held.
std::unique_ptr<ReadResult> Read(const std::string& text) {
  auto read = std::make_unique<ReadResult>();
  test::RecordingUi ui;
  test::CapturedRunLog log;
  std::istringstream input(text);
  read->result = HasErrors(ReadDrawing(read->state, input, {log.stream(), ui}));
  read->log = log.text();
  read->screen = ui.lines;
  return read;
}

// Turns the ids of the main list into pointers, in list order. They point into the drawing itself,
// so the drawing must outlive them and must not be read into again meanwhile.
std::vector<const Entity*> MainList(const Drawing& drawing) {
  std::vector<const Entity*> records;
  for (const EntityId id : drawing.main) records.push_back(&drawing[id]);
  return records;
}

// Null for an empty main list, so a test can assert on it; a test that dereferences the result
// straight away has to check the size of the list first.
const Entity* First(const Drawing& drawing) { return drawing.main.empty() ? nullptr : &drawing[drawing.main.front()]; }
const Entity* Last(const Drawing& drawing) { return drawing.main.empty() ? nullptr : &drawing[drawing.main.back()]; }

// The records read that joined no container, in reading order.
std::vector<const Entity*> Unlisted(const Drawing& drawing) {
  // An EntityId is the entity's position in drawing.entities, so one flag per entity can be set by
  // id.
  std::vector<bool> listed(drawing.entities.size(), false);
  for (const EntityId id : drawing.main) listed[id] = true;
  for (const Block& block : drawing.blocks)
    for (const EntityId id : block.entities) listed[id] = true;
  // All polylines are walked, including those nested in another polyline or held by a block. A
  // vertex therefore counts as listed even when its own polyline joined no container.
  for (const Polyline& polyline : drawing.polylines)
    for (const EntityId id : polyline.vertices) listed[id] = true;
  std::vector<const Entity*> records;
  for (std::size_t i = 0; i < drawing.entities.size(); ++i)
    if (!listed[i]) records.push_back(&drawing.entities[i]);
  return records;
}

// The block read last, and the one before it; null when there is none.
const Block* Newest(const Drawing& drawing) { return drawing.blocks.empty() ? nullptr : &drawing.blocks.back(); }
// Blocks are kept in reading order, so the one before the newest sits at size() - 2. The size test
// comes first because that unsigned subtraction would wrap around for an empty or one-block
// drawing.
const Block* Older(const Drawing& drawing) {
  return drawing.blocks.size() < 2 ? nullptr : &drawing.blocks[drawing.blocks.size() - 2];
}

// The block must hold at least one entity, as front() and back() of an empty list are undefined.
// Check the size of block.entities before calling this or BlockLast.
const Entity* BlockFirst(const Drawing& drawing, const Block& block) { return &drawing[block.entities.front()]; }
const Entity* BlockLast(const Drawing& drawing, const Block& block) { return &drawing[block.entities.back()]; }

// An ARC's head and own fields together.
struct ArcRecord {
  // The endpoints come from the Entity that all kinds share, the centre, radius and angles from
  // the separate Arc data, so one value shows both halves of the record.
  double x0, y0, x1, y1, cx, cy, radius, startAngle, endAngle;
};
// The entity must be an ARC of this same drawing, since ArcOf looks up the arc data belonging to
// it. The values are copied, so the result does not depend on the drawing afterwards.
ArcRecord ArcAt(const Drawing& drawing, const Entity* entity) {
  const Arc& arc = drawing.ArcOf(*entity);
  return {entity->x0, entity->y0, entity->x1,     entity->y1,   arc.cx,
          arc.cy,     arc.radius, arc.startAngle, arc.endAngle};
}
const Insert& InsertAt(const Drawing& drawing, const Entity* entity) { return drawing.InsertOf(*entity); }
// The entity must be a POLYLINE of this drawing. Its vertices come back in the order they were
// read, as pointers into the drawing, and without the polyline itself.
std::vector<const Entity*> VerticesOf(const Drawing& drawing, const Entity* polyline) {
  std::vector<const Entity*> vertices;
  for (const EntityId id : drawing.PolylineOf(*polyline).vertices) vertices.push_back(&drawing[id]);
  return vertices;
}

// The log holds text as one whole CR LF line.
bool HasLine(const std::string& log, const std::string& text) {
  // With the line end added, a hit must reach the end of its line: searching for "Layer 1" cannot
  // match inside "Layer 12".
  const std::string line = text + "\r\n";
  // A hit in the middle of a line does not settle the matter, so the search goes on one character
  // further. For "X" in "aX\r\nX\r\n" the first hit at 1 follows an 'a' and is passed over; the
  // next, at 4, follows a line feed and counts.
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
    if (at == 0 || log[at - 1] == '\n') return true;
  }
  return false;
}

// Both summaries use LF line ends, so they fit a log passed through Lf(), not the raw CR LF text.
// The number counts the main list: records in blocks, vertices and records left out of the list do
// not add to it.
const std::string kSummary1 = "End of file.  1 Primary drawing entities found\n\n";
const std::string kSummary0 = "End of file.  0 Primary drawing entities found\n\n";

TEST(ReadDrawing, LineInInchesIsReadInMillimetres) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "1"}, {10, "1.0"}, {20, "2.0"},
                              {11, "3.0"}, {21, "2.0"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_FALSE(read->result);
  // Compared raw, without Lf(), so this test also pins the CR LF line ends. The words are matched
  // byte for byte, spelling included.
  EXPECT_EQ(read->log,
            "Main Program\r\n"
            "Line: Layer=1 X0=25.4 Y0=50.8 X1=76.2 Y1=50.8\r\n"
            "End of main progam\r\n"
            "\r\n"
            "\r\n"
            "End of file.  1 Primary drawing entities found\r\n"
            "\r\n");
  EXPECT_TRUE(read->screen.empty());
  const Drawing& state = read->state;
  ASSERT_EQ(state.main.size(), static_cast<std::size_t>(1));
  ASSERT_NE(First(state), nullptr);
  EXPECT_EQ(First(state), Last(state));
  const Entity& line = *First(state);
  EXPECT_EQ(line.kind, kKindLine);
  EXPECT_EQ(line.layer, 1u);
  // Exact comparison is possible because lengths are rounded to hundredths of a millimetre: 1 inch
  // gives 2540 / 100, which is the same double as the literal 25.4.
  EXPECT_EQ(line.x0, 25.4);
  EXPECT_EQ(line.y0, 50.8);
  EXPECT_EQ(line.x1, 76.2);
  EXPECT_EQ(line.y1, 50.8);
}

// The record gives centre (1, 1) and radius 1 in inches, with angles 0 and 90. The start is then
// 25.4 + 25.4 = 50.8 across at the height of the centre, and the end lies 25.4 above the centre.
TEST(ReadDrawing, ArcEndsFollowFromCentreRadiusAndAngles) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}, {10, "1.0"}, {20, "1.0"}, {40, "1.0"},
                              {50, "0"}, {51, "90"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_FALSE(read->result);
  // The string literals are split after \xD8 because a hex escape swallows all hex digits that
  // follow it: written in one piece, the '0' or '1' of the angle's name would become part of the
  // escape.
  EXPECT_EQ(read->log,
            "Main Program\r\n"
            "Arc: X0=25.4 Y0=25.4 R=25.4 \xD8"
            "0=0 \xD8"
            "1=90 -->> 50.8/25.4 to 25.4/50.8\r\n"
            "\r\n"
            "End of main progam\r\n"
            "\r\n"
            "\r\n"
            "End of file.  1 Primary drawing entities found\r\n"
            "\r\n");
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  ASSERT_EQ(First(read->state)->kind, kKindArc);
  const ArcRecord arc = ArcAt(read->state, First(read->state));
  EXPECT_EQ(arc.cx, 25.4);
  EXPECT_EQ(arc.cy, 25.4);
  EXPECT_EQ(arc.radius, 25.4);
  EXPECT_EQ(arc.startAngle, 0.0);
  EXPECT_EQ(arc.endAngle, 90.0);
  EXPECT_EQ(arc.x0, 50.8);
  EXPECT_EQ(arc.y0, 25.4);
  // The divisor is 180 / 3.1415926, so the quarter turn falls just short.
  EXPECT_NE(arc.x1, 25.4);
  // The angle comes out as 3.1415926 / 2, about 2.68e-8 short of a true quarter turn. Its cosine
  // is about that same 2.68e-8, and times 25.4 this adds 6.806e-7 to the centre. The log still
  // shows 25.4, since it prints six significant digits.
  EXPECT_NEAR(arc.x1, 25.4000006806, 1e-10);
  // The sine of the slightly short angle differs from 1 by less than 1e-15, so a comparison within
  // a few units in the last place is enough here.
  EXPECT_DOUBLE_EQ(arc.y1, 50.8);
}

// An ARC is completed by the group 0 that starts the next record. Until then its centre stands in
// x0 and y0, where groups 10 and 20 put it, and cx, cy and the endpoints are not worked out. Here
// the input ends after six pairs, that is twelve lines, so the record stays in that state but
// keeps its place in the main list.
TEST(ReadDrawing, ArcNotFollowedByGroupZeroStaysUnfinished) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}, {10, "1.0"}, {20, "2.0"}, {40, "1.0"}}));
  const std::string error = "**ERROR** File ends at line 12 without an EOF record: it may be cut off";
  EXPECT_TRUE(read->result);
  EXPECT_EQ(read->screen, std::vector<std::string>{error});
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  const ArcRecord arc = ArcAt(read->state, First(read->state));
  EXPECT_EQ(arc.x0, 25.4);
  EXPECT_EQ(arc.y0, 50.8);
  EXPECT_EQ(arc.cx, 0.0);
  // The open record's line is ended before the report, so the error starts on a line of its own.
  // There is no "-->>" part, as the endpoints were not computed.
  EXPECT_EQ(Lf(read->log), "Main Program\nArc: X0=25.4 Y0=50.8 R=25.4\n" + error + "\n" + kSummary1);
}

TEST(ReadInteger, BasePrefixesTrailingTextAndSaturation) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  // A leading 0x selects base 16 and a leading 0 base 8, and reading stops at the first character
  // that is no digit of that base. So "010" is 8, while "08" reads the 0, stops at the 8 and gives
  // 0. Space before the sign is skipped, space after it is not. Values too large stop at the
  // 64-bit limits; text without a digit gives no value at all.
  const struct {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"10", 10},
      {"010", 8},
      {"08", 0},
      {"0x1A", 26},
      {"0X1a", 26},
      {"0777", 511},
      {"0", 0},
      {"-5", -5},
      {"+7", 7},
      {"-010", -8},
      {"-0x10", -16},
      {" \t12", 12},
      {"\r\n\n  3", 3},
      {"12abc", 12},
      {"1.5", 1},
      {"1e3", 1},
      {"0x", 0},
      {"0xg", 0},
      {"99999999999", 99999999999},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"-9223372036854775808", kMin},
      {"-99999999999999999999", kMin},
      {"0xFFFFFFFFFFFFFFFFFF", kMax},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"-", std::nullopt},
      {"- 5", std::nullopt},
      {"+-1", std::nullopt},
      {"x10", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadInteger(c.text), c.expected);
  }
}

TEST(ReadReal, PlainDecimalsOnlyOverflowingToInfinity) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // What cannot be read gives 0 and not an error. An exponent without digits is dropped, so "1e"
  // is 1, and a comma ends the number, so "1,5" is 1. The words inf and nan and hexadecimal
  // notation are not accepted; "0x1p3" gives the 0 before the x. Too large a value becomes
  // infinity with its sign, too small a value becomes zero, even with exponents far beyond the
  // integer range.
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"1.0", 1.0},
      {"  -2.5", -2.5},
      {"\t+3", 3.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"-.25", -0.25},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"2.5e+2x", 250.0},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"7 8", 7.0},
      {"1,5", 1.0},
      {"", 0.0},
      {".", 0.0},
      {"-", 0.0},
      {"e5", 0.0},
      {"abc", 0.0},
      {"inf", 0.0},
      {"-inf", 0.0},
      {"infinity", 0.0},
      {"nan", 0.0},
      {"NAN", 0.0},
      {"0x1p3", 0.0},
      {"0e99999", 0.0},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1" + std::string(400, '0'), kInf},
      {"0.0001e99999999999999999", kInf},
      {"1e-400", 0.0},
      {"0." + std::string(400, '0') + "1", 0.0},
      {"1e-99999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadReal(c.text), c.expected);
  }
  // The table cannot check this, as 0.0 == -0.0 holds. The sign must survive both an underflow and
  // a plain negative zero.
  EXPECT_TRUE(std::signbit(ReadReal("-1e-400")));
  EXPECT_TRUE(std::signbit(ReadReal("-0")));
}

// Digits are taken eight at a time where eight come together: the runs
// around eight and 19 digits, and a stray byte next to the digits' range
// at each place of an eight.
TEST(ReadReal, DigitsTakenInEights) {
  // The stray bytes are the close neighbours of the digits: '/' comes just before '0' and ':' just
  // after '9', while \xB0 and \xB9 are '0' and '9' with the top bit set. A test of eight bytes at
  // once that is off by one, or that ignores the top bit, would take them for digits. The 19-digit
  // row matters because 19 decimal digits surely fit an unsigned 64-bit integer, while 20 may not.
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"12345678", 12345678.0},
      {"1234567", 1234567.0},
      {"123456789", 123456789.0},
      {"0.12345678", 0.12345678},
      {"12345678.87654321", 12345678.87654321},
      {"385.511811024", 385.511811024},
      {"1234567890123456789", 1234567890123456789.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"0000000000000000000000001", 1.0},
      {"9999999999999999", 9999999999999999.0},
      {"1234567:", 1234567.0},
      {"123456/8", 123456.0},
      {"1:345678", 1.0},
      {"/2345678", 0.0},
      {"1234567\xB0", 1234567.0},
      {"12345678\xB9", 12345678.0},
      {"12345678e2", 1234567800.0},
      {"1.2345678e-3", 0.0012345678},
      {"-87654321.5", -87654321.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadReal(c.text), c.expected);
    // Just the value is compared here, because some rows are no clean numbers. What check is set
    // to is covered by the tests of ReadCheckedReal.
    RealText check = RealText::NotANumber;
    EXPECT_EQ(ReadCheckedReal(c.text, check), c.expected);
  }
}

// The one-pass reading of a real value gives what ReadReal reads and what
// CheckRealText says of it, on the short path and on every way off it.
TEST(ReadCheckedReal, ReadsAndChecksInOnePass) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The value and the verdict are separate: "1.5x" still reads as 1.5 but is NotANumber because of
  // the text left over. Spaces and a carriage return around the number are allowed. Overflow is
  // OutOfRange, whereas underflow such as "1e-400" remains a Number with the value 0.
  const struct {
    std::string text;
    double expected;
    RealText check;
  } cases[] = {
      {"1.5", 1.5, RealText::Number},
      {"  -2.25\r", -2.25, RealText::Number},
      {"\t+3 ", 3.0, RealText::Number},
      {".5", 0.5, RealText::Number},
      {"5.", 5.0, RealText::Number},
      {"-0", -0.0, RealText::Number},
      {"0.41421356237309503", 0.41421356237309503, RealText::Number},
      {"00000000000000000000012.5", 12.5, RealText::Number},
      {"1e3", 1000.0, RealText::Number},
      {"1E-2 ", 0.01, RealText::Number},
      {"1" + std::string(400, '0'), kInf, RealText::OutOfRange},
      {"-1e400", -kInf, RealText::OutOfRange},
      {"1e-400", 0.0, RealText::Number},
      {"1.5x", 1.5, RealText::NotANumber},
      {"7 8", 7.0, RealText::NotANumber},
      {"1,5", 1.0, RealText::NotANumber},
      {"1e", 1.0, RealText::NotANumber},
      {"2.5e+2x", 250.0, RealText::NotANumber},
      {"", 0.0, RealText::NotANumber},
      {"  ", 0.0, RealText::NotANumber},
      {"-", 0.0, RealText::NotANumber},
      {".", 0.0, RealText::NotANumber},
      {"nan", 0.0, RealText::NotANumber},
      {"inf", 0.0, RealText::NotANumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts as Number, so the rows that expect NotANumber or OutOfRange fail if the call leaves
    // it untouched.
    RealText check = RealText::Number;
    const double read = ReadCheckedReal(c.text, check);
    EXPECT_EQ(read, c.expected);
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign is compared on its own; the row "-0"
    // depends on this.
    EXPECT_EQ(std::signbit(read), std::signbit(c.expected));
    EXPECT_EQ(check, c.check);
  }
}

// On texts built from the pieces of a number and a few strays, the one-pass
// reading agrees bit for bit with the two readings it stands for.
TEST(ReadCheckedReal, AgreesWithReadRealAndCheckRealText) {
  // The seed is fixed, so a failing text turns up again in the next run.
  test::SplitMix random{0x51ab1e5eedULL};
  constexpr std::string_view kPieces[] = {"0", "7", "3", "9", ".", "-", "+", "e", "E", " ", "\r", "x", ","};
  int mismatches = 0;
  // Stops after ten mismatches, so that a broken reader does not flood the output with up to
  // 200000 failures.
  for (int i = 0; i < 200000 && mismatches < 10; ++i) {
    std::string text;
    // Lengths from 0 to 23, so the empty text is among the cases and the longest runs of digits go
    // beyond 19.
    const int length = static_cast<int>(random.Next() % 24);
    for (int k = 0; k < length; ++k) {
      // Digits most of the time, so that many texts are numbers.
      const std::uint64_t pick = random.Next() % 20;
      // Picks 0 to 7 give the four digits twice, and picks 8 to 19 give pieces 1 to 12, of which
      // three are digits again. That makes 11 of 20 picks a digit. The table must keep its four
      // digits first and its 13 entries, or the index arithmetic no longer fits.
      text += kPieces[pick < 8 ? pick % 4 : pick - 7];
    }
    RealText check = RealText::Number;
    const double read = ReadCheckedReal(text, check);
    // Comparing the bits tells 0.0 from -0.0 and catches a difference in the last place. It would
    // also treat two equal NaN patterns as the same, which == would not.
    if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(ReadReal(text)) ||
        check != CheckRealText(text)) {
      ++mismatches;
      ADD_FAILURE() << '"' << text << '"';
    }
  }
}

// Where the common short forms end and the general reading takes over.
TEST(ReadInteger, ShortFormsAndTheirEdges) {
  // The rows sit on both sides of likely shortcuts: a lone 0 against a 0 that starts an octal
  // number, a carriage return left from CR LF, and the number of digits. Eighteen digits fit a
  // signed 64-bit integer whatever they are; 19 may or may not, and the 20-digit row stops at the
  // largest value.
  const struct {
    const char* text;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"  0", 0},
      {"0\r", 0},
      {"00", 0},
      {"07", 7},
      {"0 1", 0},
      {"  5\r", 5},
      {"330", 330},
      {"123456789012345678", 123456789012345678},
      {"1234567890123456789", 1234567890123456789},
      {"12345678901234567890", std::numeric_limits<std::int64_t>::max()},
      {"999999999999999999x", 999999999999999999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadInteger(c.text), c.expected);
  }
}

// Every decimal a drawing may hold reads as the correctly rounded double that
// std::from_chars gives: short ones, long ones, exponents near and beyond the
// exact powers of ten, halfway cases of 17 and more digits.
TEST(ReadReal, MatchesFromCharsOnRandomDecimals) {
  test::SplitMix random{0x9e3779b97f4a7c15ULL};
  const auto next = [&random] { return random.Next(); };
  int mismatches = 0;
  for (int i = 0; i < 300000 && mismatches < 10; ++i) {
    std::string text;
    if (next() % 4 == 0) text += '-';
    // One round in three draws up to 25 digits, the others up to 17, so there are texts that fit a
    // double's precision as well as texts that exceed it.
    const int digits = 1 + static_cast<int>(next() % (i % 3 == 0 ? 25 : 17));
    // The point may fall before the first digit or after the last one; in both cases none is
    // written, so whole numbers are among the texts.
    const int point = static_cast<int>(next() % static_cast<std::uint64_t>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) text += '.';
      text += static_cast<char>('0' + next() % 10);
    }
    // About one text in three gets an exponent from -30 to 30. That crosses 22, the highest power
    // of ten a double holds exactly, where a reader can no longer rely on one exact multiplication
    // or division.
    if (next() % 3 == 0) text += "e" + std::to_string(static_cast<int>(next() % 61) - 30);
    double expected = 0;
    // The sign is left out of what std::from_chars parses and put back afterwards by negating,
    // which also gives -0 for a negative zero.
    const char* begin = text.data() + (text[0] == '-' ? 1 : 0);
    const auto parsed = std::from_chars(begin, text.data() + text.size(), expected);
    if (parsed.ec != std::errc()) continue;
    if (text[0] == '-') expected = -expected;
    // The carriage return stands for the one a CR LF file leaves at the end of a value; it must
    // not change the result.
    const double read = ReadReal(text + "\r");
    if (std::bit_cast<std::uint64_t>(read) != std::bit_cast<std::uint64_t>(expected)) {
      ++mismatches;
      ADD_FAILURE() << text << ": " << read << " vs " << expected;
    }
  }
}

TEST(InchesToMm, RoundsHalfUpToHundredths) {
  // Worked rows: 1.005 in is 25.527 mm, and floor(2552.7 + 0.5) is 2553, so 25.53. For -1.0 the
  // sum is -2539.5, whose floor is -2540, so the result is -25.4. Text that is no number counts as
  // 0 inches. With no second argument the grid is two decimals.
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"1.0", 25.4}, {"0.5", 12.7}, {"1.005", 25.53}, {"-1.0", -25.4}, {"0", 0.0}, {"WALLS", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(InchesToMm(c.text), c.expected);
  }
}

// A profile's 3 or 4 decimals were lost here: every length was read as
// hundredths, so 1.2345 in was cut at 31.36 mm whatever the profile asked.
TEST(InchesToMm, RoundsHalfUpToTheProgramsGrid) {
  // The grid is a power of ten given by the number of decimals. For 0.0000625 in, which is
  // 0.0015875 mm, three decimals give floor(1.5875 + 0.5) = 2, so 0.002, and four give
  // floor(15.875 + 0.5) = 16, so 0.0016. The negative row reaches floor(-15.375) = -16 and so
  // mirrors the positive one.
  const struct {
    const char* text;
    int decimals;
    double expected;
  } cases[] = {
      {"1.2345", 2, 31.36},     {"1.2345", 3, 31.356},      {"1.2345", 4, 31.3563},
      {"0.0000625", 3, 0.002},  {"0.0000625", 4, 0.0016},   {"-0.0000625", 4, -0.0016},
      {"118.11", 4, 2999.994},  {"0.00001", 4, 0.0003},     {"0.000001", 4, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals) + " decimals");
    EXPECT_EQ(InchesToMm(c.text, c.decimals), c.expected);
  }
}

TEST(ReadDrawing, LengthsKeepTheDecimalsAsked) {
  const std::string text = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "1"}, {10, "1.2345"},
                                {20, "0.0000625"}, {11, "2"}, {21, "0"}, {0, "ENDSEC"}, {0, "EOF"}});
  for (const int decimals : {2, 3, 4}) {
    SCOPED_TRACE(decimals);
    // A new Drawing for each setting, so First() refers to the record just read and not to one
    // from the round before.
    Drawing state;
    test::RecordedReports sinks;
    std::istringstream input(text);
    ReadOptions options;
    options.decimals = decimals;
    EXPECT_EQ(ReadDrawing(state, input, sinks.reports(), options), Findings::Clean);
    ASSERT_NE(First(state), nullptr);
    // Indexed by decimals - 2, so both tables must follow the order of the loop's values 2, 3, 4.
    // The end at 2 inches is 50.8 mm on all three grids and needs no table.
    const double x[] = {31.36, 31.356, 31.3563};
    const double y[] = {0.0, 0.002, 0.0016};
    EXPECT_EQ(First(state)->x0, x[decimals - 2]);
    EXPECT_EQ(First(state)->y0, y[decimals - 2]);
    EXPECT_EQ(First(state)->x1, 50.8);
  }
}

TEST(ReadDrawing, LayerValues) {
  // The value goes through the integer reading with its base prefixes: "010" is octal 8, a layer
  // without feed rate and so an error, while "08" stops at the 8 and gives layer 0. Names and
  // empty values give layer 0 without a complaint.
  const struct {
    const char* value;
    std::uint32_t layer;
    bool error;
  } cases[] = {
      {"1", 1, false}, {"7", 7, false},   {"010", 8, true},  {"08", 0, false},
      {"WALLS", 0, false}, {"", 0, false}, {" 3 ", 3, false}, {"0x7", 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, c.value}, {0, "ENDSEC"}, {0, "EOF"}}));
    ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
    EXPECT_EQ(First(read->state)->layer, c.layer);
    EXPECT_EQ(read->result, c.error);
    // The log repeats the value as it was written, spaces included, and not the number read from
    // it.
    EXPECT_NE(read->log.find(std::string("Line: Layer=") + c.value + "\r\n"), std::string::npos) << read->log;
  }
}

// The polyline's own groups 10 and 20 are logged, but its ends are then taken from the first and
// last vertex: 25.4/25.4 and 76.2/50.8, not the 0/0 of the record itself.
TEST(ReadDrawing, PolylineWithVertices) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {8, "2"}, {10, "0"}, {20, "0"},
                              {0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "VERTEX"}, {10, "2"}, {20, "1"},
                              {0, "VERTEX"}, {10, "3"}, {20, "2"}, {0, "SEQEND"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_FALSE(read->result);
  EXPECT_EQ(Lf(read->log),
            "Main Program\n"
            "Polyline: Layer=2 X0=0 Y0=0\n"
            "Vertex: X0=25.4 Y0=25.4\n"
            "Vertex: X0=50.8 Y0=25.4\n"
            "Vertex: X0=76.2 Y0=50.8\n"
            "End Polyline 25.4/25.4 to 76.2/50.8\n"
            "\n"
            "End of main progam\n"
            "\n"
            "\n" +
                kSummary1);
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  ASSERT_EQ(First(read->state)->kind, kKindPolyline);
  const Entity& polyline = *First(read->state);
  const std::vector<const Entity*> vertices = VerticesOf(read->state, &polyline);
  EXPECT_EQ(vertices.size(), 3u);
  EXPECT_EQ(polyline.x0, 25.4);
  EXPECT_EQ(polyline.y0, 25.4);
  EXPECT_EQ(polyline.x1, 76.2);
  EXPECT_EQ(polyline.y1, 50.8);
  std::vector<double> xs;
  for (const Entity* vertex : vertices) {
    // A VERTEX has no kind of its own in the drawing; it is stored as a line with just its start
    // point set.
    EXPECT_EQ(vertex->kind, kKindLine);
    xs.push_back(vertex->x0);
  }
  EXPECT_EQ(xs, (std::vector<double>{25.4, 50.8, 76.2}));
}

// In the classic reading a record of any kind met while a POLYLINE is open
// is its vertex; a POLYLINE among them becomes the open one.
TEST(ReadDrawing, OpenPolylineTakesEveryKindAsVertex) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {0, "LINE"}, {0, "ARC"},
                              {0, "INSERT"}, {0, "POLYLINE"}, {0, "LINE"}, {0, "SEQEND"}, {0, "LINE"},
                              {0, "ENDSEC"}, {0, "EOF"}}));
  // The main list holds the outer POLYLINE and the last LINE. The LINE after the inner POLYLINE
  // went to that one, and a single SEQEND closed the inner and the outer together, for otherwise
  // the last LINE would have become a vertex too.
  ASSERT_EQ(read->state.main.size(), 2u);
  const std::vector<const Entity*> vertices = VerticesOf(read->state, First(read->state));
  ASSERT_EQ(vertices.size(), 4u);
  EXPECT_EQ(vertices[0]->kind, kKindLine);
  EXPECT_EQ(vertices[1]->kind, kKindArc);
  EXPECT_EQ(vertices[2]->kind, kKindInsert);
  EXPECT_EQ(vertices[3]->kind, kKindPolyline);
  EXPECT_EQ(VerticesOf(read->state, vertices[3]).size(), 1u);
  EXPECT_EQ(Last(read->state)->kind, kKindLine);  // after SEQEND, the main program again
}

// Without a SEQEND the end of the section closes the polyline. The log then has the section's end
// before the "End Polyline" line, the other way round than after a SEQEND. With one vertex, both
// ends of the polyline are that same point.
TEST(ReadDrawing, EndsecClosesOpenPolyline) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {0, "VERTEX"}, {10, "1"},
                              {20, "2"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_EQ(Lf(read->log),
            "Main Program\n"
            "Polyline:\n"
            "Vertex: X0=25.4 Y0=50.8\n"
            "End of main progam\n"
            "End Polyline 25.4/50.8 to 25.4/50.8\n"
            "\n"
            "\n" +
                kSummary1);
  ASSERT_EQ(read->state.main.size(), 1u);
  EXPECT_EQ(VerticesOf(read->state, First(read->state)).size(), 1u);
}

TEST(ReadDrawing, BlocksAreNamedByGroupFive) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "BLOCKS"},
                              {0, "BLOCK"}, {2, "IGNORED"}, {5, "DOOR"}, {10, "9.0"},
                              {0, "LINE"}, {10, "1.0"}, {20, "2.0"},
                              {0, "LINE"}, {5, "LATER"}, {10, "3.0"},
                              {0, "ENDBLK"},
                              {0, "LINE"}, {10, "4.0"}, {5, "NONAME"},
                              {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_FALSE(read->result);
  // Group 5 behaves differently in three places here. On the BLOCK it gives the name, where group
  // 2 does not. On a record of the already named block it is just logged, giving "Line:LATER", and
  // the values after it are skipped, so no X0 follows. On the LINE after ENDBLK it leaves no trace
  // in the log.
  EXPECT_EQ(Lf(read->log),
            "BLOCKS section\n"
            "\n"
            "Block: DOOR\n"
            "Line: X0=25.4 Y0=50.8\n"
            "Line:LATER\n"
            "\n"
            "Line: X0=101.6\n"
            "End of sub-progam blocks\n"
            "\n"
            "\n" +
                kSummary0);
  const Drawing& state = read->state;
  EXPECT_EQ(state.main.size(), static_cast<std::size_t>(0));
  ASSERT_NE(Newest(state), nullptr);
  EXPECT_EQ(Older(state), nullptr);
  EXPECT_EQ(Newest(state)->name, "DOOR");
  ASSERT_EQ(Newest(state)->entities.size(), 2u);
  EXPECT_EQ(BlockFirst(state, *Newest(state))->x0, 25.4);
  EXPECT_EQ(BlockLast(state, *Newest(state))->x0, 0.0);  // values after its group 5 were skipped
  // The LINE after ENDBLK joined no list.
  ASSERT_EQ(Unlisted(state).size(), 1u);
  EXPECT_EQ(Unlisted(state)[0]->x0, 101.6);
}

TEST(ReadDrawing, BlockCases) {
  // An unnamed block takes the group 5 of its first record.
  {
    // The BLOCK record has no group 5, so the one in its first LINE names the block. That LINE
    // still joins the block, but its group 10 comes after the group 5 and is skipped, which leaves
    // x0 at 0.
    const auto read = Read(Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {0, "LINE"}, {5, "FIRST"},
                                {10, "1.0"}, {0, "ENDBLK"}, {0, "EOF"}}));
    ASSERT_NE(Newest(read->state), nullptr);
    EXPECT_EQ(Newest(read->state)->name, "FIRST");
    ASSERT_EQ(Newest(read->state)->entities.size(), 1u);
    EXPECT_EQ(BlockFirst(read->state, *Newest(read->state))->x0, 0.0);
  }
  // A BLOCK record's own values reach no entity, even one read before it;
  // a later BLOCK becomes the current block.
  {
    // The LINE comes before the first BLOCK, so it joins no list. If the values of the BLOCK were
    // applied to the newest entity, they would overwrite this line's x0 of 25.4 and set its y0 and
    // layer. Block A has no ENDBLK; the second BLOCK simply takes its place, and the LINE goes to
    // B.
    const auto read = Read(Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "LINE"}, {10, "1.0"}, {0, "BLOCK"},
                                {8, "5"}, {10, "2.0"}, {20, "3.0"}, {5, "A"}, {0, "BLOCK"}, {5, "B"},
                                {0, "LINE"}, {0, "ENDBLK"}, {0, "EOF"}}));
    ASSERT_EQ(Unlisted(read->state).size(), 1u);
    EXPECT_EQ(Unlisted(read->state)[0]->x0, 25.4);
    EXPECT_EQ(Unlisted(read->state)[0]->y0, 0.0);
    EXPECT_EQ(Unlisted(read->state)[0]->layer, 0u);
    ASSERT_NE(Newest(read->state), nullptr);
    EXPECT_EQ(Newest(read->state)->name, "B");
    EXPECT_EQ(Newest(read->state)->entities.size(), 1u);
    ASSERT_NE(Older(read->state), nullptr);
    EXPECT_EQ(Older(read->state)->name, "A");
    EXPECT_EQ(Older(read->state)->entities.size(), 0u);
  }
  // SEQEND inside a block leaves the block open.
  {
    // The block's two entities are the POLYLINE and the LINE; the VERTEX belongs to the polyline
    // and is not counted. SEQEND must close the polyline but not the block, or the LINE would be
    // lost to it.
    const auto read = Read(Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "P"}, {0, "POLYLINE"},
                                {0, "VERTEX"}, {0, "SEQEND"}, {0, "LINE"}, {0, "ENDBLK"}, {0, "EOF"}}));
    ASSERT_NE(Newest(read->state), nullptr);
    EXPECT_EQ(Newest(read->state)->entities.size(), 2u);
    EXPECT_EQ(BlockLast(read->state, *Newest(read->state))->kind, kKindLine);
  }
  // A BLOCK outside the BLOCKS section starts nothing.
  {
    // With no block open, the LINE goes to the main list as if the BLOCK record were not there,
    // and its group 5 names nothing.
    const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "BLOCK"}, {5, "X"}, {0, "LINE"}, {0, "EOF"}}));
    EXPECT_EQ(Newest(read->state), nullptr);
    EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  }
}

TEST(ReadDrawing, InsertTakesBlockName) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {2, "FIRST"}, {2, " DOOR "},
                              {10, "1"}, {0, "INSERT"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_EQ(Lf(read->log),
            "Main Program\nCycle: X0=25.4\nCycle:\nEnd of main progam\n\n\n"
            "End of file.  2 Primary drawing entities found\n\n");
  const auto records = MainList(read->state);
  ASSERT_EQ(records.size(), 2u);
  // When group 2 comes twice the later value stands, and its spaces are kept. An INSERT without
  // group 2 has no name at all, which is told apart from an empty one.
  EXPECT_EQ(InsertAt(read->state, records[0]).blockName, " DOOR ");
  EXPECT_FALSE(InsertAt(read->state, records[1]).blockName.has_value());
}

TEST(ReadDrawing, RecordsThatJoinNoList) {
  const auto read = Read(Dxf({{0, "LINE"}, {10, "1"},                        // before any section
                              {0, "SECTION"}, {2, "HEADER"}, {0, "ARC"},     // in another section
                              {0, "SECTION"}, {2, "BLOCKS"}, {0, "INSERT"},  // in BLOCKS, no block open
                              {0, "SECTION"}, {2, "ENTITIES"}, {0, "VERTEX"}, {10, "5"},  // no polyline open
                              {0, "LAYER"}, {10, "6"}, {0, "THING"}, {10, "7"}, {0, "ENDSEC"},
                              {0, "EOF"}}));
  EXPECT_FALSE(read->result);
  EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(0));
  EXPECT_EQ(Newest(read->state), nullptr);
  // Three records are stored, though six stand in the input: a VERTEX with no open polyline and
  // the unknown LAYER and THING make no entity. Their group 10 values must not reach the INSERT
  // read before them either. None of this counts as an error.
  ASSERT_EQ(Unlisted(read->state).size(), 3u);
  EXPECT_EQ(Unlisted(read->state)[0]->x0, 25.4);
  EXPECT_EQ(Unlisted(read->state)[1]->kind, kKindArc);
  EXPECT_EQ(Unlisted(read->state)[2]->kind, kKindInsert);
  // The ARC in the HEADER section still gets its "-->>" part, all zeros, because an arc is
  // completed at the next group 0 whether or not it joined a list.
  EXPECT_EQ(Lf(read->log),
            "Line: X0=25.4\n"
            "Arc: -->> 0/0 to 0/0\n"
            "\n"
            "BLOCKS section\n"
            "Cycle:\n"
            "Main Program\n"
            "End of main progam\n"
            "\n"
            "\n" +
                kSummary0);
}

// Case and surrounding spaces count in a keyword, unlike in a group code, where spaces are
// allowed. The three misspelt records make no entity, raise no error and leave nothing in the log.
TEST(ReadDrawing, KeywordsMatchExactly) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE "}, {10, "1"}, {0, "line"},
                              {10, "2"}, {0, " LINE"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(0));
  EXPECT_EQ(Lf(read->log), "Main Program\nEnd of main progam\n\n\n" + kSummary0);
}

TEST(ReadDrawing, UnsupportedEntities) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "CIRCLE"}, {10, "1"}, {40, "2"},
                              {0, "LINE"}, {10, "1"}, {0, "LWPOLYLINE"}, {0, "SPLINE"}, {0, "ELLIPSE"},
                              {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_TRUE(read->result);
  // The screen gets one message per record and, after all of them, a single note. The note is
  // missing from the run log below, so the two outputs are not the same here.
  EXPECT_EQ(read->screen, (std::vector<std::string>{"CIRCLEnot  implemented", "LWPOLYLINEnot  implemented",
                                                    "SPLINEnot  implemented", "ELLIPSEnot  implemented",
                                                   "Note: a drawing of today's CAD programs: --profile grbl or linuxcnc reads it"}));
  EXPECT_EQ(Lf(read->log),
            "Main Program\n"
            "CIRCLEnot  implemented\n"
            "Line: X0=25.4\n"
            "LWPOLYLINEnot  implemented\n"
            "SPLINEnot  implemented\n"
            "ELLIPSEnot  implemented\n"
            "End of main progam\n"
            "\n"
            "\n" +
                kSummary1);
  // The values of the CIRCLE are skipped with it. Just the LINE is stored, and its x0 comes from
  // its own group 10.
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  EXPECT_EQ(First(read->state)->x0, 25.4);
}

TEST(ReadDrawing, LongValueLineIsCut) {
  // The first 2047 characters are the value; the rest is the next line, here
  // the group code 10 whose value follows.
  const std::string name(2047, 'N');
  // The value line is 2047 + 2 + 951 = 3000 characters long. Cut after 2047, the rest is "10" with
  // spaces, which reads as group code 10, and the following line "2.0" becomes its value, hence x0
  // = 50.8 below.
  const std::string text = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}}) + "2\n" + name + "10" +
                           std::string(951, ' ') + "\n2.0\n0\nEOF\n";
  const auto read = Read(text);
  EXPECT_FALSE(read->result);
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  const auto& insert = InsertAt(read->state, First(read->state));
  EXPECT_EQ(insert.blockName, name);
  EXPECT_EQ(First(read->state)->x0, 50.8);

  // 2047 characters and the line end: not cut, with LF or CR LF.
  for (const char* end : {"\n", "\r\n"}) {
    // The limit applies to the text without its line end: the carriage return of CR LF must not
    // push a value of exactly 2047 characters over it. If it did, the rest would be read as a
    // group code and the following pairs would shift.
    const auto whole = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}}) + "2\n" + name + end +
                            "10\n1.0\n0\nEOF\n");
    EXPECT_FALSE(whole->result);
    ASSERT_EQ(whole->state.main.size(), static_cast<std::size_t>(1));
    EXPECT_EQ(InsertAt(whole->state, First(whole->state)).blockName, name);
    EXPECT_EQ(First(whole->state)->x0, 25.4);
  }

  // A 3000-character line whose rest is no group code stops reading there.
  const auto stopped = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}}) + "2\n" +
                            std::string(3000, 'N') + "\n0\nLINE\n");
  EXPECT_TRUE(stopped->result);
  EXPECT_EQ(stopped->screen, (std::vector<std::string>{"**ERROR** Line 8 is not a group code: reading stopped"}));
  EXPECT_EQ(stopped->state.main.size(), static_cast<std::size_t>(1));
}

// The records read before the input ends stay; without an EOF record the end
// is reported, after the line of a record still open is ended.
TEST(ReadDrawing, EndOfInputWithoutLineEndOrEof) {
  const std::string body = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1.0"}, {0, "ENDSEC"}});  // 10 lines
  // The log up to the end of the section, shared by the cases that hold the whole body. An EOF
  // record adds one empty line to it; a missing one adds the report in that place.
  const std::string expected = "Main Program\nLine: X0=25.4\nEnd of main progam\n\n";
  const auto cutOff = [](int lastLine) {
    return "**ERROR** File ends at line " + std::to_string(lastLine) + " without an EOF record: it may be cut off";
  };
  // The line numbers follow from the ten lines of the body: four blank lines make 14, and a lone
  // code makes 11. A group code with no line after it is treated as having an empty value, so a
  // "10" at the very end logs "X0=0". In the last two cases there is no ENDSEC, so the section's
  // closing line is missing from the log.
  const struct {
    const char* name;
    std::string text;
    std::string error;  // empty: none
    std::string log;
  } cases[] = {
      {"EOF without line end", body + "0\nEOF", "", expected + "\n" + kSummary1},
      {"no EOF record", body, cutOff(10), expected + cutOff(10) + "\n" + kSummary1},
      {"no EOF, trailing blank lines", body + "\n\n   \n\r\n", cutOff(14), expected + cutOff(14) + "\n" + kSummary1},
      {"code without value", body + "0", cutOff(11), expected + cutOff(11) + "\n" + kSummary1},
      {"value without line end", Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}) + "10\n1.0", cutOff(8),
       "Main Program\nLine: X0=25.4\n" + cutOff(8) + "\n" + kSummary1},
      {"code at end, value missing", Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}) + "10", cutOff(7),
       "Main Program\nLine: X0=0\n" + cutOff(7) + "\n" + kSummary1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = Read(c.text);
    EXPECT_EQ(read->result, !c.error.empty());
    EXPECT_EQ(read->screen, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
    EXPECT_EQ(Lf(read->log), c.log);
  }
}

// Input that ends without an EOF record may have been cut off in transfer:
// it is reported with the number of the file's last line (a line end at the
// very end starts no further line).
TEST(ReadDrawing, MissingEofIsReported) {
  const std::string line = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}});            // 6 lines
  const std::string drawing = line + Dxf({{10, "1"}, {0, "ENDSEC"}});                          // 10 lines
  const auto cutOff = [](int lastLine) {
    return "**ERROR** File ends at line " + std::to_string(lastLine) + " without an EOF record: it may be cut off";
  };
  const struct {
    const char* name;
    std::string text;
    std::string error;  // empty: none
  } cases[] = {
      {"EOF record", drawing + "0\nEOF\n", ""},
      {"text after EOF is ignored", drawing + "0\nEOF\n0\nLINE\n10\n2\n", ""},
      {"blank lines after EOF", drawing + "0\nEOF\n\n\n", ""},
      {"EOF without line end", drawing + "0\nEOF", ""},
      {"EOF with CR LF", drawing + "0\r\nEOF\r\n", ""},
      {"no EOF after a complete ENDSEC", drawing, cutOff(10)},
      {"cut inside a value", line + "10\n1.", cutOff(8)},
      {"cut inside a group code", line + "1", cutOff(7)},
      {"cut inside a keyword", drawing + "0\nEO", cutOff(12)},
      {"empty input", "", cutOff(1)},
      {"only blank lines", "\n\n  \n", cutOff(3)},
      {"only blank lines, CR LF", "\r\n\r\n", cutOff(2)},
      {"last line without line end", "0\nSECTION", cutOff(2)},
      {"last line with line end", "0\nSECTION\n", cutOff(2)},
      {"CR-only line ends make one line", "0\rSECTION\r2\rENTITIES\r0\rEOF\r", cutOff(1)},
      {"blank lines beyond one read chunk", std::string(3000000, '\n'), cutOff(3000000)},
      {"stop at a line that is no group code", drawing + "EOF\n", "**ERROR** Line 11 is not a group code: reading stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = Read(c.text);
    EXPECT_EQ(read->result, !c.error.empty());
    if (c.error.empty()) {
      EXPECT_TRUE(read->screen.empty());
    } else {
      EXPECT_EQ(read->screen, std::vector<std::string>{c.error});
      // The report must come directly before the summary, with no other line between them.
      EXPECT_NE(read->log.find(c.error + "\r\nEnd of file.  "), std::string::npos) << read->log;
    }
  }
}

TEST(ReadDrawing, BlankLinesBeforeGroupCodeAndEmptyValues) {
  // Blank lines are skipped just where a group code is expected. After the code 8 the blank line
  // is the value, an empty layer that reads as 0, and after the later 0 it is an empty keyword,
  // which matches nothing. Skipping blank values instead would shift all following pairs by one
  // line.
  const auto read = Read("\n\n0\nSECTION\n  \n\t2\nENTITIES\n\n\n0\nLINE\n8\n\n  10  \n1.0\n0\n\n0\nEOF\n");
  EXPECT_FALSE(read->result);
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  EXPECT_EQ(First(read->state)->x0, 25.4);
  // There is no ENDSEC in this text; the EOF record closes the open section, so its closing line
  // is logged all the same.
  EXPECT_EQ(Lf(read->log), "Main Program\nLine: Layer= X0=25.4\nEnd of main progam\n\n" + kSummary1);
}

// A drawing with every kind of record, to compare line-end styles.
std::string Everything() {
  // The main list gets three records from this: LINE, POLYLINE and INSERT. The ARC belongs to
  // block B1, the vertices to the polyline, and the CIRCLE is not supported. Both tests that use
  // this text spell out its log, so a change here has to be made there too.
  return Dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1009"}, {0, "ENDSEC"},
              {0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "B1"}, {0, "ARC"}, {10, "1"}, {20, "1"},
              {40, "0.5"}, {50, "0"}, {51, "180"}, {0, "ENDBLK"}, {0, "ENDSEC"},
              {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "1"}, {10, "0"}, {20, "0"}, {11, "1"},
              {21, "0"}, {0, "POLYLINE"}, {0, "VERTEX"}, {10, "1"}, {20, "0"}, {0, "VERTEX"}, {10, "1"},
              {20, "1"}, {0, "SEQEND"}, {0, "INSERT"}, {2, "B1"}, {0, "CIRCLE"}, {0, "ENDSEC"}, {0, "EOF"}});
}

TEST(ReadDrawing, CrLfInputReadsAsLf) {
  const auto lf = Read(Everything());
  const auto crlf = Read(CrLf(Everything()));
  EXPECT_EQ(crlf->log, lf->log);
  EXPECT_EQ(crlf->screen, lf->screen);
  EXPECT_EQ(crlf->result, lf->result);
  EXPECT_EQ(crlf->state.main.size(), static_cast<std::size_t>(3));
  ASSERT_NE(Newest(crlf->state), nullptr);
  // A carriage return left at the end of a value would show up here and in the INSERT's name. Both
  // must be free of it for the two to match.
  EXPECT_EQ(Newest(crlf->state)->name, "B1");
  EXPECT_EQ(InsertAt(crlf->state, Last(crlf->state)).blockName, "B1");
  EXPECT_EQ(Lf(lf->log),
            "\n"
            "BLOCKS section\n"
            "\n"
            "Block: B1\n"
            "Arc: X0=25.4 Y0=25.4 R=12.7 \xD8" "0=0 \xD8" "1=180 -->> 38.1/25.4 to 12.7/25.4\n"
            "\n"
            "\n"
            "End of sub-progam blocks\n"
            "\n"
            "Main Program\n"
            "Line: Layer=1 X0=0 Y0=0 X1=25.4 Y1=0\n"
            "Polyline:\n"
            "Vertex: X0=25.4 Y0=0\n"
            "Vertex: X0=25.4 Y0=25.4\n"
            "End Polyline 25.4/0 to 25.4/25.4\n"
            "\n"
            "Cycle:\n"
            "CIRCLEnot  implemented\n"
            "End of main progam\n"
            "\n"
            "\n"
            "End of file.  3 Primary drawing entities found\n\n");
}

// The reader leaves flushing to the command, which flushes at the end of
// each phase: a flush per record was one write() per line of a large drawing.
TEST(ReadDrawing, RunLogIsNeverFlushedByTheReader) {
  // This buffer is the log's target in place of the captured log. A flush leaves a mark in its
  // text, so comparing that text with the plain log below checks the content and the absence of
  // flushes in one step.
  test::FlushMarkingBuf marks;
  std::ostream target(&marks);
  UseClassicNumbers(target);
  NullUi screen;
  Drawing state;
  std::istringstream input(Everything());
  (void)ReadDrawing(state, input, {target, screen});
  const std::string text = marks.text;
  // The same log as in the test before, with LF line ends: what the reader writes has no carriage
  // returns, and the CR LF seen through Read() is not its doing.
  EXPECT_EQ(text,
            "\n"
            "BLOCKS section\n"
            "\n"
            "Block: B1\n"
            "Arc: X0=25.4 Y0=25.4 R=12.7 \xD8" "0=0 \xD8" "1=180 -->> 38.1/25.4 to 12.7/25.4\n"
            "\n"
            "\n"
            "End of sub-progam blocks\n"
            "\n"
            "Main Program\n"
            "Line: Layer=1 X0=0 Y0=0 X1=25.4 Y1=0\n"
            "Polyline:\n"
            "Vertex: X0=25.4 Y0=0\n"
            "Vertex: X0=25.4 Y0=25.4\n"
            "End Polyline 25.4/0 to 25.4/25.4\n"
            "\n"
            "Cycle:\n"
            "CIRCLEnot  implemented\n"
            "End of main progam\n"
            "\n"
            "\n"
            "End of file.  3 Primary drawing entities found\n\n");
}

TEST(ReadDrawing, InputLargerThanOneChunk) {
  // Several megabytes, so that lines straddle the reader's chunks.
  std::string text = Dxf({{0, "SECTION"}, {2, "ENTITIES"}});
  constexpr int kCount = 120000;
  for (int i = 0; i < kCount; ++i) {
    // CR LF and LF are mixed within a record, and the padding of 0 to 16 spaces varies the record
    // length, so chunk borders fall at many different places in a line. The layer runs from 0 to
    // 7, which keeps the input free of layer errors.
    text += "0\r\nLINE\r\n8\r\n" + std::to_string(i % 8) + "\r\n10\r\n" + std::to_string(i) +
            (i % 3 == 0 ? "\r\n" : ".5\n") + "21\n" + std::string(static_cast<std::size_t>(i % 17), ' ') + "-1\n";
  }
  text += "0\nENDSEC\n0\nEOF\n";
  const auto read = Read(text);
  EXPECT_FALSE(read->result);
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(kCount));
  int i = 0;
  for (const Entity* line : MainList(read->state)) {
    const double inches = i + (i % 3 == 0 ? 0.0 : 0.5);
    // The expected length uses the same formula as the reader, rounding half up to hundredths, so
    // it can be compared exactly. Checking against i also shows that no record was lost, doubled
    // or moved.
    if (line->x0 != std::floor(inches * 25.4 * 100 + 0.5) / 100 || line->y1 != -25.4 ||
        line->layer != static_cast<std::uint32_t>(i % 8)) {
      ADD_FAILURE() << "record " << i;
      // One wrong record usually means that all later ones are shifted, so just the first is
      // reported.
      break;
    }
    ++i;
  }
}

TEST(ReadDrawing, NoRunLogStillReads) {
  NullLog noLog;
  test::RecordingUi ui;
  Drawing state;
  std::istringstream input(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}, {10, "1"}, {40, "1"},
                                {0, "CIRCLE"}, {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_TRUE(HasErrors(ReadDrawing(state, input, {noLog, ui})));
  EXPECT_EQ(ui.lines, (std::vector<std::string>{"CIRCLEnot  implemented", "Note: a drawing of today's CAD programs: --profile grbl or linuxcnc reads it"}));
  ASSERT_EQ(state.main.size(), static_cast<std::size_t>(1));
  // The start at angle 0 is 25.4 + 25.4 = 50.8. This shows that completing the arc does not depend
  // on its line being written to a log.
  EXPECT_EQ(First(state)->x0, 50.8);
}

// Reading stops at a group-code line that is not an integer; unless that
// happens after the EOF record, it is an error. Blank lines are no such line.
TEST(ReadDrawing, StopAtLineThatIsNoGroupCode) {
  const std::string head = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1"}});  // 8 lines
  // A group code must fit a signed 32-bit integer: 2^40 and the value just below the smallest one
  // stop the reading, while both limits themselves are accepted as unknown codes whose values are
  // skipped. The PNG row gives its length of 16 because the text contains zero bytes, at which a
  // plain literal would end.
  const struct {
    const char* name;
    std::string text;
    std::string error;  // empty: none
  } cases[] = {
      {"word", head + "GARBAGE\n1\n", "**ERROR** Line 9 is not a group code: reading stopped"},
      {"after blank lines", head + "\n\r\n  \n  x\n", "**ERROR** Line 12 is not a group code: reading stopped"},
      {"2^40", head + "1099511627776\n1\n", "**ERROR** Line 9 is not a group code: reading stopped"},
      {"below int32", head + "-2147483649\n1\n", "**ERROR** Line 9 is not a group code: reading stopped"},
      {"binary DXF", "AutoCAD Binary DXF\r\n\x1a", "**ERROR** Line 1 is not a group code: reading stopped"},
      {"PNG", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
       "**ERROR** Line 1 is not a group code: reading stopped"},
      {"largest int32 code is a code", head + "2147483647\nX\n-2147483648\nY\n0\nEOF\n", ""},
      {"text after EOF", head + "0\nEOF\nGARBAGE\n\x89PNG", ""},
      {"blank lines at the end", head + "\n \n\t\r\n",
       "**ERROR** File ends at line 11 without an EOF record: it may be cut off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = Read(c.text);
    EXPECT_EQ(read->result, !c.error.empty());
    if (c.error.empty()) {
      EXPECT_TRUE(read->screen.empty());
    } else {
      EXPECT_EQ(read->screen, std::vector<std::string>{c.error});
      EXPECT_TRUE(HasLine(read->log, c.error)) << read->log;
      EXPECT_NE(read->log.find(c.error + "\r\nEnd of file.  "), std::string::npos) << read->log;
    }
  }
  // The record read so far stays; its line is ended before the report.
  const auto read = Read(head + "GARBAGE\n");
  EXPECT_EQ(Lf(read->log),
            "Main Program\nLine: X0=25.4\n**ERROR** Line 9 is not a group code: reading stopped\n" + kSummary1);
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  EXPECT_EQ(First(read->state)->x0, 25.4);
}

TEST(ReadDrawing, EofEndsTheDrawing) {
  // What follows the EOF record must be left unread: the second LINE would add a record, and the
  // CIRCLE would make the result an error.
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "EOF"}, {0, "SECTION"},
                              {2, "ENTITIES"}, {0, "LINE"}, {0, "CIRCLE"}}));
  EXPECT_FALSE(read->result);
  EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  EXPECT_EQ(Lf(read->log), "Main Program\nLine:\nEnd of main progam\n\n" + kSummary1);
}

// Layers 8 and above have no feed rate: one report for each such layer.
TEST(ReadDrawing, LayerWithoutFeedRate) {
  // The number decides whether a layer has been reported, the text decides how it is named. "011"
  // is octal 9, so it shares the report of layer 9, whereas "0x10" is named as written but without
  // its spaces. The layer is stored in 32 unsigned bits, so -1 becomes 0xFFFFFFFF. Values outside
  // the range get kOutOfRangeLayer, because cutting off the upper bits would turn 4294967297 into
  // layer 1, which has a feed rate.
  const struct {
    const char* name;
    std::vector<std::string> layers;  // one LINE each
    std::vector<std::string> errors;
    std::vector<std::uint32_t> stored;
  } cases[] = {
      {"in table", {"0", "7", "-0"}, {}, {0, 7, 0}},
      {"eight", {"8"}, {"**ERROR** Layer 8 has no feed rate"}, {8}},
      {"negative", {"-1"}, {"**ERROR** Layer -1 has no feed rate"}, {0xFFFFFFFFu}},
      {"once per layer", {"9", "9", "12", "011"},
       {"**ERROR** Layer 9 has no feed rate", "**ERROR** Layer 12 has no feed rate"}, {9, 9, 12, 9}},
      {"named as written", {"  0x10 "}, {"**ERROR** Layer 0x10 has no feed rate"}, {16}},
      {"largest 32-bit", {"4294967295"}, {"**ERROR** Layer 4294967295 has no feed rate"}, {0xFFFFFFFFu}},
      {"beyond 32 bits", {"99999999999"}, {"**ERROR** Layer 99999999999 has no feed rate"}, {kOutOfRangeLayer}},
      // Truncated to 32 bits these would be layer 1.
      {"2^32 + 1", {"4294967297", "-4294967295"},
       {"**ERROR** Layer 4294967297 has no feed rate", "**ERROR** Layer -4294967295 has no feed rate"},
       {kOutOfRangeLayer, kOutOfRangeLayer}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Dxf({{0, "SECTION"}, {2, "ENTITIES"}});
    for (const std::string& layer : c.layers) text += Dxf({{0, "LINE"}, {8, layer}});
    const auto read = Read(text + Dxf({{0, "ENDSEC"}, {0, "EOF"}}));
    EXPECT_EQ(read->result, !c.errors.empty());
    EXPECT_EQ(read->screen, c.errors);
    std::vector<std::uint32_t> stored;
    for (const Entity* line : MainList(read->state)) stored.push_back(line->layer);
    EXPECT_EQ(stored, c.stored);
  }
}

TEST(ReadDrawing, LayerReportInBothLogs) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "-1"}, {10, "1"},
                              {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_TRUE(read->result);
  // The layer is checked when the record ends. The report therefore follows the record's complete
  // line, after X0, and comes before the section's closing line.
  EXPECT_EQ(Lf(read->log),
            "Main Program\n"
            "Line: Layer=-1 X0=25.4\n"
            "**ERROR** Layer -1 has no feed rate\n"
            "End of main progam\n"
            "\n"
            "\n" +
                kSummary1);
}

TEST(ReadDrawing, LayerOfEveryEntityRecordIsChecked) {
  // The check must cover records in a block and vertices, and also a record still open when the
  // input ends; that one is reported before the missing EOF. In the last row the layer is read
  // before the group 5 that names the block, so it counts although the values after group 5 are
  // skipped.
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
  } cases[] = {
      {"block record",
       Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "B"}, {0, "ARC"}, {8, "9"}, {0, "ENDBLK"}, {0, "EOF"}}),
       {"**ERROR** Layer 9 has no feed rate"}},
      {"vertex",
       Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {0, "VERTEX"}, {8, "12"}, {0, "SEQEND"},
            {0, "EOF"}}),
       {"**ERROR** Layer 12 has no feed rate"}},
      {"record at the end of input", Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {8, "10"}}),
       {"**ERROR** Layer 10 has no feed rate",
        "**ERROR** File ends at line 8 without an EOF record: it may be cut off"}},
      {"block record named by group 5",
       Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {0, "LINE"}, {8, "-3"}, {5, "B"}, {0, "ENDBLK"},
            {0, "EOF"}}),
       {"**ERROR** Layer -3 has no feed rate"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = Read(c.text);
    EXPECT_TRUE(read->result);
    EXPECT_EQ(read->screen, c.errors);
    for (const std::string& error : c.errors) EXPECT_TRUE(HasLine(read->log, error)) << read->log;
  }
  // Only the layer a record ends with counts.
  const auto changed = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "99"}, {8, "1"}, {0, "EOF"}}));
  // Layer 99 is replaced by 1 before the record ends, so checking at the moment group 8 is read
  // would report a layer that no entity has.
  EXPECT_FALSE(changed->result);
  EXPECT_TRUE(changed->screen.empty());
}

TEST(ReadDrawing, LayerReportedAgainInNextConversion) {
  test::RecordingUi ui;
  test::CapturedRunLog log;
  // The same Drawing and the same logs serve both rounds. The memory of which layers were reported
  // must end with each call, or the second round would return no error and leave just one line on
  // the screen.
  Drawing state;
  const std::string text = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "20"}, {0, "EOF"}});
  for (int run = 0; run < 2; ++run) {
    std::istringstream input(text);
    EXPECT_TRUE(HasErrors(ReadDrawing(state, input, {log.stream(), ui})));
  }
  EXPECT_EQ(ui.lines, (std::vector<std::string>(2, "**ERROR** Layer 20 has no feed rate")));
}

// Lengths whose millimetre value is not finite or does not round to a 32-bit
// whole millimetre keep their record out of every list.
TEST(ReadDrawing, LengthsOutOfRange) {
  // The bound lies where the rounded millimetres would reach 2^31. 84546600 in is 2147483640 mm;
  // another 0.295 in adds 7.49 mm and still rounds to 2147483647, while 0.2952 in adds 7.50 mm and
  // rounds to 2147483648, which is too large. Text that is no number reads as 0 and so is in
  // range.
  const struct {
    const char* value;
    bool kept;
  } cases[] = {
      {"1e306", false},      // 2.54e309 mm: infinite
      {"1e400", false},      // beyond double already as inches
      {"-1e400", false},
      {"1e300", false},      // finite, far too large
      {"1e12", false},
      {"-1e12", false},
      {"84546601", false},   // 2147483665.4 mm
      {"84546600", true},    // 2147483640 mm
      {"84546600.295", true},     // 2147483647.49 mm
      {"84546600.2952", false},   // 2147483647.5 mm: rounds to 2^31 mm
      {"-84546600.2952", false},
      {"-84546600", true},
      {"nan", true},         // no number: 0
      {"inf", true},
      {"0x1p3", true},       // reads the leading 0
  };
  // All four length groups are tried, so the start and end of both axes must have the same check.
  for (const char* group : {"10", "20", "11", "21"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(group) + " " + c.value);
      const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "1"}, {std::stoi(group), c.value},
                                  {0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}}));
      EXPECT_EQ(read->result, !c.kept);
      EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(c.kept ? 2 : 1));
      EXPECT_EQ(MainList(read->state).size(), c.kept ? 2u : 1u);
      if (c.kept) {
        EXPECT_TRUE(read->screen.empty());
        EXPECT_TRUE(Unlisted(read->state).empty());
      } else {
        // Translates the group code into the field's name in the report: the first digit chooses X
        // or Y, the second the start or the end.
        const char* name = group[0] == '1' ? (group[1] == '0' ? "X0" : "X1") : (group[1] == '0' ? "Y0" : "Y1");
        const std::string error = std::string("**ERROR** Line 10: ") + name + " of " + c.value +
                                  " inches is out of range; the LINE is left out";
        EXPECT_EQ(read->screen, std::vector<std::string>{error});
        EXPECT_TRUE(HasLine(read->log, error)) << read->log;
        ASSERT_EQ(Unlisted(read->state).size(), 1u);
        // The record left in the main list must be the second LINE and not the one reported.
        EXPECT_NE(First(read->state), Unlisted(read->state)[0]);
      }
    }
  }
}

TEST(ReadDrawing, LengthOutOfRangeRunLog) {
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "1e306"}, {20, "1e306"},
                              {0, "ENDSEC"}, {0, "EOF"}}));
  EXPECT_TRUE(read->result);
  // Both lengths are too large, but the record gets one report, for the first of them, with the
  // line of that value. The lengths are logged as they are read, so "inf" stands in the log
  // although the record is left out.
  EXPECT_EQ(Lf(read->log),
            "Main Program\n"
            "Line: X0=inf Y0=inf\n"
            "**ERROR** Line 8: X0 of 1e306 inches is out of range; the LINE is left out\n"
            "End of main progam\n"
            "\n"
            "\n" +
                kSummary0);
  EXPECT_EQ(First(read->state), nullptr);
  EXPECT_EQ(Last(read->state), nullptr);
}

TEST(ReadDrawing, ArcsOutOfRange) {
  const struct {
    const char* name;
    std::vector<std::pair<int, std::string>> values;
    std::string error;
  } cases[] = {
      {"radius", {{10, "0"}, {20, "0"}, {40, "1e306"}},
       "**ERROR** Line 12: radius of 1e306 inches is out of range; the ARC is left out"},
      {"centre", {{10, "1e12"}, {20, "0"}, {40, "1"}},
       "**ERROR** Line 8: X0 of 1e12 inches is out of range; the ARC is left out"},
      // Centre and radius fit, their sum does not.
      {"endpoint", {{10, "84546600"}, {20, "0"}, {40, "1"}, {50, "0"}, {51, "90"}},
       "**ERROR** Line 6: the ARC's endpoints are out of range; the ARC is left out"},
      {"infinite angle", {{10, "0"}, {20, "0"}, {40, "1"}, {50, "1e400"}},
       "**ERROR** Line 6: the ARC's endpoints are out of range; the ARC is left out"},
      {"huge finite angle", {{10, "0"}, {20, "0"}, {40, "1"}, {50, "1e300"}}, ""},
      {"nan radius", {{10, "1"}, {20, "1"}, {40, "nan"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}});
    for (const auto& [code, value] : c.values) text += Dxf({{code, value}});
    const auto read = Read(text + Dxf({{0, "ENDSEC"}, {0, "EOF"}}));
    EXPECT_EQ(read->result, !c.error.empty());
    EXPECT_EQ(read->state.main.size(), static_cast<std::size_t>(c.error.empty()) ? 1 : 0);
    if (c.error.empty()) {
      EXPECT_TRUE(read->screen.empty());
    } else {
      EXPECT_EQ(read->screen, std::vector<std::string>{c.error});
      EXPECT_TRUE(HasLine(read->log, c.error)) << read->log;
      // The record stays stored among the entities but joins no list, so what is done with the
      // main list does not meet it.
      EXPECT_EQ(Unlisted(read->state).size(), 1u);
    }
  }
}

TEST(ReadDrawing, VertexOutOfRangeLeavesPolyline) {
  // The first and the last vertex are the bad ones, so the ends of the polyline would be wrong if
  // they were taken while reading and not from the vertices that were kept.
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {0, "VERTEX"}, {10, "1e300"},
                              {0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "VERTEX"}, {10, "2"}, {20, "2"},
                              {0, "VERTEX"}, {20, "-1e12"}, {0, "SEQEND"}, {0, "ENDSEC"},
                              {0, "EOF"}}));
  EXPECT_TRUE(read->result);
  EXPECT_EQ(read->screen,
            (std::vector<std::string>{
                "**ERROR** Line 10: X0 of 1e300 inches is out of range; the VERTEX is left out",
                "**ERROR** Line 26: Y0 of -1e12 inches is out of range; the VERTEX is left out"}));
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(1));
  const Entity& polyline = *First(read->state);
  const std::vector<const Entity*> vertices = VerticesOf(read->state, &polyline);
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_EQ(vertices[0]->x0, 25.4);
  EXPECT_EQ(vertices[1]->x0, 50.8);
  // The ends come from the vertices kept.
  EXPECT_EQ(polyline.x0, 25.4);
  EXPECT_EQ(polyline.y0, 25.4);
  EXPECT_EQ(polyline.x1, 50.8);
  EXPECT_EQ(polyline.y1, 50.8);
  EXPECT_EQ(Unlisted(read->state).size(), 2u);
}

TEST(ReadDrawing, BlockRecordOutOfRange) {
  // The INSERT has two bad lengths and stands between two good lines. It must give a single report
  // and leave the block with just its neighbours, in their order.
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {5, "B"}, {0, "LINE"}, {10, "1"},
                              {0, "INSERT"}, {2, "C"}, {11, "1e306"}, {21, "1e306"}, {0, "LINE"}, {10, "2"},
                              {0, "ENDBLK"}, {0, "EOF"}}));
  EXPECT_TRUE(read->result);
  EXPECT_EQ(read->screen.size(), 1u);  // one report for the record
  ASSERT_NE(Newest(read->state), nullptr);
  const Block& block = *Newest(read->state);
  ASSERT_EQ(block.entities.size(), 2u);
  EXPECT_EQ(BlockFirst(read->state, block)->x0, 25.4);
  EXPECT_EQ(BlockLast(read->state, block)->x0, 50.8);
}

TEST(ReadDrawing, CommaDecimalLocale) {
  // This call also finds out whether the locale is installed. It has to come first, because
  // constructing std::locale from an unknown name throws, which would fail the test where it
  // should be skipped.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  // Sets the C++ global locale, which streams created from here on take over. Together with the C
  // locale this covers both ways a decimal comma could get into reading or logging.
  std::locale::global(std::locale("de_DE.UTF-8"));
  const auto read = Read(Dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}, {10, "1.5"}, {20, "1234.567"},
                              {40, "0.5"}, {50, "0.5"}, {51, "90"}, {0, "LINE"}, {10, "1,5"}, {0, "ENDSEC"},
                              {0, "EOF"}}));
  // Both locales are put back before the first ASSERT, since a failed ASSERT leaves the function
  // at once and the later tests would then run with decimal commas.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(read->state.main.size(), static_cast<std::size_t>(2));
  const ArcRecord arc = ArcAt(read->state, First(read->state));
  EXPECT_EQ(arc.cx, 38.1);
  // 1234.567 in is 31358.0018 mm, which rounds to 31358.0. A reader that took the point for
  // something other than the decimal sign would be far off here.
  EXPECT_EQ(arc.cy, 31358.0);
  EXPECT_EQ(arc.radius, 12.7);
  EXPECT_EQ(arc.startAngle, 0.5);
  EXPECT_EQ(Last(read->state)->x0, 25.4);  // "1,5" reads as 1
  // Numbers must be written with a point and without a thousands separator, as in 31358. The
  // endpoints follow from the 0.5 degree start: 38.1 + 12.7 * cos(0.5) is 50.7995 and 31358 + 12.7
  // * sin(0.5) is 31358.1, both shown with six significant digits.
  EXPECT_EQ(Lf(read->log),
            "Main Program\n"
            "Arc: X0=38.1 Y0=31358 R=12.7 \xD8" "0=0.5 \xD8" "1=90 -->> 50.7995/31358.1 to 38.1/31370.7\n"
            "\n"
            "Line: X0=25.4\n"
            "End of main progam\n"
            "\n"
            "\n"
            "End of file.  2 Primary drawing entities found\n\n");
}

}  // namespace
}  // namespace dxfcut
