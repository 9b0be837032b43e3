// SPDX-License-Identifier: MIT
#include "geom/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "deviation.h"
#include "geom/ellipse.h"
#include "reference.h"

namespace dxfcut::geom {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A failure is reported at the lines of this helper, not at the caller, so callers in loops set
// SCOPED_TRACE to name the case. The slack is absolute and applies to each coordinate by itself.
void ExpectNear(Vec actual, Vec expected, double slack = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, slack);
  EXPECT_NEAR(actual.y, expected.y, slack);
}

TEST(TransformCompose, OuterAppliesAfterInner) {
  // The six values are a, b, c, d, e, f with x' = a x + c y + e and y' = b x + d y + f. The first
  // two are the image of the x axis, the next two that of the y axis, and the last two the shift.
  // Swapping b and c would turn rotations the other way.
  const Transform shift{1, 0, 0, 1, 5, 0};
  const Transform turn{0, 1, -1, 0, 0, 0};  // a quarter turn
  // The point (1, 0) turns to (0, 1) and then shifts to (5, 1). In the other order it shifts to
  // (6, 0) and then turns to (0, 6), so the two lines tell the orders apart.
  ExpectNear(Apply(Compose(shift, turn), {1, 0}), {5, 1});
  ExpectNear(Apply(Compose(turn, shift), {1, 0}), {0, 6});
  const Transform stretch{2, 0, 0.5, 3, -1, 4};
  // This pins the layout by arithmetic: x is 4 + 1 - 1 = 4 and y is 6 + 4 = 10. The entry 0.5 acts
  // on y and feeds x.
  ExpectNear(Apply(stretch, {2, 2}), {2 * 2 + 0.5 * 2 - 1, 3 * 2 + 4});
  const Vec p{-3.5, 7.25};
  ExpectNear(Apply(Compose(Compose(stretch, turn), shift), p),
             Apply(stretch, Apply(turn, Apply(shift, p))));
}

// The two questions are independent. Mirrors follows the sign of a d - b c and ignores uneven
// scale, so UnevenMirror is a mirror but no similarity. Where the determinant is 0, as in
// Flattened and Nothing, both answers are no. The last two cases use one map that is uneven by
// 1e-6 and change only the tolerance, from 1e-5 to 1e-7, to show that it decides.
TEST(TransformKind, MirrorsAndSimilarities) {
  const double c = std::cos(kPi / 6);
  const double s = std::sin(kPi / 6);
  const struct {
    const char* name;
    Transform t;
    double relTol;
    bool similarity;
    bool mirrors;
  } cases[] = {
      {"Identity", {}, 1e-9, true, false},
      {"TurnedAndScaled", {2.5 * c, 2.5 * s, -2.5 * s, 2.5 * c, 7, 8}, 1e-9, true, false},
      {"MirroredX", {-1, 0, 0, 1, 0, 0}, 1e-9, true, true},
      {"TurnedMirror", {-c, -s, -s, c, 0, 0}, 1e-9, true, true},
      {"UnevenScale", {2, 0, 0, 1, 0, 0}, 1e-9, false, false},
      {"UnevenMirror", {-2, 0, 0, 1, 0, 0}, 1e-9, false, true},
      {"Shear", {1, 0, 0.5, 1, 0, 0}, 1e-9, false, false},
      {"Flattened", {1, 0, 0, 0, 0, 0}, 1e-9, false, false},
      {"Nothing", {0, 0, 0, 0, 0, 0}, 1e-9, false, false},
      {"NearlyEvenWithinTolerance", {1, 0, 0, 1 + 1e-6, 0, 0}, 1e-5, true, false},
      {"NearlyEvenBeyondTolerance", {1, 0, 0, 1 + 1e-6, 0, 0}, 1e-7, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(IsSimilarity(k.t, k.relTol), k.similarity);
    EXPECT_EQ(Mirrors(k.t), k.mirrors);
  }
}

// Points placed by hand: block point p goes to
// insertion + R(rotation) (S (p - base) + grid offset).
TEST(InsertPlacement, PlacesBlockPointsAsDrawn) {
  // The root of 3 serves the thirty degree case: (1, 1) scales to (2, 1), and turning gives x = 2
  // cos 30 - sin 30 = r3 - 0.5 and y = 2 sin 30 + cos 30 = 1 + r3 / 2.
  const double r3 = std::sqrt(3.0);
  // Spacing is applied after scaling but before turning. At scale 2 the columns stay 10 apart,
  // giving (2, 0) and (12, 0), while at 90 degrees the column step (10, 0) becomes (0, 10) and the
  // row step (0, 20) becomes (-20, 0). A direction with zero spacing counts as one copy, since the
  // copies would lie on top of each other.
  const struct {
    const char* name;
    Vec base, insertion;
    double sx, sy, rotation;
    int columns, rows;
    double columnSpacing, rowSpacing;
    Vec block;
    // The order matters, because transforms are compared by index: columns run fastest, and a row
    // is finished before the next begins.
    std::vector<Vec> placed;
  } cases[] = {
      {"Offset", {0, 0}, {10, 20}, 1, 1, 0, 1, 1, 0, 0, {1, 2}, {{11, 22}}},
      {"BasePointLandsOnInsertion", {5, 5}, {0, 0}, 1, 1, 0, 1, 1, 0, 0, {6, 5}, {{1, 0}}},
      {"Scaled", {1, 1}, {10, 20}, 2, 3, 0, 1, 1, 0, 0, {2, 2}, {{12, 23}}},
      {"QuarterTurn", {0, 0}, {5, 5}, 1, 1, 90, 1, 1, 0, 0, {1, 0}, {{5, 6}}},
      {"ThirtyDegreesScaled", {0, 0}, {0, 0}, 2, 1, 30, 1, 1, 0, 0, {1, 1}, {{r3 - 0.5, 1 + r3 / 2}}},
      {"NegativeRotation", {0, 0}, {0, 0}, 1, 1, -90, 1, 1, 0, 0, {1, 0}, {{0, -1}}},
      {"MirroredX", {0, 0}, {10, 0}, -1, 1, 0, 1, 1, 0, 0, {3, 1}, {{7, 1}}},
      {"MirroredBoth", {1, 0}, {0, 0}, -2, -1, 0, 1, 1, 0, 0, {2, 3}, {{-2, -3}}},
      {"ArrayRowByRow", {0, 0}, {0, 0}, 1, 1, 0, 3, 2, 10, 20, {0, 0},
       {{0, 0}, {10, 0}, {20, 0}, {0, 20}, {10, 20}, {20, 20}}},
      {"ArrayTurnsWithTheBlock", {0, 0}, {0, 0}, 1, 1, 90, 3, 2, 10, 20, {0, 0},
       {{0, 0}, {0, 10}, {0, 20}, {-20, 0}, {-20, 10}, {-20, 20}}},
      {"ArrayNotScaled", {0, 0}, {0, 0}, 2, 2, 0, 2, 1, 10, 0, {1, 0}, {{2, 0}, {12, 0}}},
      {"ArrayNegativeSpacing", {0, 0}, {5, 5}, 1, 1, 0, 2, 2, -10, -1, {0, 0},
       {{5, 5}, {-5, 5}, {5, 4}, {-5, 4}}},
      {"ZeroSpacingOneCopy", {0, 0}, {0, 0}, 1, 1, 0, 4, 3, 0, 0, {1, 1}, {{1, 1}}},
      {"ZeroRowSpacingOneRow", {0, 0}, {0, 0}, 1, 1, 0, 2, 3, 5, 0, {0, 0}, {{0, 0}, {5, 0}}},
      {"CountsBelowOneMeanOne", {0, 0}, {0, 0}, 1, 1, 0, 0, -3, 5, 5, {1, 1}, {{1, 1}}},
      {"FullTurnsDropOut", {0, 0}, {0, 0}, 1, 1, 450, 1, 1, 0, 0, {1, 0}, {{0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Placements placements =
        InsertPlacements(c.base, c.insertion, c.sx, c.sy, c.rotation, c.columns, c.rows,
                         c.columnSpacing, c.rowSpacing);
    ASSERT_EQ(placements.outcome, Outcome::Done);
    ASSERT_EQ(placements.transforms.size(), c.placed.size());
    for (std::size_t k = 0; k < c.placed.size(); ++k) {
      ExpectNear(Apply(placements.transforms[k], c.block), c.placed[k]);
    }
    // One negative scale mirrors and two make a half turn, hence the inequality. Looking at the
    // first copy is enough, as copies in an array differ only in their shift.
    EXPECT_EQ(Mirrors(placements.transforms.front()), (c.sx < 0) != (c.sy < 0));
  }
}

// In floating point the cosine of pi / 2 is about 6e-17, not 0, and would leave a tiny x here. The
// exact comparison requires quarter turns to come out with true zeros, so that lines along an axis
// stay on it.
TEST(InsertPlacement, QuarterTurnsKeepExactZeros) {
  const Placements p = InsertPlacements({0, 0}, {0, 0}, 1, 1, 90, 1, 1, 0, 0);
  ASSERT_EQ(p.outcome, Outcome::Done);
  const Vec q = Apply(p.transforms[0], {3, 0});
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.y, 3.0);
}

TEST(InsertPlacement, RefusesWhatCannotBePlaced) {
  const struct {
    const char* name;
    double sx, sy, rotation;
    int columns, rows;
    Outcome expected;
  } cases[] = {
      {"ZeroXScale", 0, 1, 0, 1, 1, Outcome::Degenerate},
      {"ZeroYScale", 1, 0, 0, 1, 1, Outcome::Degenerate},
      {"NaNScale", kNaN, 1, 0, 1, 1, Outcome::NotFinite},
      {"InfiniteRotation", 1, 1, std::numeric_limits<double>::infinity(), 1, 1, Outcome::NotFinite},
      {"TooManyCopies", 1, 1, 0, 2000, 1000, Outcome::TooMany},
      {"HugeCountsDoNotOverflow", 1, 1, 0, 2'000'000'000, 2'000'000'000, Outcome::TooMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The spacing of 1 matters to the two count cases: with zero spacing the array would shrink to
    // a single copy and not be refused. The product of 2'000'000'000 with itself is 4e18, far
    // beyond an int, so the count must be checked without multiplying as int.
    const Placements p =
        InsertPlacements({0, 0}, {0, 0}, c.sx, c.sy, c.rotation, c.columns, c.rows, 1, 1);
    EXPECT_EQ(p.outcome, c.expected);
    EXPECT_TRUE(p.transforms.empty());
  }
  // Ten by ten is 100 copies. A limit of 99 refuses them and a limit of 100 lets them through, so
  // the limit itself is still allowed.
  EXPECT_EQ(InsertPlacements({0, 0}, {0, 0}, 1, 1, 0, 10, 10, 1, 1, 99).outcome, Outcome::TooMany);
  EXPECT_EQ(InsertPlacements({0, 0}, {0, 0}, 1, 1, 0, 10, 10, 1, 1, 100).outcome, Outcome::Done);
}

TEST(InsertPlacement, NestedBlocksComposeOuterAfterInner) {
  // Outer: a quarter turn at (100, 0); inner: twice the size at (10, 0).
  const Placements outer = InsertPlacements({0, 0}, {100, 0}, 1, 1, 90, 1, 1, 0, 0);
  const Placements inner = InsertPlacements({0, 0}, {10, 0}, 2, 2, 0, 1, 1, 0, 0);
  ASSERT_EQ(outer.outcome, Outcome::Done);
  ASSERT_EQ(inner.outcome, Outcome::Done);
  // Inside out, (1, 0) doubles and shifts to (12, 0), the quarter turn makes it (0, 12), and the
  // outer shift gives (100, 12). Composed the other way round it would land at (210, 2).
  ExpectNear(Apply(Compose(outer.transforms[0], inner.transforms[0]), {1, 0}), {100, 12});
}

// The limit on copies is left at its default, so reference inserts have to stay below it.
Placements Placed(const test::InsertParameters& p) {
  return InsertPlacements(p.base, p.insertion, p.sx, p.sy, p.rotation, p.columns, p.rows,
                          p.columnSpacing, p.rowSpacing);
}

// ezdxf explodes the same INSERTs (scaled, mirrored, turned, arrayed, nested
// with arrays inside arrays): every copy of the line lands where it puts it.
TEST(InsertPlacement, LinesLandWhereEzdxfPutsThem) {
  const auto& inserts = test::LoadReference().inserts;
  ASSERT_EQ(inserts.size(), 8u);
  for (const auto& ref : inserts) {
    SCOPED_TRACE("insert " + ref.name);
    const Placements outer = Placed(ref.outer);
    ASSERT_EQ(outer.outcome, Outcome::Done);
    // An insert without nesting gets a single identity as its inner placement, so the double loop
    // below handles both cases alike.
    std::vector<Transform> inner{Transform{}};
    if (ref.inner) {
      const Placements placed = Placed(*ref.inner);
      ASSERT_EQ(placed.outcome, Outcome::Done);
      inner = placed.transforms;
    }
    std::vector<Segment> ours;
    // Every outer copy is paired with every inner one, so the number of lines is the product of
    // the two array sizes. The size check after the loops depends on this.
    for (const Transform& o : outer.transforms) {
      for (const Transform& i : inner) {
        const Transform t = Compose(o, i);
        ours.push_back(LineSegment(Apply(t, ref.line.start), Apply(t, ref.line.end)));
      }
    }
    ASSERT_EQ(ours.size(), ref.world.size());
    for (const Segment& theirs : ref.world) {
      // The search ignores the order of copies, which may differ from ezdxf's, but not the
      // direction of a line: start must match start and end must match end.
      const bool found = std::any_of(ours.begin(), ours.end(), [&](const Segment& s) {
        return std::hypot(s.start.x - theirs.start.x, s.start.y - theirs.start.y) < 1e-9 &&
               std::hypot(s.end.x - theirs.end.x, s.end.y - theirs.end.y) < 1e-9;
      });
      EXPECT_TRUE(found) << theirs.start.x << "," << theirs.start.y << " - " << theirs.end.x
                         << "," << theirs.end.y;
    }
  }
}

// The length of the normal must not matter, only its direction. For -1e300 a plain sum of squares
// would overflow to infinity, so the direction has to be found without it.
TEST(Extrusion, UpIsIdentityAndDownMirrorsX) {
  const struct {
    const char* name;
    double nx, ny, nz;
    Transform expected;
  } cases[] = {
      {"Up", 0, 0, 1, {1, 0, 0, 1, 0, 0}},
      {"UpNotUnit", 0, 0, 5, {1, 0, 0, 1, 0, 0}},
      {"Down", 0, 0, -1, {-1, 0, 0, 1, 0, 0}},
      {"DownHuge", 0, 0, -1e300, {-1, 0, 0, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Transform> t = ExtrusionToWorld(c.nx, c.ny, c.nz);
    ASSERT_TRUE(t.has_value());
    // Exact: the common cases must not pick up rounding.
    EXPECT_EQ(t->a, c.expected.a);
    EXPECT_EQ(t->b, c.expected.b);
    EXPECT_EQ(t->c, c.expected.c);
    EXPECT_EQ(t->d, c.expected.d);
    EXPECT_EQ(t->e, 0.0);
    EXPECT_EQ(t->f, 0.0);
  }
  // A zero normal has no direction, so there is no map to return. NaN is refused in the normal and
  // also in the fourth argument, the height of the object's plane, even where the normal points
  // straight up.
  EXPECT_FALSE(ExtrusionToWorld(0, 0, 0).has_value());
  EXPECT_FALSE(ExtrusionToWorld(kNaN, 0, 1).has_value());
  EXPECT_FALSE(ExtrusionToWorld(0, 0, 1, kNaN).has_value());
}

// The arbitrary axis algorithm as ezdxf implements it, poles and slopes included.
TEST(Extrusion, ObjectPointsLandWhereEzdxfPutsThem) {
  const auto& points = test::LoadReference().ocs;
  ASSERT_GE(points.size(), 20u);
  for (const auto& ref : points) {
    SCOPED_TRACE(std::to_string(ref.normal[0]) + " " + std::to_string(ref.normal[1]) + " " +
                 std::to_string(ref.normal[2]));
    // The height goes into the map itself, since Apply takes only x and y. With a tilted normal,
    // moving along it also moves the point sideways in the world, and leaving the height out would
    // shift the result.
    const std::optional<Transform> t =
        ExtrusionToWorld(ref.normal[0], ref.normal[1], ref.normal[2], ref.point[2]);
    ASSERT_TRUE(t.has_value());
    ExpectNear(Apply(*t, {ref.point[0], ref.point[1]}), ref.world, 1e-9);
  }
}

// ELLIPSE keeps world coordinates; with extrusion (0,0,-1) its minor axis
// turns the other way, which is what the header tells the reader to pass.
TEST(Extrusion, DownwardEllipseFollowsEzdxf) {
  for (double z : {1.0, -1.0}) {
    SCOPED_TRACE(z);
    const Vec centre{3, 4};
    const Vec major{10, 5};
    const double ratio = 0.4;
    // The minor axis is the major axis turned a quarter and shortened by the ratio. From (10, 5)
    // this gives (-2, 4) when the normal points up and (2, -4) when it points down. The parameters
    // 0.3 to 2.5 stay the same in both runs; the reversed minor axis alone changes the direction
    // of travel.
    const Vec minor = z > 0 ? ratio * Vec{-major.y, major.x} : ratio * Vec{major.y, -major.x};
    std::vector<Segment> path;
    ASSERT_EQ(ApproximateEllipticArc(centre, major, minor, 0.3, 2.5, 0.001, path), Outcome::Done);
    for (const auto& ref : test::LoadReference().ellipse) {
      // The reference list holds points for both extrusions, and those of the other one lie on a
      // different curve.
      if (ref.extrusionZ != z) continue;
      EXPECT_LE(DistanceToSegments(ref.world, path), 0.001) << "t " << ref.t;
    }
  }
}

// An arc in a block, placed, against the exact image of its circle.
struct ArcCase {
  const char* name;
  Transform t;
  Segment arc;
  double from;  // angle of the arc's start about its centre
  double sweep;  // signed
  bool arcsExpected;  // the image is still one arc
};

// The parameter s runs from 0 to 1 over the sweep, and the circle point is computed first and
// mapped afterwards. That gives the true curve without any fitting, to measure the path against.
// The case is copied into the lambda, so the function does not depend on the caller's object.
test::CurveFn Image(const ArcCase& c) {
  const double r = Radius(c.arc);
  return [c, r](double s) {
    const double angle = c.from + s * c.sweep;
    return Apply(c.t, c.arc.centre + Vec{r * std::cos(angle), r * std::sin(angle)});
  };
}

TEST(TransformArc, ImagesFollowTheMappedCircle) {
  const double c30 = std::cos(kPi / 6);
  const double s30 = std::sin(kPi / 6);
  const Segment quarter = ArcSegment({10, 0}, {0, 10}, {0, 0}, true);
  const Segment quarterCw = ArcSegment({0, 10}, {10, 0}, {0, 0}, false);
  // The radius is 10 about (2, 2). A sweep of 1.5 pi from angle 0 ends at 270 degrees, which is
  // (2, -8). Start, end, from and sweep must agree like this in each case, or Image would describe
  // a different arc.
  const Segment longArc = ArcSegment({12, 2}, {2, -8}, {2, 2}, true);  // three quarters
  // An arc is expected to stay one arc only where the map keeps circles round, a mirror included.
  // An uneven scale or a shear turns the circle into an ellipse, so those cases leave the segment
  // count open and rely on the tolerance.
  const ArcCase cases[] = {
      {"Similar", {0, 2, -2, 0, 1, 1}, quarter, 0, kPi / 2, true},
      {"Mirrored", {-1, 0, 0, 1, 0, 0}, quarter, 0, kPi / 2, true},
      {"UnevenScale", {2, 0, 0, 1, 0, 0}, quarter, 0, kPi / 2, false},
      {"UnevenScaleTurned", {3 * c30, 3 * s30, -s30, c30, 5, -5}, quarterCw, kPi / 2, -kPi / 2, false},
      {"UnevenMirror", {-2, 0, 0, 1, 0, 0}, quarter, 0, kPi / 2, false},
      {"Shear", {1, 0, 0.5, 1, 0, 0}, quarter, 0, kPi / 2, false},
      {"LongArcStretched", {1, 0, 0, 0.3, 0, 0}, longArc, 0, 1.5 * kPi, false},
  };
  for (const ArcCase& c : cases) {
    for (double tolerance : {0.01, 0.001}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(tolerance));
      std::vector<Segment> path;
      ASSERT_EQ(TransformSegment(c.t, c.arc, tolerance, path), Outcome::Done);
      const test::CurveFn image = Image(c);
      EXPECT_EQ(test::ChainProblem(image, 0.0, 1.0, path), "");
      EXPECT_LE(test::Measure(image, 0.0, 1.0, path).Worst(), tolerance);
      // Ends land exactly on the images of the arc's ends.
      EXPECT_EQ(path.front().start.x, Apply(c.t, c.arc.start).x);
      EXPECT_EQ(path.back().end.y, Apply(c.t, c.arc.end).y);
      if (c.arcsExpected) {
        EXPECT_EQ(path.size(), 1u);
      }
      // A mirroring map turns every arc the other way.
      const bool turnsCcw = (c.sweep > 0) != Mirrors(c.t);
      // Lines have no sense of turning and are skipped. For a clockwise arc under a map that does
      // not mirror, turnsCcw is false, so an arc fitted into the image must be clockwise too.
      for (const Segment& s : path) {
        if (s.arc) {
          EXPECT_EQ(s.ccw, turnsCcw);
        }
      }
    }
  }
}

TEST(TransformArc, SimilarityKeepsTheArcAsDrawn) {
  std::vector<Segment> path;
  ASSERT_EQ(TransformSegment({0, 2, -2, 0, 1, 1}, ArcSegment({10, 0}, {0, 10}, {0, 0}, true), 0.01, path),
            Outcome::Done);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(path[0].arc);
  EXPECT_TRUE(path[0].ccw);
  // The map is x' = 1 - 2y, y' = 1 + 2x, a quarter turn at twice the size. It takes (10, 0) to (1,
  // 21), (0, 10) to (-19, 1) and the centre to (1, 1), so the radius grows from 10 to 20.
  ExpectNear(path[0].start, {1, 21});
  ExpectNear(path[0].end, {-19, 1});
  ExpectNear(path[0].centre, {1, 1});
  path.clear();
  ASSERT_EQ(TransformSegment({-1, 0, 0, 1, 0, 0}, ArcSegment({10, 0}, {0, 10}, {0, 0}, true), 0.01, path),
            Outcome::Done);
  ASSERT_EQ(path.size(), 1u);
  // Mirroring x keeps start and end in their roles, so the direction flag has to flip. Left as it
  // was, the segment would describe the other three quarters of the circle.
  EXPECT_FALSE(path[0].ccw);
  ExpectNear(path[0].start, {-10, 0});
  ExpectNear(path[0].end, {0, 10});
}

TEST(TransformArc, LinesAndRefusals) {
  std::vector<Segment> path;
  ASSERT_EQ(TransformSegment({2, 0, 0, 3, 1, 1}, LineSegment({1, 1}, {2, 0}), 0.01, path), Outcome::Done);
  ASSERT_EQ(path.size(), 1u);
  EXPECT_FALSE(path[0].arc);
  // With x' = 2x + 1 and y' = 3y + 1 the line runs from (3, 4) to (5, 1). The map is uneven, yet
  // the result is still one line.
  ExpectNear(path[0].start, {3, 4});
  ExpectNear(path[0].end, {5, 1});
  path.clear();
  const Segment arc = ArcSegment({10, 0}, {0, 10}, {0, 0}, true);
  EXPECT_EQ(TransformSegment({1, 0, 0, 0, 0, 0}, arc, 0.01, path), Outcome::Degenerate);
  EXPECT_EQ(TransformSegment({}, LineSegment({1, 1}, {1, 1}), 0.01, path), Outcome::Degenerate);
  // An arc whose start equals its end is refused and not read as a full circle.
  EXPECT_EQ(TransformSegment({}, ArcSegment({1, 0}, {1, 0}, {0, 0}, true), 0.01, path), Outcome::Degenerate);
  EXPECT_EQ(TransformSegment({kNaN, 0, 0, 1, 0, 0}, arc, 0.01, path), Outcome::NotFinite);
  // Under an uneven map the arc becomes part of an ellipse, which has to be approximated, so the
  // tolerance must be usable: 0 is a bad definition, while NaN counts as not finite.
  EXPECT_EQ(TransformSegment({2, 0, 0, 1, 0, 0}, arc, 0.0, path), Outcome::BadDefinition);
  EXPECT_EQ(TransformSegment({2, 0, 0, 1, 0, 0}, arc, kNaN, path), Outcome::NotFinite);
  // The path was cleared before the first refusal, so this one check covers all six calls: none of
  // them may leave a segment behind.
  EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace dxfcut::geom
