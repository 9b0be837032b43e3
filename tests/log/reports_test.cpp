// SPDX-License-Identifier: MIT
// One call per problem: its screen line, its run-log line and the problem
// with its place, joined by index rather than by the text they share.
#include "log/reports.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_ui.h"

namespace dxfcut {
namespace {


// Runs a table of report calls against a recorded screen, an in-memory log and a problem list, and
// compares all three with expected text. Each row holds a function that receives a Reports wired
// to these outputs, so one test body serves the whole table. Screen lines pass through ScreenTags
// to the recorder, and the tags afterwards tell at which line each shown problem stands. Problems
// are flattened to strings, so that kind, severity and place are compared together and a mismatch
// is readable. A last test drops the problem list and the tags, then the tags alone.
std::string Describe(const Problem& p) {
  std::ostringstream text;
  text << static_cast<int>(p.kind) << ' ' << p.message << (p.error ? " error" : " note");
  // A problem with no place prints none, one made by At prints a single point, and one made by
  // Between prints two, as in "at 0/0 and 0.3/0".
  if (p.placed) text << " at " << p.x << '/' << p.y;
  if (p.placedTwice) text << " and " << p.x2 << '/' << p.y2;
  return text.str();
}

struct ReportCase {
  const char* name;
  std::function<Findings(const Reports&)> calls;
  std::vector<std::string> screen;
  std::string log;
  std::vector<std::string> problems;
  // Screen line numbers, counted from 0, of the problems that were shown. In SameTextTwice the
  // LINE text between the two errors takes number 1, so the links are 0 and 2; a note adds no
  // entry.
  std::vector<long> links;
  bool errors;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ReportCalls : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportCalls, WriteEachOutputOnceAndJoinByIndex) {
  const ReportCase& c = GetParam();
  test::RecordingUi screen;
  ScreenTags tags(screen);
  std::ostringstream log;
  std::vector<Problem> problems;
  tags.Start();
  // The tags go in twice: as the screen that lines are written to, and as the object that links
  // problems to those lines.
  const Reports reports{log, tags, &problems, &tags};
  const Findings found = c.calls(reports);
  std::vector<std::string> described;
  for (const Problem& p : problems) described.push_back(Describe(p));
  EXPECT_EQ(screen.lines, c.screen);
  EXPECT_EQ(log.str(), c.log);
  EXPECT_EQ(described, c.problems);
  EXPECT_EQ(tags.problemLines(), c.links);
  EXPECT_EQ(HasErrors(found), c.errors);
}

// Describe prints a kind as its number, so the expected texts take the number from the enum and
// stay right if its order changes.
constexpr int kGap = static_cast<int>(ProblemKind::Discontinuity);
constexpr int kBlock = static_cast<int>(ProblemKind::BlockNotFound);
constexpr int kJunction = static_cast<int>(ProblemKind::Junction);
constexpr int kLayer = static_cast<int>(ProblemKind::LayerWithoutFeed);

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCalls,
    testing::Values(
        ReportCase{"ErrorOnAllThree",
                   [](const Reports& r) {
                     return r.Error(ProblemKind::BlockNotFound, ProblemPlace::At(1.5, 2), "**ERROR** Block not found: B");
                   },
                   {"**ERROR** Block not found: B"},
                   "**ERROR** Block not found: B\n",
                   {std::to_string(kBlock) + " **ERROR** Block not found: B error at 1.5/2"},
                   {0},
                   true},
        // The run log words the gap with a leading space; the listing line follows on both.
        ReportCase{"ErrorWithItsOwnLogText",
                   [](const Reports& r) {
                     r.ScreenLine("Sorted cutting line follows:");
                     const Findings found = r.Error(ProblemKind::Discontinuity, ProblemPlace::Between(0, 0, 0.3, 0),
                                                    "**ERROR** Discontinuity 0.3mm", " **ERROR** Discontinuity 0.3mm");
                     r.Log("LINE 0/0 to 1/0");
                     r.ScreenLine("LINE 0/0 to 1/0");
                     // Log leaves its line open, so this call supplies the newline that ends the
                     // LINE text in the expected log.
                     r.LogLine();
                     return found;
                   },
                   {"Sorted cutting line follows:", "**ERROR** Discontinuity 0.3mm", "LINE 0/0 to 1/0"},
                   " **ERROR** Discontinuity 0.3mm\nLINE 0/0 to 1/0\n",
                   {std::to_string(kGap) + " **ERROR** Discontinuity 0.3mm error at 0/0 and 0.3/0"},
                   {1},
                   true},
        // Two problems of one text: each joins its own line.
        ReportCase{"SameTextTwice",
                   [](const Reports& r) {
                     Findings found = r.Error(ProblemKind::Discontinuity, {}, "**ERROR** Discontinuity 0.3mm");
                     r.Line("LINE 1/0 to 2/0");
                     // The findings of both calls are merged, so the result covers the whole
                     // sequence and not just its last call.
                     found |= r.Error(ProblemKind::Discontinuity, {}, "**ERROR** Discontinuity 0.3mm");
                     return found;
                   },
                   {"**ERROR** Discontinuity 0.3mm", "LINE 1/0 to 2/0", "**ERROR** Discontinuity 0.3mm"},
                   "**ERROR** Discontinuity 0.3mm\nLINE 1/0 to 2/0\n**ERROR** Discontinuity 0.3mm\n",
                   {std::to_string(kGap) + " **ERROR** Discontinuity 0.3mm error",
                    std::to_string(kGap) + " **ERROR** Discontinuity 0.3mm error"},
                   {0, 2},
                   true},
        // A note has no screen line: a later line of its very text is not its.
        ReportCase{"NoteJoinsNoLine",
                   [](const Reports& r) {
                     const Findings found = r.Note(ProblemKind::Junction, ProblemPlace::At(1, 1),
                                                   "3 ends meet at 1.0/1.0", "Note: 3 ends meet at 1.0/1.0");
                     r.ScreenLine("3 ends meet at 1.0/1.0");
                     return found;
                   },
                   {"3 ends meet at 1.0/1.0"},
                   "Note: 3 ends meet at 1.0/1.0\n",
                   {std::to_string(kJunction) + " 3 ends meet at 1.0/1.0 note at 1/1"},
                   {},
                   false},
        ReportCase{"WarningIsShownButClean",
                   [](const Reports& r) {
                     // A warning gets a screen line and a link as an error does, but its problem
                     // has the error flag unset: Describe ends it with "note" and HasErrors stays
                     // false.
                     return r.Warning(ProblemKind::LayerWithoutFeed, {}, "**WARNING** Layer \"A\" is not a number");
                   },
                   {"**WARNING** Layer \"A\" is not a number"},
                   "**WARNING** Layer \"A\" is not a number\n",
                   {std::to_string(kLayer) + " **WARNING** Layer \"A\" is not a number note"},
                   {0},
                   false},
        ReportCase{"LinesAreNoProblems",
                   [](const Reports& r) {
                     r.Line("Units: mm");
                     // Log puts its arguments side by side with nothing between them, which is why
                     // the strings carry their own leading spaces.
                     r.Log("Line:", " X0=", 25.4, " Layer=", 1);
                     r.LogLine();
                     return Findings::Clean;
                   },
                   {"Units: mm"},
                   "Units: mm\nLine: X0=25.4 Layer=1\n",
                   {},
                   {},
                   false}),
    [](const testing::TestParamInfo<ReportCase>& test_info) { return std::string(test_info.param.name); });

// Without a problem list or tags the lines are the same and nothing is joined.
TEST(ReportCalls, WithoutProblemListOrTagsTheLinesStay) {
  test::RecordingUi screen;
  std::ostringstream log;
  const Reports reports{log, screen};
  EXPECT_TRUE(HasErrors(reports.Error(ProblemKind::NotCut, {}, "**ERROR** x", "x in the log")));
  EXPECT_EQ(screen.lines, std::vector<std::string>{"**ERROR** x"});
  EXPECT_EQ(log.str(), "x in the log\n");

  std::vector<Problem> problems;
  NullLog noLog;
  // With a list but no tags the problem is still recorded and shown; only its link to a screen
  // line is absent.
  const Reports untagged{noLog, screen, &problems};
  EXPECT_TRUE(HasErrors(untagged.Error(ProblemKind::NotCut, {}, "**ERROR** y")));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].message, "**ERROR** y");
  EXPECT_EQ(screen.lines.back(), "**ERROR** y");
}

}  // namespace
}  // namespace dxfcut
