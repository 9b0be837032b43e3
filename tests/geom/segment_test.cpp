// SPDX-License-Identifier: MIT
#include "geom/segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "deviation.h"
#include "reference.h"

namespace dxfcut::geom {
namespace {

// Checks how arcs are built from bulges and circles, and how sweep, length, points and distances
// are measured on segments. The expected values come from tables worked out by hand, from the
// ezdxf reference and from the plain functions in the test namespace, which reach the same result
// another way. Sweeps carry a sign, positive for counter-clockwise, while lengths do not.
constexpr double kPi = std::numbers::pi;

// The slack is absolute and applies to each coordinate by itself. The default suits small numbers
// worked out by hand; the comparison with ezdxf's values passes a wider one.
void ExpectNear(Vec actual, Vec expected, double slack = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, slack);
  EXPECT_NEAR(actual.y, expected.y, slack);
}

// Positive bulges turn counter-clockwise; from (0,0) to (2,0) the arc then
// dips below the chord. The point halfway along is worked out by hand.
TEST(Bulge, SignAndSizeGiveTheArc) {
  // A bulge is the tangent of a quarter of the turn. A quarter circle turns by pi / 2, so its
  // bulge is tan(pi / 8), about 0.414; three quarters give about 2.414 and a half circle exactly
  // 1.
  const double quarter = std::tan(kPi / 8);       // a quarter turn
  const double threeQuarters = std::tan(3 * kPi / 8);
  const struct {
    const char* name;
    Vec p0, p1;
    double bulge;
    bool arc, ccw;
    Vec centre, middle;
  } cases[] = {
      {"HalfCircleCcw", {0, 0}, {2, 0}, 1.0, true, true, {1, 0}, {1, -1}},
      {"HalfCircleCw", {0, 0}, {2, 0}, -1.0, true, false, {1, 0}, {1, 1}},
      {"QuarterCcw", {1, 0}, {0, 1}, quarter, true, true, {0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"QuarterCw", {0, 1}, {1, 0}, -quarter, true, false, {0, 0}, {std::sqrt(0.5), std::sqrt(0.5)}},
      {"ThreeQuartersCcw", {1, 0}, {0, -1}, threeQuarters, true, true, {0, 0},
       {-std::sqrt(0.5), std::sqrt(0.5)}},
      {"Straight", {0, 0}, {5, 5}, 0.0, false, true, {}, {2.5, 2.5}},
      {"TinyIsStraight", {0, 0}, {5, 5}, 1e-12, false, true, {}, {2.5, 2.5}},
      {"NaNIsStraight", {0, 0}, {5, 5}, std::numeric_limits<double>::quiet_NaN(), false, true, {}, {2.5, 2.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Segment s = BulgeSegment(c.p0, c.p1, c.bulge);
    EXPECT_EQ(s.arc, c.arc);
    ExpectNear(s.start, c.p0);
    ExpectNear(s.end, c.p1);
    // For straight results the table's direction and centre are only placeholders and are not
    // compared.
    if (c.arc) {
      EXPECT_EQ(s.ccw, c.ccw);
      ExpectNear(s.centre, c.centre);
    }
    // The two half circles share their ends and centre, so only the middle, (1, -1) or (1, 1),
    // shows that the arc runs on the correct side of the chord.
    ExpectNear(test::PlainPointAlong(s, 0.5), c.middle);
  }
  // Without a chord there is nothing to place a centre by, so equal ends give a line even at bulge
  // 1.
  EXPECT_FALSE(BulgeSegment({3, 3}, {3, 3}, 1.0).arc);
}

TEST(Bulge, CentreAndRadiusAsEzdxfHasThem) {
  const auto& bulges = test::LoadReference().bulges;
  // With an empty list the loop below would pass without having compared anything.
  ASSERT_GE(bulges.size(), 12u);
  for (const auto& ref : bulges) {
    SCOPED_TRACE(ref.bulge);
    const Segment s = BulgeSegment(ref.p0, ref.p1, ref.bulge);
    ASSERT_TRUE(s.arc);
    EXPECT_EQ(s.ccw, ref.bulge > 0);
    ExpectNear(s.centre, ref.centre, 1e-9);
    EXPECT_NEAR(Radius(s), ref.radius, 1e-9);
    // The sweep is four times the bulge's arc tangent.
    EXPECT_NEAR(SweepAngle(s), 4 * std::atan(ref.bulge), 1e-9);
  }
}

TEST(Circle, TwoHalvesFromAngleZero) {
  for (bool ccw : {true, false}) {
    SCOPED_TRACE(ccw);
    std::vector<Segment> path;
    ASSERT_EQ(CircleSegments({2, 3}, 5, ccw, path), Outcome::Done);
    ASSERT_EQ(path.size(), 2u);
    ExpectNear(path[0].start, {7, 3});
    ExpectNear(path[0].end, {-3, 3});
    ExpectNear(path[1].end, {7, 3});
    // Both directions start at (7, 3) and turn at (-3, 3), so the halfway point tells them apart:
    // counter-clockwise goes over the top at 3 + 5 = 8, clockwise below at 3 - 5 = -2.
    ExpectNear(test::PlainPointAlong(path[0], 0.5), {2, ccw ? 8.0 : -2.0});
    ExpectNear(test::PlainPointAlong(path[1], 0.5), {2, ccw ? -2.0 : 8.0});
    for (const Segment& s : path) {
      EXPECT_TRUE(s.arc);
      EXPECT_EQ(s.ccw, ccw);
      EXPECT_NEAR(SweepAngle(s), ccw ? kPi : -kPi, 1e-12);
    }
  }
  // All the refused calls share this path, so the check at the end shows that none of them added
  // to it.
  std::vector<Segment> path;
  EXPECT_EQ(CircleSegments({0, 0}, 0, true, path), Outcome::Degenerate);
  EXPECT_EQ(CircleSegments({0, 0}, -1, true, path), Outcome::Degenerate);
  EXPECT_EQ(CircleSegments({0, std::numeric_limits<double>::infinity()}, 1, true, path),
            Outcome::NotFinite);
  EXPECT_TRUE(path.empty());
}

// The two arcs about (0, 0) have the same ends and differ only in direction. Counter-clockwise is
// a quarter turn of length 2 * pi / 2 = pi; clockwise is the remaining three quarters, with sweep
// -1.5 pi and length 3 pi. A quarter of the way along the latter is the angle -3 pi / 8.
TEST(SegmentMeasure, SweepLengthAndPoints) {
  const struct {
    const char* name;
    Segment s;
    double sweep, length;
    Vec quarterWay;
  } cases[] = {
      {"Line", LineSegment({0, 0}, {3, 4}), 0.0, 5.0, {0.75, 1.0}},
      {"QuarterCcw", ArcSegment({2, 0}, {0, 2}, {0, 0}, true), kPi / 2, kPi, {2 * std::cos(kPi / 8), 2 * std::sin(kPi / 8)}},
      {"ThreeQuartersCw", ArcSegment({2, 0}, {0, 2}, {0, 0}, false), -1.5 * kPi, 3 * kPi,
       {2 * std::cos(-3 * kPi / 8), 2 * std::sin(-3 * kPi / 8)}},
      {"HalfCwPassesBelow", ArcSegment({1, 1}, {-1, 1}, {0, 1}, false), -kPi, kPi, {std::sqrt(0.5), 1 - std::sqrt(0.5)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(SweepAngle(c.s), c.sweep, 1e-12);
    EXPECT_NEAR(SegmentLength(c.s), c.length, 1e-12);
    ExpectNear(PointOnSegment(c.s, 0.25), c.quarterWay);
    ExpectNear(PointOnSegment(c.s, 0.0), c.s.start);
    ExpectNear(PointOnSegment(c.s, 1.0), c.s.end);
  }
}

// Within the turn the distance is the gap to the radius: (3, 3) lies about 4.243 from the centre,
// less 2 makes 2.243. Beyond it the nearer end counts: (-3, -1) is about 4.243 from (0, 2) but
// 5.099 from (2, 0).
TEST(SegmentMeasure, DistancesByHand) {
  const Segment arc = ArcSegment({2, 0}, {0, 2}, {0, 0}, true);  // first quadrant
  const Segment line = LineSegment({0, 0}, {4, 0});
  const struct {
    const char* name;
    // Refers to the segments above instead of copying them, so they have to outlive the table.
    const Segment& s;
    Vec p;
    double distance;
  } cases[] = {
      {"OutsideWithinTheTurn", arc, {3, 3}, 3 * std::sqrt(2.0) - 2},
      {"InsideWithinTheTurn", arc, {0.5, 0.5}, 2 - std::sqrt(0.5)},
      {"AtTheCentre", arc, {0, 0}, 2},
      {"BeyondTheTurnGoesToAnEnd", arc, {-3, -1}, std::hypot(3.0, 3.0)},
      {"LineBesides", line, {2, 3}, 3},
      {"LineBeyondEnd", line, {7, 4}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(DistanceToSegment(c.p, c.s), c.distance, 1e-12);
  }
  // With no segments there is no nearest one, and infinity is the value that any real distance
  // undercuts.
  EXPECT_TRUE(std::isinf(DistanceToSegments({0, 0}, {})));
}

// The library's sign tests against angles computed with atan2, on arcs of
// every size and direction.
TEST(SegmentMeasure, DistanceAgreesWithAngles) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    const Vec centre{20 * unit(random) - 10, 20 * unit(random) - 10};
    const double r = 0.1 + 10 * unit(random);
    const double a0 = 2 * kPi * unit(random);
    // The angle between the ends runs from 0.01 to 6.21, just short of a full turn at about 6.283,
    // so they never coincide.
    const double a1 = a0 + 0.01 + 6.2 * unit(random);
    // Every second arc runs clockwise between the same kind of ends and so covers the rest of the
    // circle: a step of 0.01 becomes a turn of about 6.27.
    const Segment arc = ArcSegment(centre + r * Vec{std::cos(a0), std::sin(a0)},
                                   centre + r * Vec{std::cos(a1), std::sin(a1)}, centre,
                                   i % 2 == 0);
    // Points reach out to 20 while centres stay within 10 and radii within 10.1, so they fall both
    // inside and outside the circles.
    const Vec p{40 * unit(random) - 20, 40 * unit(random) - 20};
    // Stops at the first mismatch, so one mistake does not fill the log with up to 2000 failures.
    ASSERT_NEAR(DistanceToSegment(p, arc), test::PlainDistance(p, arc), 1e-9) << i;
  }
}

}  // namespace
}  // namespace dxfcut::geom
