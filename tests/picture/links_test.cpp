// Which path lies at a place, and how screen tags match problems to their
// lines, on small hand-made cases.
#include "picture/links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/recording_ui.h"

namespace dxfcut {
namespace {

PicturePath Straight(PathPoint from, PathPoint to, bool cut = true) {
  PicturePath path;
  path.from = from;
  path.to = to;
  path.cut = cut;
  return path;
}

PicturePath Arc(PathPoint from, PathPoint to, PathPoint centre, bool ccw) {
  PicturePath path = Straight(from, to);
  path.arc = true;
  path.ccw = ccw;
  path.centre = centre;
  path.fullCircle = from.x == to.x && from.y == to.y;
  return path;
}

TEST(PicturePlaces, DistanceToStraightsAndTrueArcs) {
  // The upper half of the unit circle, counter-clockwise from (1,0) to (-1,0),
  // and the same ends clockwise: the lower half.
  const PicturePath upper = Arc({1, 0}, {-1, 0}, {0, 0}, true);
  const PicturePath lower = Arc({1, 0}, {-1, 0}, {0, 0}, false);
  const PicturePath circle = Arc({1, 0}, {1, 0}, {0, 0}, true);
  const PicturePath line = Straight({0, 0}, {10, 0});
  struct Case {
    const char* name;
    const PicturePath& path;
    PathPoint at;
    double distance;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {"beside a straight", line, {4, 3}, 3.0},
      {"beyond its end", line, {13, 4}, 5.0},
      {"before its start", line, {-3, -4}, 5.0},
      {"outside the upper half", upper, {0, 2}, 1.0},
      {"inside the upper half", upper, {0, 0.25}, 0.75},
      {"under the upper half: nearest an end", upper, {0, -1}, std::sqrt(2.0)},
      {"under the lower half", lower, {0, -1.5}, 0.5},
      {"above the lower half: nearest an end", lower, {0, 1}, std::sqrt(2.0)},
      {"a whole circle anywhere round", circle, {-2 * s, -2 * s}, 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(DistanceToPath(c.path, c.at), c.distance, 1e-12) << c.name;
}

TEST(PicturePlaces, NearestPathWithinReachPrefersCuts) {
  Picture picture;
  picture.paths = {Straight({0, 0}, {10, 0}, false), Straight({0, 0}, {10, 0}), Straight({0, 2}, {10, 2}),
                   Arc({20, 0}, {20, 0}, {25, 0}, true)};
  EXPECT_EQ(NearestPath(picture, {5, 0.2}, 0.5), 1);   // the cut over the travel on it
  EXPECT_EQ(NearestPath(picture, {5, 1.2}, 0.5), -1);  // between, out of reach of both
  EXPECT_EQ(NearestPath(picture, {5, 1.2}, 1.0), 2);
  EXPECT_EQ(NearestPath(picture, {25, 4.9}, 0.5), 3);  // the circle's top
  EXPECT_EQ(NearestPath(picture, {25, 0}, 0.5), -1);   // its centre is no move
  EXPECT_EQ(NearestPath(Picture{}, {0, 0}, 100), -1);
}

TEST(ScreenTags, ProblemsFindTheLineShowingThemBeforeOrJustAfter) {
  test::RecordingUi shown;
  ScreenTags tags(shown);
  tags.AddLogLine("before recording");
  tags.Start();
  tags.AddLogLine("**ERROR** gap");    // 0
  tags.AddLogLine("LINE 1/1 to 2/2");  // 1: the gap's line is two back
  tags.NoteProblem(0, "**ERROR** gap");
  tags.NoteProblem(1, "**ERROR** later");  // shown next
  tags.AddLogLine("**ERROR** later");      // 2
  tags.NoteProblem(2, "never shown");
  tags.AddLogLine("something else");  // 3
  tags.AddLogLine("never shown");     // 4: too late for problem 2
  tags.AddLogLine("old");             // 5
  tags.AddLogLine("x");               // 6
  tags.AddLogLine("y");               // 7
  tags.NoteProblem(3, "old");         // three back: not matched
  EXPECT_EQ(tags.problemLines(), (std::vector<long>{0, 2, -1, -1}));
  EXPECT_EQ(tags.lines().size(), 8u);
  EXPECT_EQ(shown.lines.size(), 9u);  // everything passes on, recorded or not
  EXPECT_EQ(shown.lines.front(), "before recording");

  tags.TagLast(7, true);
  EXPECT_EQ(tags.lines().back().entity, 7u);
  EXPECT_TRUE(tags.lines().back().contour);
  EXPECT_EQ(tags.lines()[6].entity, kUntagged);

  tags.Stop();
  tags.AddLogLine("after");
  tags.NoteProblem(4, "after");
  EXPECT_EQ(tags.lines().size(), 8u);
  EXPECT_EQ(tags.problemLines().size(), 4u);
  tags.Start();
  EXPECT_TRUE(tags.lines().empty());
  EXPECT_TRUE(tags.problemLines().empty());
}

}  // namespace
}  // namespace dxfcut
