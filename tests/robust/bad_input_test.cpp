// SPDX-License-Identifier: MIT
// Damaged, hostile and oversized drawings, run end to end through dxfcut:
// each ends with its own exit status and messages, never with a crash, a
// hang or a sanitizer report.
#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/dxf_text.h"
#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

// A whole drawing whose ENTITIES section holds the pairs.
std::string Entities(DxfPairs pairs) { return DxfText().Entities(pairs).Eof(); }

// A LINE on layer 1 from the origin to (x1 inches, 0).
std::string LineTo(const std::string& x1) {
  return DxfText().Section("ENTITIES").Line("1", "0", "0", x1, "0").EndSec().Eof();
}

// A LINE on layer 1 to (1 inch, 0), then the bytes, in a whole drawing.
std::string LineThen(const std::string& bytes) {
  return DxfText().Section("ENTITIES").Pairs({{0, "LINE"}, {8, "1"}, {11, "1"}}).Raw(bytes).EndSec().Eof();
}

// True when DXFCUT_ROBUST_SMALL is set: the oversized inputs shrink so that
// a run under valgrind stays short.
bool SmallInputs() { return std::getenv("DXFCUT_ROBUST_SMALL") != nullptr; }

std::string Repeat(const std::string& text, std::size_t times) {
  std::string all;
  all.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

std::size_t Scaled(std::size_t full, std::size_t small) { return SmallInputs() ? small : full; }

// The builder's own error lines; every other "**ERROR**" line comes from reading.
bool IsBuilderError(const std::string& line) {
  return line == "**ERROR** Unable to complete cutting line" || line == "**ERROR** Ambiguous vertex" ||
         line.rfind("**ERROR** Discontinuity ", 0) == 0;
}

// A line of the cutting-line listing: kind name, entry point, exit point.
bool IsListingLine(const std::string& line) {
  for (const char* kind : {"LINE ", "ARC ", "POLYLINE ", "INSERT "}) {
    if (line.rfind(kind, 0) == 0 && line.find(" to ") != std::string::npos) return true;
  }
  return false;
}

bool HasToken(const std::string& line, const std::string& token) {
  std::size_t at = 0;
  while ((at = line.find(token, at)) != std::string::npos) {
    const bool digitBefore = at > 0 && std::isdigit(static_cast<unsigned char>(line[at - 1]));
    const std::size_t end = at + token.size();
    const bool digitAfter = end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]));
    if (!digitBefore && !digitAfter) return true;
    ++at;
  }
  return false;
}

// A number of an X, Y, I or J word that is not finite or does not fit the
// whole-millimetre listing; empty when there is none.
std::string OutOfRangeWord(const std::string& gcode) {
  static const std::regex word("[XYIJ]([^ \r\n]*)");
  for (auto it = std::sregex_iterator(gcode.begin(), gcode.end(), word); it != std::sregex_iterator(); ++it) {
    const std::string number = (*it)[1];
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value) ||
        std::fabs(value) >= 2147483648.0) {
      return it->str();
    }
  }
  return {};
}

// Where two long texts first differ, without printing megabytes.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         "; first difference at byte " + std::to_string(at) + ": expected \"" + expected.substr(from, 80) +
         "\", got \"" + actual.substr(from, 80) + "\"";
}

struct BadInput {
  std::string name;
  std::function<std::string()> input;
  int status = 0;
  std::optional<std::string> gcode;  // nothing: no G-code file may appear
  std::vector<std::string> args;     // in front of the usual ones
  // A reading error: an "**ERROR**" line on standard error that is not the
  // builder's, holding each token, and "**ERROR**" in the run log.
  bool readingError = false;
  std::vector<std::string> errorTokens;
  std::vector<std::string> errLines;  // further lines standard error must hold
};

std::ostream& operator<<(std::ostream& out, const BadInput& c) { return out << c.name; }

const std::string kNoErrors = "Cutting line complete, no errors.";
const std::string kHasErrors = "DXF Convert: File has errors. See log.txt for details.";

BadInput Clean(std::string name, std::function<std::string()> input, std::string gcode,
               std::vector<std::string> errLines = {}) {
  errLines.push_back(kNoErrors);
  return {std::move(name), std::move(input), 0, std::move(gcode), {}, false, {}, std::move(errLines)};
}

BadInput ReadError(std::string name, std::function<std::string()> input, std::vector<std::string> tokens = {},
                   std::vector<std::string> args = {}, std::optional<std::string> gcode = std::nullopt) {
  return {std::move(name), std::move(input), 1, std::move(gcode), std::move(args), true, std::move(tokens),
          {kHasErrors}};
}

// Input that ends without an EOF record: the records read stay and are listed,
// but the drawing may be cut off, so no G-code is written without --force.
BadInput CutOff(std::string name, std::function<std::string()> input, int lastLine,
                std::vector<std::string> errLines = {}) {
  errLines.push_back("**ERROR** File ends at line " + std::to_string(lastLine) +
                     " without an EOF record: it may be cut off");
  errLines.push_back(kHasErrors);
  return {std::move(name), std::move(input), 1, std::nullopt, {}, true, {std::to_string(lastLine)},
          std::move(errLines)};
}

std::string PolylineWithoutSeqend(std::size_t vertices) {
  DxfText text;
  text.Section("ENTITIES").Polyline("1");
  for (std::size_t i = 0; i < vertices; ++i) text.Vertex(i % 2 == 0 ? "0" : "1", "0");
  return text.EndSec().Eof();
}

std::string ZigzagGcode(std::size_t vertices) {
  std::string text = "G21\r\n";
  for (std::size_t i = 1; i < vertices; ++i) text += i % 2 == 0 ? "G1 X0 Y0 F10\r\n" : "G1 X25.4 Y0 F10\r\n";
  return text;
}

// Block Bi inserts B(i+1); the last one holds a LINE; the drawing inserts B0.
std::string NestedBlocks(std::size_t depth) {
  // Appended rather than "B" + ...: g++ 12 at -O2 warns wrongly (-Wrestrict) on that.
  const auto name = [](std::size_t n) {
    std::string text = "B";
    text += std::to_string(n);
    return text;
  };
  DxfText text;
  text.Section("BLOCKS");
  for (std::size_t i = 0; i + 1 < depth; ++i) text.Block(name(i)).Insert(name(i + 1)).EndBlk();
  text.Block(name(depth - 1)).Pairs({{0, "LINE"}, {8, "1"}, {11, "1"}}).EndBlk().EndSec();
  return text.Section("ENTITIES").Insert("B0").EndSec().Eof();
}

// The LINE, ARC and POLYLINE of the cut-off cases, each cut inside a value.
const std::string kLineCut =
    DxfText().Section("ENTITIES").Pairs({{0, "LINE"}, {8, "1"}, {10, "0.5"}, {20, "0"}}).Raw("11\n1.");  // of 1.5
const std::string kArcCut = DxfText()
                                .Section("ENTITIES")
                                .Pairs({{0, "ARC"}, {8, "2"}, {10, "1"}, {20, "1"}, {40, "1"}, {50, "0"}})
                                .Raw("51\n9");  // of 90
const std::string kPolylineCut = DxfText()
                                     .Section("ENTITIES")
                                     .Polyline("3")
                                     .Vertex("0", "0")
                                     .Vertex("1", "0")
                                     .Pairs({{0, "VERTEX"}, {10, "1"}})
                                     .Raw("20\n1");  // of 1.5

const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff" "a", 33);

std::vector<BadInput> Cases() {
  const std::string line1 = "G21\r\nG1 X25.4 Y0 F10\r\n";
  return {
      CutOff("EmptyFile", [] { return std::string(); }, 1,
             {"0 Primary drawing objects in file.", "Sorted cutting line follows:"}),
      CutOff("OnlyBlankLines", [] { return std::string("\n\n   \n\r\n\n"); }, 5),
      ReadError("BinaryDxfHeader",
                [] { return std::string("AutoCAD Binary DXF\r\n\x1a\0\x01\x02\x00\x0a\xff", 27); }, {"1"}),
      ReadError("Png", [] { return kPng; }, {"1"}),
      // Some programs write a UTF-8 byte order mark; the first line is then
      // no group code, which is reported rather than read as empty.
      ReadError("Utf8ByteOrderMark", [] { return "\xEF\xBB\xBF" + LineTo("1"); }, {"1"}),
      // Line 11 is not a group code: the LINE read so far is kept, and
      // --force writes it.
      ReadError("GarbageWhereGroupCodeBelongs",
                [] { return DxfText().Section("ENTITIES").Pairs({{0, "LINE"}, {8, "1"}, {11, "1"}}).Raw(kPng); },
                {"11"}, {"--force"}, line1),
      Clean("TextAfterEofRecordIsIgnored", [] { return LineTo("1") + kPng; }, line1),
      // A keyword with a NUL is another text; numbers stop at the NUL; a
      // group-code line is read up to the first non-digit.
      Clean("NulBytesInsideValues",
            [] {
              using namespace std::string_literals;
              return DxfText()
                  .Section("ENTITIES")
                  .Pairs({{0, "LINE\0"s},
                          {8, "1"},
                          {10, "5"},
                          {11, "6"},
                          {0, "LINE"},
                          {8, "1\0\x01junk"s},
                          {10, "1\0"s},
                          {20, "\0 7"s},
                          {11, "2\0 9"s}})
                  .Raw("21\0zz\n0\n"s)
                  .EndSec()
                  .Eof();
            },
            "G21\r\nG0 X25.4 Y0\r\nG1 X50.8 Y0 F10\r\n"),
      ReadError("FiftyMegabyteLine", [] { return std::string(Scaled(50u << 20, 1u << 20), 'A'); }, {"1"}),
      // The first 2047 characters are the value; the rest is no group code.
      ReadError("FiftyMegabyteValueLine",
                [] { return DxfText().Section("ENTITIES").Pair(999, std::string(Scaled(50u << 20, 1u << 20), 'A')); }),
      CutOff("CutOffInsideLineRecord", [] { return kLineCut; }, 14, {"LINE 13/0 to 25/0"}),
      // No group 0 follows, so the arc is never finished: its ends stay the
      // centre as read and the origin, its centre stays 0/0. As G-code it
      // would be "G2 X25.4 Y25.4 I0 J0", which no controller takes.
      CutOff("CutOffInsideArc", [] { return kArcCut; }, 18, {"ARC 0/0 to 25/25"}),
      // The polyline's end was last set from the second vertex.
      CutOff("CutOffInsidePolyline", [] { return kPolylineCut; }, 26, {"POLYLINE 0/0 to 25/0"}),
      Clean("MillionVerticesWithoutSeqend", [] { return PolylineWithoutSeqend(Scaled(1000000, 10000)); },
            ZigzagGcode(Scaled(1000000, 10000))),
      // Each POLYLINE met while one is open becomes its vertex: a chain of
      // polylines each owning the next, released without deep recursion.
      Clean("HundredThousandNestedPolylines",
            [] {
              return DxfText()
                  .Section("ENTITIES")
                  .Raw(Repeat(DxfText().Polyline("1").Pair(10, "0"), Scaled(100000, 2000)))
                  .EndSec()
                  .Eof();
            },
            "G21\r\n", {"1 Primary drawing objects in file.", "POLYLINE 0/0 to 0/0"}),
      Clean("HundredThousandNestedBlocks", [] { return NestedBlocks(Scaled(100000, 2000)); },
            Repeat("G21\r\n", Scaled(100000, 2000) + 1) + "G1 X25.4 Y0 F10\r\n"),
      Clean("InsertLoopOfOneBlock",
            [] {
              return DxfText()
                  .Section("BLOCKS")
                  .Block("A").Pairs({{0, "LINE"}, {8, "1"}, {11, "1"}}).Insert("A").EndBlk()
                  .EndSec()
                  .Section("ENTITIES").Insert("A").EndSec()
                  .Eof();
            },
            "G21\r\nG21\r\nG1 X25.4 Y0 F10\r\n", {"Block refers to itself: A"}),
      Clean("InsertLoopOfThreeBlocks",
            [] {
              return DxfText()
                  .Section("BLOCKS")
                  .Block("A").Insert("B").EndBlk()
                  .Block("B").Pairs({{0, "LINE"}, {8, "2"}, {11, "1"}}).Insert("C").EndBlk()
                  .Block("C").Insert("A").EndBlk()
                  .EndSec()
                  .Section("ENTITIES").Insert("A").EndSec()
                  .Eof();
            },
            "G21\r\nG21\r\nG21\r\nG1 X25.4 Y0 F15\r\nG21\r\n", {"Block refers to itself: A"}),
      // Two INSERTs of one block side by side are no loop; the second starts
      // with an entry move back to the block's first point.
      Clean("SameBlockInsertedTwiceIsNoLoop",
            [] {
              return DxfText()
                  .Section("BLOCKS")
                  .Block("B").Pairs({{0, "LINE"}, {8, "1"}, {11, "1"}}).EndBlk()
                  .Block("A").Insert("B").Insert("B").EndBlk()
                  .EndSec()
                  .Section("ENTITIES").Insert("A").EndSec()
                  .Eof();
            },
            "G21\r\nG21\r\nG21\r\nG1 X25.4 Y0 F10\r\nG21\r\nG1 X0 Y0 F10\r\nG1 X25.4 Y0 F10\r\n"),
      // A group code is a 32-bit integer, as a stream reads one: 2^40 and
      // 2^32 + 8 do not fit, so reading stops at line 11. Cut to 32 bits they
      // would read as 0 (a LINE record) and 8 (the layer).
      ReadError("GroupCode2To40", [] { return LineThen("1099511627776\nLINE\n"); }, {"11"}, {"--force"}, line1),
      ReadError("GroupCode2To32Plus8", [] { return LineThen("4294967304\n5\n"); }, {"11"}, {"--force"}, line1),
      // Millimetre value not finite.
      ReadError("Coordinate1e306Inches", [] { return LineTo("1e306"); }),
      ReadError("Coordinate1e400Inches", [] { return LineTo("1e400"); }),
      // Finite, but beyond the whole-millimetre listing.
      ReadError("Coordinate1e300Inches", [] { return LineTo("1e300"); }),
      ReadError("Coordinate1e12Inches", [] { return LineTo("1e12"); }),
      ReadError("CoordinateMinus1e12Inches", [] { return LineTo("-1e12"); }),
      ReadError("CoordinateJustOver2To31Mm", [] { return LineTo("84546601"); }),  // 2147483665.4 mm
      Clean("CoordinateJustUnder2To31Mm", [] { return LineTo("84546600"); },       // 2147483640 mm
            "G21\r\nG1 X2147483640 Y0 F10\r\n", {"LINE 0/0 to 2147483640/0"}),
      ReadError("Radius1e12Inches",
                [] { return Entities({{0, "ARC"}, {8, "1"}, {40, "1e12"}, {50, "0"}, {51, "90"}}); }),
      ReadError("Centre1e12Inches",
                [] { return Entities({{0, "ARC"}, {8, "1"}, {10, "1e12"}, {40, "1"}, {50, "0"}, {51, "90"}}); }),
      // Centre 1073741820 mm and radius 1073741845.4 mm fit; the start point
      // at 0 degrees does not, while the end point lies near the origin.
      ReadError("ArcEndpointBeyond2To31Mm",
                [] {
                  return DxfText().Section("ENTITIES").Arc("1", "42273300", "0", "42273301", "0", "180").EndSec().Eof();
                }),
  };
}

class BadInputTest : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, EndsWithItsStatusAndMessages) {
  const BadInput& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", c.input());
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--log", "log.txt", "-o", "out.txt", "in.dxf"});
  const CliRun run = RunDxfcut(args, dir.path());

  ASSERT_EQ(CrashReport(run), "") << run.err.substr(0, 4000);
  EXPECT_EQ(run.exitStatus, c.status) << run.err.substr(0, 4000);
  for (const std::string& line : c.errLines) EXPECT_TRUE(run.HasErrLine(line)) << line << "\n" << run.err.substr(0, 4000);

  if (c.readingError) {
    bool found = false;
    for (const std::string& line : run.ErrLines()) {
      if (line.rfind("**ERROR**", 0) != 0 || IsBuilderError(line)) continue;
      bool all = true;
      for (const std::string& token : c.errorTokens) all = all && HasToken(line, token);
      found = found || all;
    }
    EXPECT_TRUE(found) << "no reading error line with the tokens:\n" << run.err.substr(0, 4000);
    EXPECT_NE(ReadFileBytes(dir / "log.txt").find("**ERROR**"), std::string::npos);
  }

  if (c.gcode) {
    ASSERT_TRUE(PathExists(dir / "out.txt"));
    EXPECT_EQ(FirstDifference(*c.gcode, ReadFileBytes(dir / "out.txt")), "");
    EXPECT_TRUE(run.HasErrLine("Saved to:"));
  } else {
    EXPECT_FALSE(PathExists(dir / "out.txt")) << "a conversion with errors wrote G-code without --force";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<BadInput>& test) { return test.param.name; });

// Input that never ends: reading stops at its first line, which holds no
// group code, instead of reading on.
TEST(NeverEndingInput, StopsAtTheFirstLine) {
  const ScratchDir dir;
  const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "/dev/zero"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::string line = run.ErrLineStartingWith("**ERROR**");
  EXPECT_TRUE(HasToken(line, "1")) << run.err;
  EXPECT_FALSE(PathExists(dir / "out.txt"));
}

// Numbers that hold none by the reader's grammar read as 0: the LINE runs
// from (1, 1) to (0, 1) inches and is entered at its end. A reader that took
// them for C's infinity, NaN or hexadecimal 8 writes something else or
// reports an error.
TEST(NoNumber, InfNanAndHexFloatsReadAsZero) {
  for (const char* value : {"nan", "inf", "-inf", "infinity", "NAN", "0x1p3"}) {
    SCOPED_TRACE(value);
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf",
               DxfText().Section("ENTITIES").Line("1", "1", "1", value, "1").EndSec().Eof());
    const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.HasErrLine("LINE 0/25 to 25/25")) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "G21\r\nG0 X0 Y25.4\r\nG1 X25.4 Y25.4 F10\r\n");
  }
}

// Out-of-range lengths never reach the G-code, even when it is forced out.
TEST(OutOfRange, ForcedGcodeHoldsOnlyListableNumbers) {
  const std::vector<std::string> drawings = {
      LineTo("1e306"),
      LineTo("1e400"),
      LineTo("1e300"),
      LineTo("-1e12"),
      DxfText().Section("ENTITIES").Line("1", "1e12", "-1e300", "1", "1e306").EndSec().Eof(),
      Entities({{0, "ARC"}, {8, "1"}, {40, "1e12"}, {50, "0"}, {51, "90"}}),
      DxfText().Section("ENTITIES").Arc("1", "42273300", "0", "42273301", "0", "180").EndSec().Eof(),
      Entities({{0, "POLYLINE"}, {8, "1"}, {0, "VERTEX"}, {10, "0"}, {0, "VERTEX"}, {10, "1e306"}, {0, "VERTEX"},
                {20, "1e12"}, {0, "SEQEND"}}),
  };
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    SCOPED_TRACE("drawing " + std::to_string(i));
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", drawings[i]);
    const CliRun run = RunDxfcut({"--force", "--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(OutOfRangeWord(ReadFileBytes(dir / "out.txt")), "");
    for (const std::string& line : run.ErrLines()) {
      if (!IsListingLine(line)) continue;
      EXPECT_EQ(line.find("inf"), std::string::npos) << line;
      EXPECT_EQ(line.find("nan"), std::string::npos) << line;
      EXPECT_EQ(line.find("2147483"), std::string::npos) << line;
    }
  }
}

// A layer without a feed entry is an error naming the layer as written; the
// forced G-code cuts it as a feed move at the slowest feed.
TEST(Layer, WithoutFeedEntryIsAnErrorNamingIt) {
  for (const char* layer : {"-1", "99999999999"}) {
    SCOPED_TRACE(layer);
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", Entities({{0, "LINE"}, {8, layer}, {11, "1"}}));
    const CliRun refused = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(refused), "") << refused.err;
    EXPECT_EQ(refused.exitStatus, 1) << refused.err;
    const std::string line = refused.ErrLineStartingWith("**ERROR**");
    EXPECT_TRUE(line.find(layer) != std::string::npos && HasToken(line, layer)) << refused.err;
    EXPECT_TRUE(refused.HasErrLine(kHasErrors)) << refused.err;
    EXPECT_FALSE(PathExists(dir / "out.txt"));

    const CliRun forced = RunDxfcut({"--force", "--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(forced), "") << forced.err;
    EXPECT_EQ(forced.exitStatus, 1);
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "G21\r\nG1 X25.4 Y0 F10\r\n");
  }
}

}  // namespace
}  // namespace dxfcut::test
