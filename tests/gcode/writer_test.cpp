// SPDX-License-Identifier: MIT
#include "gcode/writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "gcode/classic.h"
#include "gcode/dialect.h"
#include "log/text_out.h"
#include "sketch.h"
#include "support/fixture.h"
#include "support/recording_ui.h"

namespace dxfcut {
namespace {

using test::Box;
using test::Sketch;
using test::Written;

// Five entities of every kind but INSERT, none reversed, closing at the origin.
void FiveEntityLine(Sketch& s) {
  // Each entity starts where the one before it ends, so no bridging moves appear. Layer 0 is a
  // rapid at feed 100, layer 1 cuts at 10 and layer 2 at 15. The arc runs counter-clockwise from
  // 180 to 0 degrees, that is from (10, 20.5) to (30, 20.5) with its centre 10 to the right of the
  // start.
  s.AddLine(0, 0, 10, 0, 0);
  s.AddLine(10, 0, 10, 20.5, 1);
  s.AddArc(20, 20.5, 10, 180, 0, 1);
  s.AddPolyline({{30, 20.5}, {40, 20.5}, {40, 0}}, 2);
  s.AddLine(40, 0, 0, 0, 2);
}

// Compared raw rather than through test::WriteSketch, whose Lf would hide the CR LF line ends of
// both outputs. The log rounds a line's target to whole millimetres (20.5 becomes 21) but leaves
// arc and vertex targets at 20.5.
TEST(WriteGCode, FiveEntityLineByteForByte) {
  Sketch s;
  FiveEntityLine(s);
  s.Chain();
  test::CapturedRunLog log;
  test::RecordingUi ui;
  TextStringOut out;
  WriteGCode(s.drawing, s.plan, out, {log.stream(), ui});
  EXPECT_EQ(out.str(),
            "G21\r\n"
            "G0 X10 Y0 F100\r\n"
            "G1 X10 Y20.5 F10\r\n"
            "G3 X30 Y20.5 I10 J0\r\n"
            "G1 X40 Y20.5 F15\r\n"
            "G1 X40 Y0 F15\r\n"
            "G1 X0 Y0\r\n");
  EXPECT_EQ(log.text(),
            "Line to 10/0\r\n"
            "Line to 10/21\r\n"
            "Arc to 30/20.5\r\n"
            "Vertex at 40/20.5\r\n"
            "Vertex at 40/0\r\n"
            "Line to 0/0\r\n");
}

TEST(WriteGCode, EmptyCuttingLineWritesOnlyTheHeader) {
  Sketch s;
  const Written w = test::WriteSketch(s);
  EXPECT_EQ(w.gcode, "G21\n");
  EXPECT_EQ(w.log, "");
}

// One row of the tables below: build draws the sketch, the other fields hold what
// test::WriteSketch must return for it. Expected texts use LF, since the line ends have been
// converted by then.
struct Case {
  const char* name;
  std::function<void(Sketch&)> build;
  const char* gcode;  // null: not compared
  const char* log;
  std::vector<Box> boxes;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Gives the tables one common test body; each row runs with a Sketch of its own, so rows cannot
// influence each other.
class WriterCase : public testing::TestWithParam<Case> {};

TEST_P(WriterCase, WritesExpectedProgram) {
  const Case& c = GetParam();
  Sketch s;
  c.build(s);
  const Written w = test::WriteSketch(s);
  if (c.gcode != nullptr) {
    EXPECT_EQ(w.gcode, c.gcode);
  }
  // Log and boxes are compared for each row, so a row that lists no box fails when one appears.
  EXPECT_EQ(w.log, c.log);
  EXPECT_EQ(w.boxes, c.boxes);
}

// Where moves end and how they are spelled. When the first entity does not start at the origin, a
// G0 without an F word leads to it, and the F is left to the entity's own first move.
const Case kGeometry[] = {
    {"RoundsHalfUpToHundredths",
     [](Sketch& s) {
       // Halves go up, not away from zero: 0.125 becomes 0.13 but -0.125 becomes -0.12, as
       // floor(-12.5 + 0.5) is -12. The log rounds the unrounded target again, to whole
       // millimetres, so 12.344/0.125 reads 12/0.
       s.AddLine(0, 0, 12.344, 0.125, 1);
       s.AddLine(12.344, 0.125, -0.125, 0.004, 1);
       s.AddLine(-0.125, 0.004, -0.006, 0, 1);
     },
     "G21\nG1 X12.34 Y0.13 F10\nG1 X-0.12 Y0\nG1 X-0.01 Y0\n",
     "Line to 12/0\nLine to 0/0\nLine to 0/0\n",
     {}},
    {"RunLogRoundsTheTargetToWholeMm",
     [](Sketch& s) { s.AddLine(0, 0, 20.5, -2.5, 1); },
     "G21\nG1 X20.5 Y-2.5 F10\n",
     "Line to 21/-2\n",
     {}},
    // Fixed-point from 10 m on too, where six significant digits would lose
    // the hundredths and exponents would be refused by controllers; the run
    // log keeps its own format.
    {"LargeCoordinatesKeepTwoDecimalsAndNoExponent",
     [](Sketch& s) {
       // 10000.123 must come out as 10000.12; with six significant digits it would shrink to
       // 10000.1, and 1234567 would turn into 1.23457e+06.
       s.AddLine(0, 0, 10000.123, 123456.78, 3);
       s.AddLine(10000.123, 123456.78, 1234567, -1000000, 3);
     },
     "G21\nG1 X10000.12 Y123456.78 F25\nG1 X1234567 Y-1000000\n",
     "Line to 10000/123457\nLine to 1234567/-1000000\n",
     {}},
    {"ReversedLineEndsAtItsStart",
     [](Sketch& s) { s.AddLine(0, 0, 5, 5, 1, true); },
     "G21\nG0 X5 Y5\nG1 X0 Y0 F10\n",
     "Line to 5/5\nLine to 0/0\n",
     {}},
    {"ArcCounterClockwise",
     [](Sketch& s) { s.AddArc(5, 5, 10, 0, 90, 1); },
     "G21\nG0 X15 Y5\nG3 X5 Y15 I-10 J0 F10\n",
     "Line to 15/5\nArc to 5/15\n",
     {}},
    {"ReversedArcIsClockwiseFromItsEnd",
     [](Sketch& s) { s.AddArc(5, 5, 10, 0, 90, 1, true); },
     "G21\nG0 X5 Y15\nG2 X15 Y5 I0 J-10 F10\n",
     "Line to 5/15\nArc to 15/5\n",
     {}},
    {"ArcCentreVectorFromUnroundedNearEnd",
     // near end 10.004 and centre 0.006: rounded separately they would give
     // I-9.99
     [](Sketch& s) { s.AddArc(0.006, 0, 9.998, 0, 90, 1); },
     "G21\nG0 X10 Y0\nG3 X0.01 Y10 I-10 J0 F10\n",
     "Line to 10/0\nArc to 0.01/10\n",
     {}},
    {"ArcOnLayerZeroStaysCircular",
     [](Sketch& s) {
       // Layer 0 turns straight moves into G0, but an arc has no rapid form and stays G3. It
       // carries F100 because the G0 leading to it sent no feed; the line after it needs none.
       s.AddArc(5, 5, 10, 0, 90, 0);
       s.AddLine(5, 15, 0, 15, 0);
     },
     "G21\nG0 X15 Y5\nG3 X5 Y15 I-10 J0 F100\nG0 X0 Y15\n",
     "Line to 15/5\nArc to 5/15\nLine to 0/15\n",
     {}},
    {"PolylineFromFirstVertex",
     [](Sketch& s) { s.AddPolyline({{0, 0}, {5, 0}, {5, 5}}, 1); },
     "G21\nG1 X5 Y0 F10\nG1 X5 Y5 F10\n",
     "Vertex at 5/0\nVertex at 5/5\n",
     {}},
    {"ReversedPolylineFromLastVertex",
     [](Sketch& s) { s.AddPolyline({{0, 0}, {5, 0}, {5, 5}}, 1, true); },
     "G21\nG0 X5 Y5\nG1 X5 Y0 F10\nG1 X0 Y0 F10\n",
     "Line to 5/5\nVertex at 5/0\nVertex at 0/0\n",
     {}},
    {"PolylineOnNewLayerCarriesFOnEveryLine",
     [](Sketch& s) {
       // The F word is decided once per entity, not per line: the first polyline changes the feed
       // from 10 to 15 and repeats F15 on both of its lines, while the second finds 15 in force
       // and writes none.
       s.AddLine(0, 0, 1, 0, 1);
       s.AddPolyline({{1, 0}, {2, 0}, {3, 0}}, 2);
       s.AddPolyline({{3, 0}, {4, 0}, {5, 0}}, 2);
     },
     "G21\nG1 X1 Y0 F10\nG1 X2 Y0 F15\nG1 X3 Y0 F15\nG1 X4 Y0\nG1 X5 Y0\n",
     "Line to 1/0\nVertex at 2/0\nVertex at 3/0\nVertex at 4/0\nVertex at 5/0\n",
     {}},
    {"RunLogSaturatesCoordinatesBeyondIntegers",
     [](Sketch& s) {
       // Whole millimetres are logged as 64-bit integers, so 1e300 and minus infinity stop at the
       // ends of that range, and so does -9.3e18, which lies just below -2^63 (about -9.22e18).
       // NaN is logged as 0. The middle "Line to 0/0" is the move back to the second line's start.
       s.AddLine(0, 0, 1e300, -std::numeric_limits<double>::infinity(), 1);
       s.AddLine(0, 0, std::numeric_limits<double>::quiet_NaN(), -9.3e18, 1);
     },
     nullptr,
     "Line to 9223372036854775807/-9223372036854775808\n"
     "Line to 0/0\n"
     "Line to 0/-9223372036854775808\n",
     {}},
};

// How layers choose G0 or G1 and the feed. As the rows show, layers 0 and 7 run at 100, layer 1 at
// 10, layer 2 at 15 and layer 3 at 25.
const Case kFeeds[] = {
    {"SameFeedOnLayersSevenAndZero",
     [](Sketch& s) {
       // Both layers run at 100, so the second move needs no F word though its layer and its G
       // word change: the feed's value counts, not the layer's number.
       s.AddLine(0, 0, 1, 0, 7);
       s.AddLine(1, 0, 2, 0, 0);
     },
     "G21\nG1 X1 Y0 F100\nG0 X2 Y0\n",
     "Line to 1/0\nLine to 2/0\n",
     {}},
    {"LayersOneAndTwoBothCarryF",
     [](Sketch& s) {
       s.AddLine(0, 0, 1, 0, 1);
       s.AddLine(1, 0, 2, 0, 2);
     },
     "G21\nG1 X1 Y0 F10\nG1 X2 Y0 F15\n",
     "Line to 1/0\nLine to 2/0\n",
     {}},
    {"LayersWithoutTableEntryAreG1AtSlowestFeed",
     [](Sketch& s) {
       // Layers 8, 0xFFFFFFFF and 1000000 fall outside the table and get G1 at feed 10. Returning
       // to layer 0 in between shows the feed switching back and forth; the polyline follows a
       // line at 10 and so carries no F.
       s.AddLine(0, 0, 1, 0, 0);
       s.AddLine(1, 0, 2, 0, 8);
       s.AddLine(2, 0, 3, 0, 0);
       s.AddLine(3, 0, 4, 0, 0xFFFFFFFFu);  // layer -1 in the file
       s.AddPolyline({{4, 0}, {5, 0}}, 1000000);
     },
     "G21\nG0 X1 Y0 F100\nG1 X2 Y0 F10\nG0 X3 Y0 F100\nG1 X4 Y0 F10\nG1 X5 Y0\n",
     "Line to 1/0\nLine to 2/0\nLine to 3/0\nLine to 4/0\nVertex at 5/0\n",
     {}},
    {"KindWithoutOutputLeavesTheFeed",
     [](Sketch& s) {
       // The record of kind 13 sits on layer 1, like the line after it. Had it counted as sending
       // feed 10, that line would lack its F10 and run at 100.
       s.AddLine(0, 0, 1, 0, 0);
       s.AddOther(13, 1, 0, 1);
       s.AddLine(1, 0, 2, 0, 1);
     },
     "G21\nG0 X1 Y0 F100\nG1 X2 Y0 F10\n",
     "Line to 1/0\nLine to 2/0\n",
     {}},
    {"PolylinesOfUnderTwoVerticesWriteNothing",
     [](Sketch& s) {
       // The empty polyline shares layer 3 with the last line, so the F25 there proves that an
       // entity without output does not mark its feed as sent.
       s.AddLine(0, 0, 1, 0, 1);
       s.AddPolyline({{1, 0}}, 2);
       s.AddPolyline({}, 3);
       s.AddLine(1, 0, 2, 0, 3);
     },
     "G21\nG1 X1 Y0 F10\nG1 X2 Y0 F25\n",
     "Line to 1/0\nLine to 2/0\n",
     {}},
};

// How an INSERT is carried out: the block is found by name, its own G21 is written, then its
// entities in drawing order. Blocks that are missing or refer to themselves are skipped and
// reported in one box at most.
const Case kBlocks[] = {
    {"InsertWritesItsBlockAfterItsOwnHeader",
     [](Sketch& s) {
       // Feeds run 15, then 15 again, 10 and 15. The block's first line repeats F15 although the
       // outer line has just sent it, and the outer line after the block needs F15 since the block
       // ended at 10.
       s.BeginBlock("A");
       s.AddLine(1, 0, 2, 0, 2);
       s.AddLine(2, 0, 3, 0, 1);
       s.EndBlock();
       s.AddLine(0, 0, 1, 0, 2);
       s.AddInsert("A", 2);
       s.AddLine(3, 0, 4, 0, 2);
     },
     // the nested call starts afresh with F; after it the feed its last
     // move left in force counts
     "G21\nG1 X1 Y0 F15\nG21\nG1 X2 Y0 F15\nG1 X3 Y0 F10\nG1 X4 Y0 F15\n",
     "Line to 1/0\nLine to 2/0\nLine to 3/0\nLine to 4/0\n",
     {}},
    {"BlockRunsFirstToLastAsDrawn",
     [](Sketch& s) {
       s.BeginBlock("A");
       s.AddLine(0, 0, 1, 0, 1, true);  // a cutting line's direction does not reach into a block
       s.AddLine(1, 0, 2, 0, 1);
       s.AddLine(2, 0, 3, 0, 1);
       s.EndBlock();
       // The INSERT's layer 0 does not reach into the block either: its lines keep layer 1 and
       // come out as G1 at feed 10, not as rapids.
       s.AddInsert("A", 0);
     },
     "G21\nG21\nG1 X1 Y0 F10\nG1 X2 Y0\nG1 X3 Y0\n",
     "Line to 1/0\nLine to 2/0\nLine to 3/0\n",
     {}},
    {"EmptyBlockWritesItsHeaderOnly",
     [](Sketch& s) {
       // One G21 belongs to the program, the other to the block, so a found but empty block can be
       // told from a missing one, which writes no header.
       s.BeginBlock("A");
       s.EndBlock();
       s.AddInsert("A", 0);
     },
     "G21\nG21\n",
     "",
     {}},
    {"NewestBlockOfEqualNameWins",
     [](Sketch& s) {
       // Names are compared exactly, case and trailing space included. Of the two blocks called
       // "A" the later one wins, hence the move to (2, 2); "a" and "A " do not match, though "A "
       // is newer still.
       s.BeginBlock("A");
       s.AddLine(0, 0, 1, 1, 1);
       s.EndBlock();
       s.BeginBlock("a");
       s.AddLine(0, 0, 3, 3, 1);
       s.EndBlock();
       s.BeginBlock("A");
       s.AddLine(0, 0, 2, 2, 1);
       s.EndBlock();
       s.BeginBlock("A ");
       s.AddLine(0, 0, 4, 4, 1);
       s.EndBlock();
       s.AddInsert("A", 1);
     },
     "G21\nG21\nG1 X2 Y2 F10\n",
     "Line to 2/2\n",
     {}},
    {"MissingBlockIsReportedOncePerName",
     [](Sketch& s) {
       // The name missed twice is listed once, and names are joined in the order they were first
       // missed. "other" fails because the block is called "Other". The tool walks on after each
       // miss without a header or an F word.
       s.BeginBlock("Other");
       s.AddLine(0, 0, 9, 9, 1);
       s.EndBlock();
       s.AddLine(0, 0, 1, 0, 1);
       s.AddInsert("Missing", 1);
       s.AddLine(1, 0, 2, 0, 1);
       s.AddInsert("Missing", 1);
       s.AddInsert("other", 1);
     },
     "G21\nG1 X1 Y0 F10\nG1 X2 Y0\n",
     "Line to 1/0\nLine to 2/0\n",
     {{"Missing, other", "Blocks not found", MB_OK}}},
    {"NamelessInsertAndNamelessBlockMatchNothing",
     [](Sketch& s) {
       // Neither INSERT finds the block without a name: the single G21 is the program's own, and
       // the line to (9, 9) is not written.
       s.BeginBlock(std::nullopt);
       s.AddLine(0, 0, 9, 9, 1);
       s.EndBlock();
       s.AddInsert(std::nullopt, 1);
       s.AddInsert("", 1);
     },
     "G21\n",
     "",
     {{"", "Block not found", MB_OK}}},
    {"EmptyNameIsStillAName",
     [](Sketch& s) {
       s.BeginBlock("");
       s.AddLine(0, 0, 9, 9, 1);
       s.EndBlock();
       s.AddInsert("", 1);
     },
     "G21\nG21\nG1 X9 Y9 F10\n",
     "Line to 9/9\n",
     {}},
    {"BlockInsertingItselfIsCutOff",
     [](Sketch& s) {
       // The inner INSERT of A is met while A is still being written. It is skipped without a
       // header, and the walk goes on with the rest of the block, so the line to (2, 0) still
       // appears.
       s.BeginBlock("A");
       s.AddLine(0, 0, 1, 0, 1);
       s.AddInsert("A", 1);
       s.AddLine(1, 0, 2, 0, 1);
       s.EndBlock();
       s.AddInsert("A", 1);
     },
     "G21\nG21\nG1 X1 Y0 F10\nG1 X2 Y0\n",
     "Line to 1/0\nLine to 2/0\n",
     {{"A", "Block refers to itself", MB_OK}}},
    {"LoopThroughThreeBlocksIsCutOffOnce",
     [](Sketch& s) {
       // The loop closes three levels down, when C asks for A again. Only that INSERT is dropped:
       // the line after it in C is written, and the four headers stand for the program, A, B and
       // C.
       s.BeginBlock("A");
       s.AddInsert("B", 1);
       s.EndBlock();
       s.BeginBlock("B");
       s.AddInsert("C", 1);
       s.EndBlock();
       s.BeginBlock("C");
       s.AddInsert("A", 1);
       s.AddLine(0, 0, 1, 0, 1);
       s.EndBlock();
       s.AddInsert("A", 1);
     },
     "G21\nG21\nG21\nG21\nG1 X1 Y0 F10\n",
     "Line to 1/0\n",
     {{"A", "Block refers to itself", MB_OK}}},
    {"SameBlockTwiceInARowIsNotALoop",
     [](Sketch& s) {
       // Only a block that is still open counts as a loop. The first copy of A has ended before
       // the second begins, so both are written in full.
       s.BeginBlock("A");
       s.AddLine(0, 0, 1, 0, 1);
       s.EndBlock();
       s.BeginBlock("B");
       s.AddInsert("A", 1);
       s.AddInsert("A", 1);
       s.EndBlock();
       s.AddInsert("B", 1);
     },
     // the second copy starts where the first began: back there first
     "G21\nG21\nG21\nG1 X1 Y0 F10\nG21\nG1 X0 Y0 F10\nG1 X1 Y0 F10\n",
     "Line to 1/0\nLine to 0/0\nLine to 1/0\n",
     {}},
};

// The F word follows the feed last sent to the machine.
const Case kModalFeed[] = {
    {"NothingWrittenYetMeansNoFeedSent",
     [](Sketch& s) {
       // The missing block's INSERT is on layer 1, the arc's own layer. If it counted as having
       // sent feed 10, the arc would be written without an F word and the machine would have no
       // feed at all.
       s.AddInsert("Missing", 1);
       s.AddArc(0, 0, 5, 0, 90, 1);
     },
     "G21\nG0 X5 Y0\nG3 X0 Y5 I-5 J0 F10\n",
     "Line to 5/0\nArc to 0/5\n",
     {{"Missing", "Block not found", MB_OK}}},
    {"FeedOfTheBlocksLastMoveStaysInForce",
     [](Sketch& s) {
       // The block ends at feed 10 while its INSERT is on layer 2, feed 15. The next line, at 10,
       // goes without F and the one after it needs F15; counting the INSERT's own feed as sent
       // would swap the two.
       s.BeginBlock("A");
       s.AddLine(1, 0, 2, 0, 1);
       s.EndBlock();
       s.AddLine(0, 0, 1, 0, 2);
       s.AddInsert("A", 2);
       s.AddLine(2, 0, 3, 0, 1);
       s.AddLine(3, 0, 4, 0, 2);
     },
     "G21\nG1 X1 Y0 F15\nG21\nG1 X2 Y0 F10\nG1 X3 Y0\nG1 X4 Y0 F15\n",
     "Line to 1/0\nLine to 2/0\nLine to 3/0\nLine to 4/0\n",
     {}},
    {"FeedComesBackThroughEveryLevel",
     [](Sketch& s) {
       // Feed 25 is set two levels down, in B, and must survive the end of both B and A: the last
       // outer line is on layer 3 too and therefore carries no F.
       s.BeginBlock("B");
       s.AddLine(1, 0, 2, 0, 3);
       s.EndBlock();
       s.BeginBlock("A");
       s.AddInsert("B", 1);
       s.EndBlock();
       s.AddLine(0, 0, 1, 0, 1);
       s.AddInsert("A", 1);
       s.AddLine(2, 0, 3, 0, 3);
     },
     "G21\nG1 X1 Y0 F10\nG21\nG21\nG1 X2 Y0 F25\nG1 X3 Y0\n",
     "Line to 1/0\nLine to 2/0\nLine to 3/0\n",
     {}},
    {"BlockWritingNoMoveLeavesTheFeed",
     [](Sketch& s) {
       // Block A is found, so its header appears, but it moves nothing. Neither its INSERT on
       // layer 2 nor the missing one on layer 3 may disturb feed 10, which still holds for the
       // last line.
       s.BeginBlock("A");
       s.AddInsert("Missing", 3);
       s.EndBlock();
       s.AddLine(0, 0, 1, 0, 1);
       s.AddInsert("A", 2);
       s.AddLine(1, 0, 2, 0, 1);
     },
     "G21\nG1 X1 Y0 F10\nG21\nG1 X2 Y0\n",
     "Line to 1/0\nLine to 2/0\n",
     {{"Missing", "Block not found", MB_OK}}},
};

// Gaps between entities are bridged by a straight move of the entity's layer.
const Case kEntryMoves[] = {
    {"GapBeforeArcIsBridged",
     [](Sketch& s) {
       s.AddLine(0, 0, 10, 0, 0);
       s.AddArc(20.05, 0, 10, 180, 0, 0);
     },
     "G21\nG0 X10 Y0 F100\nG0 X10.05 Y0\nG3 X30.05 Y0 I10 J0\n",
     "Line to 10/0\nLine to 10/0\nArc to 30.05/0\n",
     {}},
    {"EntryMoveCarriesTheNewFeedAsEveryLineDoes",
     [](Sketch& s) {
       // The bridging move to 1.1 belongs to the second line and uses its layer, so F15 stands on
       // both of that entity's moves, just as on the lines of a polyline.
       s.AddLine(0, 0, 1, 0, 1);
       s.AddLine(1.1, 0, 2, 0, 2);
     },
     "G21\nG1 X1 Y0 F10\nG1 X1.1 Y0 F15\nG1 X2 Y0 F15\n",
     "Line to 1/0\nLine to 1/0\nLine to 2/0\n",
     {}},
    {"GapUnderTheGridNeedsNoMove",
     [](Sketch& s) {
       // The tool's place is compared after rounding: (10.004, -0.003) falls on (10, 0), where the
       // tool already is, so a bridging move would go nowhere.
       s.AddLine(0, 0, 10, 0, 1);
       s.AddLine(10.004, -0.003, 11, 0, 1);
     },
     "G21\nG1 X10 Y0 F10\nG1 X11 Y0\n",
     "Line to 10/0\nLine to 11/0\n",
     {}},
    {"ReversedEntityIsEnteredAtItsEnd",
     [](Sketch& s) {
       // Run from its end, the second line is entered at (5, 0.5) and finishes at (5, 5). The log
       // rounds 0.5 up to 1.
       s.AddLine(0, 0, 5, 0, 0);
       s.AddLine(5, 5, 5, 0.5, 0, true);
     },
     "G21\nG0 X5 Y0 F100\nG0 X5 Y0.5\nG0 X5 Y5\n",
     "Line to 5/0\nLine to 5/1\nLine to 5/5\n",
     {}},
    {"ReversedPolylineIsEnteredAtItsLastVertex",
     [](Sketch& s) {
       // The vertices are visited as (1, 0.1), (3, 3), (5, 5). The first is reached by the
       // bridging move, which the log calls a line, and only the others are logged as vertices.
       s.AddLine(0, 0, 1, 0, 1);
       s.AddPolyline({{5, 5}, {3, 3}, {1, 0.1}}, 2, true);
     },
     "G21\nG1 X1 Y0 F10\nG1 X1 Y0.1 F15\nG1 X3 Y3 F15\nG1 X5 Y5 F15\n",
     "Line to 1/0\nLine to 1/0\nVertex at 3/3\nVertex at 5/5\n",
     {}},
    {"FirstMoveInsideABlockIsARapidFromTheOrigin",
     [](Sketch& s) {
       // The missing INSERT moves nothing, so the block's first line is the first of the whole
       // program and is reached by G0 without F, even one level down. Later gaps use the G word of
       // the entity's layer.
       s.BeginBlock("A");
       s.AddLine(3, 3, 4, 3, 1);
       s.EndBlock();
       s.AddInsert("Missing", 1);
       s.AddInsert("A", 1);
       s.AddLine(4, 3, 5, 3, 1);
     },
     "G21\nG21\nG0 X3 Y3\nG1 X4 Y3 F10\nG1 X5 Y3\n",
     "Line to 3/3\nLine to 4/3\nLine to 5/3\n",
     {{"Missing", "Block not found", MB_OK}}},
    {"BlockEntitiesMakeTheirOwnEntryMoves",
     [](Sketch& s) {
       s.BeginBlock("A");
       s.AddLine(2, 0, 3, 0, 1);
       s.EndBlock();
       s.AddLine(0, 0, 1, 0, 1);
       const EntityId insert = s.AddInsert("A", 1);
       // The INSERT's own point is moved far away to show that the tool never goes there: the gap
       // from 1 to 2 is bridged by the block's first line alone, and the outer line goes on from
       // where the block stopped, at (3, 0).
       s[insert].x0 = s[insert].x1 = 50;
       s.AddLine(3, 0, 4, 0, 1);
     },
     "G21\nG1 X1 Y0 F10\nG21\nG1 X2 Y0 F10\nG1 X3 Y0 F10\nG1 X4 Y0\n",
     "Line to 1/0\nLine to 2/0\nLine to 3/0\nLine to 4/0\n",
     {}},
    {"EntityWritingNoMoveLeavesTheTool",
     [](Sketch& s) {
       // The record of kind 13 and the lone vertex lie far off at (50, 50) and (60, 60). If either
       // counted as the tool's place, the last line would begin with a move back to (1, 0).
       s.AddLine(0, 0, 1, 0, 1);
       s.AddOther(13, 50, 50, 1);
       s.AddPolyline({{60, 60}}, 1);
       s.AddInsert("Missing", 1);
       s.AddLine(1, 0, 2, 0, 1);
     },
     "G21\nG1 X1 Y0 F10\nG1 X2 Y0\n",
     "Line to 1/0\nLine to 2/0\n",
     {{"Missing", "Block not found", MB_OK}}},
};

// Arcs whose ends meet on the grid: a full circle on the machine.
const Case kDegenerateArcs[] = {
    {"SliverAcrossZeroDegreesIsAStraightMove",
     [](Sketch& s) {
       // The arc spans 0.1 degree, with ends at Y -0.0017 and 0.0017, which both round to (2, 0).
       // A G3 that ends where it starts means a whole circle, so G1 is written instead, with the
       // arc's own feed.
       s.AddLine(0, 0, 2, 0, 1);
       s.AddArc(0, 0, 2, 359.95, 0.05, 2);
     },
     "G21\nG1 X2 Y0 F10\nG1 X2 Y0 F15\n",
     "Line to 2/0\nLine to 2/0\n",
     {}},
    {"SliverWithDistinctEndsStaysAnArc",
     [](Sketch& s) { s.AddArc(0, 0, 10, 0, 0.1, 1); },
     "G21\nG0 X10 Y0\nG3 X10 Y0.02 I-10 J0 F10\n",
     "Line to 10/0\nArc to 10/0.02\n",
     {}},
    {"SliverAfterAGapGetsItsEntryMoveToo",
     [](Sketch& s) {
       // At radius 2 the end's Y is 0.0035 and rounds to 0, so start and end coincide. Closing the
       // gap and replacing the arc are separate steps, which is why X2 Y0 appears twice.
       s.AddLine(0, 0, 1.9, 0, 1);
       s.AddArc(0, 0, 2, 0, 0.1, 1);
     },
     "G21\nG1 X1.9 Y0 F10\nG1 X2 Y0\nG1 X2 Y0\n",
     "Line to 2/0\nLine to 2/0\nLine to 2/0\n",
     {}},
    {"ZeroRadiusArcIsAStraightMoveOfItsLayer",
     [](Sketch& s) {
       // With radius 0 both ends are the centre, whatever the angles say. The move takes the G
       // word of layer 0 and sends its F100, so the entity still counts for the feed.
       s.AddLine(0, 0, 3, 4, 1);
       s.AddArc(3, 4, 0, 0, 270, 0, true);
     },
     "G21\nG1 X3 Y4 F10\nG0 X3 Y4 F100\n",
     "Line to 3/4\nLine to 3/4\n",
     {}},
    {"FullCircleStaysAnArc",
     [](Sketch& s) {
       // Ends that meet are not enough to make a straight move: angles 0 to 360 and 0 to 0 both
       // mean a whole turn and stay arcs. The second is reversed, hence G2, and finds feed 10
       // already in force.
       s.AddArc(0, 0, 2, 0, 360, 1);
       s.AddArc(0, 0, 2, 0, 0, 1, true);
     },
     "G21\nG0 X2 Y0\nG3 X2 Y0 I-2 J0 F10\nG2 X2 Y0 I-2 J0\n",
     "Line to 2/0\nArc to 2/0\nArc to 2/0\n",
     {}},
    {"AlmostFullCircleStaysAnArc",
     [](Sketch& s) { s.AddArc(0, 0, 2, 0.05, 359.95, 1); },
     "G21\nG0 X2 Y0\nG3 X2 Y0 I-2 J0 F10\n",
     "Line to 2/0\nArc to 2/0\n",
     {}},
};

// Names each test after its row, so a name must be unique within its table and made of letters and
// digits, as GoogleTest requires.
std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }

// A table runs only if it is listed here. The first argument begins the test's name, as in
// Geometry/WriterCase.WritesExpectedProgram/ArcCounterClockwise, which allows filtering by table.
INSTANTIATE_TEST_SUITE_P(Geometry, WriterCase, testing::ValuesIn(kGeometry), CaseName);
INSTANTIATE_TEST_SUITE_P(Feeds, WriterCase, testing::ValuesIn(kFeeds), CaseName);
INSTANTIATE_TEST_SUITE_P(Blocks, WriterCase, testing::ValuesIn(kBlocks), CaseName);
INSTANTIATE_TEST_SUITE_P(ModalFeed, WriterCase, testing::ValuesIn(kModalFeed), CaseName);
INSTANTIATE_TEST_SUITE_P(EntryMoves, WriterCase, testing::ValuesIn(kEntryMoves), CaseName);
INSTANTIATE_TEST_SUITE_P(DegenerateArcs, WriterCase, testing::ValuesIn(kDegenerateArcs), CaseName);

// Accepts `room` bytes, then refuses every byte; remembers where it was
// flushed.
class LimitedBuf : public std::streambuf {
 public:
  // No put area is set, so the base class passes each character through overflow and the limit
  // holds to the byte.
  explicit LimitedBuf(std::size_t room) : room_(room) {}
  std::string text;
  std::vector<std::size_t> flushedAt;

 protected:
  int_type overflow(int_type ch) override {
    // An eof argument means there is no character to store; not_eof turns it into a value that
    // signals success.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    // Returning eof makes the ostream set badbit, which is how the writer gets to see the failure.
    if (text.size() >= room_) return traits_type::eof();
    text += traits_type::to_char_type(ch);
    return ch;
  }
  int sync() override {
    // Records how much had arrived at each flush, so a failing test shows after which line it
    // happened.
    flushedAt.push_back(text.size());
    return 0;
  }

 private:
  std::size_t room_;
};

// The G-code goes to a temporary file renamed only when complete: a flush
// per line protected nothing and cost one write() each.
TEST(WriteGCode, LeavesFlushingToTheOwnerOfTheFile) {
  // The block is there so that a flush at the end of a nested walk would be noticed as well as one
  // at the end of the program.
  Sketch s;
  s.BeginBlock("A");
  s.AddLine(1, 0, 2, 0, 1);
  s.EndBlock();
  s.AddLine(0, 0, 1, 0, 0);
  s.AddInsert("A", 0);
  s.Chain();
  LimitedBuf sink(1000);
  std::ostream out(&sink);
  test::RecordedReports sinks;
  WriteGCode(s.drawing, s.plan, out, sinks.reports());
  EXPECT_EQ(sink.text, "G21\nG0 X1 Y0 F100\nG21\nG1 X2 Y0 F10\n");
  EXPECT_EQ(sink.flushedAt, std::vector<std::size_t>());
}

TEST(WriteGCode, FailedStreamEndsTheWalkBeforeTheNextEntity) {
  Sketch s;
  s.AddLine(0, 0, 10, 0, 0);
  s.AddPolyline({{10, 0}, {10, 5}, {10, 10}}, 1);
  s.AddLine(10, 10, 0, 0, 1);
  s.Chain();
  test::CapturedRunLog log;
  test::RecordingUi ui;
  // Room for exactly the header and the first line: the first byte of the polyline is refused.
  LimitedBuf sink(std::string("G21\nG0 X10 Y0 F100\n").size());
  std::ostream out(&sink);
  WriteGCode(s.drawing, s.plan, out, {log.stream(), ui});
  EXPECT_EQ(sink.text, "G21\nG0 X10 Y0 F100\n");
  EXPECT_TRUE(out.bad());
  // the polyline was under way when the stream failed: it is not tested
  // between vertices
  EXPECT_EQ(test::Lf(log.text()), "Line to 10/0\nVertex at 10/5\nVertex at 10/10\n");
}

TEST(WriteGCode, FailureInsideABlockEndsTheOuterWalkToo) {
  Sketch s;
  s.BeginBlock("A");
  s.AddLine(0, 0, 1, 0, 1);
  s.AddLine(1, 0, 2, 0, 1);
  s.AddLine(2, 0, 3, 0, 1);
  s.EndBlock();
  s.AddInsert("A", 1);
  s.AddLine(3, 0, 4, 0, 1);
  s.Chain();
  test::CapturedRunLog log;
  test::RecordingUi ui;
  // Room up to the block's first line. The second line is logged although its text is refused; the
  // third, and the outer line after the INSERT, must not be reached.
  LimitedBuf sink(std::string("G21\nG21\nG1 X1 Y0 F10\n").size());
  std::ostream out(&sink);
  WriteGCode(s.drawing, s.plan, out, {log.stream(), ui});
  EXPECT_EQ(test::Lf(log.text()), "Line to 1/0\nLine to 2/0\n");
}

TEST(WriteGCode, StreamFailedBeforehandGetsNoEntity) {
  Sketch s;
  s.AddLine(0, 0, 10, 0, 0);
  s.Chain();
  test::CapturedRunLog log;
  test::RecordingUi ui;
  std::ostringstream out;
  // Failbit alone is enough to stop the walk; the stream need not be bad. The empty log shows that
  // no entity was visited.
  out.setstate(std::ios::failbit);
  WriteGCode(s.drawing, s.plan, out, {log.stream(), ui});
  EXPECT_EQ(log.text(), "");
}

// Number formatting that would ruin G-code: groups of three split by points and a comma before the
// decimals, so 12345.67 would read 12.345,67.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
  char do_thousands_sep() const override { return '.'; }
};

TEST(WriteGCode, IgnoresAndKeepsTheCallersStreamFormatting) {
  Sketch s;
  s.AddLine(0, 0, 12345.67, -2.5, 1);
  s.Chain();
  std::ostringstream out;
  // The locale takes over the new facet and deletes it with its last copy.
  const std::locale commas(std::locale::classic(), new CommaDecimals);
  out.imbue(commas);
  // With these settings a plain << would also add plus signs and keep one decimal only. The writer
  // must neither use them nor leave them changed.
  out << std::fixed << std::setprecision(1) << std::showpos;
  const auto flags = out.flags();
  test::RecordedReports sinks;
  WriteGCode(s.drawing, s.plan, out, sinks.reports());
  EXPECT_EQ(out.str(), "G21\nG1 X12345.67 Y-2.5 F10\n");
  EXPECT_EQ(out.flags(), flags);
  EXPECT_EQ(out.precision(), 1);
  EXPECT_TRUE(out.getloc() == commas);
}

// The largest double, 309 digits, in every word of one line: each move's
// line is built in a block of its own, which must hold them all whole.
TEST(WriteGCode, LargestNumbersInEveryWordOfALine) {
  const std::string largest =
      "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
  const double max = std::numeric_limits<double>::max();
  Move move;
  move.kind = MoveKind::ClockwiseArc;
  move.to = {max, -max};
  move.centreOffset = {max, -max};
  move.feed = max;
  move.feedWritten = true;
  move.power = max;
  {
    SCOPED_TRACE("a profile's dialect");
    test::RecordedReports sinks;
    std::ostringstream out;
    DialectOptions options;
    // Four decimals are allowed, yet the expected words have none, because trailing zeros and the
    // point are dropped from whole numbers.
    options.decimals = 4;
    const Reports reports = sinks.reports();  // the dialect keeps a reference
    ProfileGCode dialect(out, reports, options);
    dialect.Moved(move);
    EXPECT_EQ(out.str(), "G2 X" + largest + " Y-" + largest + " I" + largest + " J-" + largest + " F" + largest +
                             " S" + largest + "\n");
    // The log writes arc targets with six significant digits, so it stays short where the G-code
    // spells out all 309.
    EXPECT_EQ(sinks.log.text(), "Arc to 1.79769e+308/-1.79769e+308\r\n");
  }
  {
    SCOPED_TRACE("the classic dialect");
    test::RecordedReports sinks;
    std::ostringstream out;
    const Reports reports = sinks.reports();
    ClassicGCode dialect(out, reports);
    // The same move without its F word: the expected line ends after J, with no S word either,
    // though power is still set.
    move.feedWritten = false;
    dialect.Moved(move);
    EXPECT_EQ(out.str(), "G2 X" + largest + " Y-" + largest + " I" + largest + " J-" + largest + "\n");
    EXPECT_EQ(sinks.log.text(), "Arc to 1.79769e+308/-1.79769e+308\r\n");
  }
}

TEST(WriteGCode, DeepBlockNestingNeedsNoDeepStack) {
  // A walk that called itself for each block would need 100000 nested calls here, enough to
  // threaten the stack.
  constexpr int kDepth = 100000;
  // Appended rather than "B" + ...: g++ 12 at -O2 warns wrongly (-Wrestrict) on that.
  const auto name = [](int n) {
    std::string text = "B";
    text += std::to_string(n);
    return text;
  };
  Sketch s;
  // Built from the innermost block outwards: B99999 holds the only line, and each other block
  // holds just the INSERT of the next.
  for (int i = kDepth - 1; i >= 0; --i) {
    s.BeginBlock(name(i));
    if (i + 1 < kDepth) {
      s.AddInsert(name(i + 1), 1);
    } else {
      s.AddLine(0, 0, 1, 0, 1);
    }
    s.EndBlock();
  }
  s.AddInsert("B0", 1);
  s.Chain();
  TextStringOut out;
  test::RecordedReports sinks;
  WriteGCode(s.drawing, s.plan, out, sinks.reports());
  std::string expected;
  // Runs to kDepth inclusive: one header for the program and one for each of the 100000 blocks.
  for (int i = 0; i <= kDepth; ++i) expected += "G21\r\n";
  expected += "G1 X1 Y0 F10\r\n";
  EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace dxfcut
