// SPDX-License-Identifier: MIT
#include "geom/ellipse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "deviation.h"

namespace dxfcut::geom {
namespace {

// Tests the fitting of ellipses by arcs and lines. Most tests run ApproximateEllipse into a path,
// then hold that path against a formula written out here, using test::ChainProblem for the joints
// and ends and test::Measure for the distance both ways. Others pin down segment counts, how start
// and end parameters are read, and the Outcome for bad input, where the path must keep its size.
// ApproximateEllipticArc is tested directly at the end.
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The major axis is a vector from the centre to the tip, and ratio scales the other axis against
// it. Start and end are ellipse parameters in radians, not angles seen from the centre.
struct EllipseCase {
  const char* name;
  Vec centre;
  Vec major;
  double ratio;
  double start;
  double end;  // after start, as the fit runs
};

// The parametric ellipse, written out here rather than taken from the library.
test::CurveFn Formula(const EllipseCase& e) {
  // Captured by value, so the returned function stays valid after the case it was made from is
  // gone.
  return [e](double t) {
    // The second axis is the major one turned a quarter turn counter-clockwise and scaled. For
    // centre (12, -7), major (30, 40) and ratio 0.3, t = π/2 adds (-12, 9) and gives (0, 2).
    return Vec{e.centre.x + e.major.x * std::cos(t) - e.ratio * e.major.y * std::sin(t),
               e.centre.y + e.major.y * std::cos(t) + e.ratio * e.major.x * std::sin(t)};
  };
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of its raw bytes.
void PrintTo(const EllipseCase& e, std::ostream* out) { *out << e.name; }

// Some cases sit at awkward sizes. VeryFlat has a half-width of 0.01, equal to one of the
// tolerances used. TinyArc is about 0.007 long, shorter than two of them, yet its path must still
// meet both ends. ArcAcrossSeam runs from 5.5 to 7.5, past 2π.
const std::vector<EllipseCase>& Ellipses() {
  static const std::vector<EllipseCase> cases = {
      {"WholeAxisAligned", {0, 0}, {50, 0}, 0.5, 0, 2 * kPi},
      {"WholeRotated", {12, -7}, {30, 40}, 0.3, 0, 2 * kPi},
      {"NearCircle", {5, 5}, {0, 20}, 0.999, 0, 2 * kPi},
      {"Circle", {-3, 2}, {10, 0}, 1.0, 0, 2 * kPi},
      {"Flat", {0, 0}, {100, 0}, 0.01, 0, 2 * kPi},
      {"VeryFlat", {0, 0}, {80, -60}, 1e-4, 0, 2 * kPi},
      {"QuarterFromTip", {0, 0}, {40, 0}, 0.25, 0, 0.5 * kPi},
      {"ArcAcrossSeam", {1, 1}, {-20, 15}, 0.6, 5.5, 5.5 + 2.0},
      {"TinyArc", {0, 0}, {300, 0}, 0.2, 0.1, 0.1001},
      {"Small", {0, 0}, {0.5, 0.2}, 0.4, 0, 2 * kPi},
      {"FarFromOrigin", {1e5, -2e5}, {25, 5}, 0.7, 1.0, 4.0},
  };
  return cases;
}

class EllipseTolerance : public ::testing::TestWithParam<std::tuple<EllipseCase, double>> {};

// The deviation is measured both ways against the formula, not assumed.
TEST_P(EllipseTolerance, PathStaysWithinTolerance) {
  const auto& [e, tolerance] = GetParam();
  std::vector<Segment> path;
  // An assertion that ends the test, since the checks below make sense only for a finished path.
  ASSERT_EQ(ApproximateEllipse(e.centre, e.major, e.ratio, e.start, e.end, tolerance, path),
            Outcome::Done);
  const test::CurveFn curve = Formula(e);
  // Distances alone would not show a gap between segments or segments out of order, so the chain
  // is checked first.
  EXPECT_EQ(test::ChainProblem(curve, e.start, e.end, path), "");
  const test::Deviation deviation = test::Measure(curve, e.start, e.end, path);
  EXPECT_LE(deviation.curveToPath, tolerance) << path.size() << " segments";
  EXPECT_LE(deviation.pathToCurve, tolerance) << path.size() << " segments";
}

INSTANTIATE_TEST_SUITE_P(Cases, EllipseTolerance,
                         ::testing::Combine(::testing::ValuesIn(Ellipses()),
                                            ::testing::Values(0.1, 0.01, 0.001)),
                         [](const auto& param) {
                           // Test names allow no dots, hence 0_1 for 0.1. Comparing doubles with
                           // == works because the values come from the same literals. Another
                           // tolerance would fall through to "0_001" and clash with the existing
                           // name, so it needs its own branch here.
                           const double tol = std::get<1>(param.param);
                           return std::string(std::get<0>(param.param).name) + "_tol" +
                                  (tol == 0.1 ? "0_1" : tol == 0.01 ? "0_01" : "0_001");
                         });

TEST(EllipseRandom, ManyEllipsesStayWithinTolerance) {
  // The fixed seed makes a run repeatable. Each ellipse depends on all draws before it, so adding
  // or removing one changes every later case.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worstShare = 0.0;
  std::size_t segments = 0;
  for (int i = 0; i < 40; ++i) {
    const double length = 1.0 + 199.0 * unit(random);
    const double angle = 2 * kPi * unit(random);
    // The last entry is drawn on every pass, even when another ratio is picked, so each pass takes
    // the same number of draws up to the span.
    const double ratios[] = {1e-3, 0.05, 0.3, 0.7, 0.999, 1.0, unit(random)};
    // Ratios cycle with period 7 and whole ellipses with period 3, so within 21 passes each ratio
    // slot meets both whole and partial spans.
    const bool whole = i % 3 == 0;
    const double start = 2 * kPi * unit(random);
    const EllipseCase e{"random",
                        {200 * unit(random) - 100, 200 * unit(random) - 100},
                        {length * std::cos(angle), length * std::sin(angle)},
                        ratios[i % 7],
                        start,
                        start + (whole ? 2 * kPi : 0.05 + 6.0 * unit(random))};
    for (double tolerance : {0.1, 0.01, 0.001}) {
      // Without the trace a failure would not tell which ellipse and tolerance of the loop it
      // belongs to.
      SCOPED_TRACE("ellipse " + std::to_string(i) + " tolerance " + std::to_string(tolerance));
      std::vector<Segment> path;
      ASSERT_EQ(ApproximateEllipse(e.centre, e.major, e.ratio, e.start, e.end, tolerance, path),
                Outcome::Done);
      const test::CurveFn curve = Formula(e);
      EXPECT_EQ(test::ChainProblem(curve, e.start, e.end, path), "");
      // Coarser sampling than the defaults, as this runs for 120 fits.
      const test::Deviation deviation = test::Measure(curve, e.start, e.end, path, 8000, 32);
      EXPECT_LE(deviation.Worst(), tolerance);
      // A deviation of 0.0095 at tolerance 0.01 counts as 0.95, which makes the three tolerances
      // comparable.
      worstShare = std::max(worstShare, deviation.Worst() / tolerance);
      segments += path.size();
    }
  }
  // The 120 is fixed text, 40 ellipses times 3 tolerances, and has to follow any change to either
  // loop.
  std::printf("120 random ellipse fits: %zu segments, largest deviation %.3f of the tolerance\n",
              segments, worstShare);
}

struct CountCase {
  const char* name;
  EllipseCase e;
  double tolerance;
  std::size_t most;  // arcs and lines at most
};

// Programs stay short: a near-circle is a few arcs, an exact one the two
// halves a circle is written as. For scale, a polyline within 0.01 needs 65
// lines for the half ellipse, 130 for the whole one and 75 for the flat one.
TEST(EllipseCount, SegmentCountsStaySmall) {
  // The limits are upper bounds, so a shorter path passes. The near-circle shows the effect of
  // tolerance: its half-axes of 25 and 24.975 differ by 0.025, which is inside 0.1 but outside
  // 0.01, so the limit rises from 2 to 6.
  const CountCase cases[] = {
      {"CircleIsTwoHalves", {"", {0, 0}, {25, 0}, 1.0, 0, 2 * kPi}, 0.01, 2},
      {"NearCircleCoarse", {"", {0, 0}, {25, 0}, 0.999, 0, 2 * kPi}, 0.1, 2},
      {"NearCircleFine", {"", {0, 0}, {25, 0}, 0.999, 0, 2 * kPi}, 0.01, 6},
      {"QuarterOfCircleIsOneArc", {"", {0, 0}, {0, 25}, 1.0, 0, 0.5 * kPi}, 0.001, 1},
      {"HalfEllipse", {"", {0, 0}, {50, 0}, 0.5, 0, kPi}, 0.01, 24},
      {"WholeEllipse", {"", {0, 0}, {50, 0}, 0.5, 0, 2 * kPi}, 0.01, 48},
      {"FlatEllipse", {"", {0, 0}, {100, 0}, 0.05, 0, 2 * kPi}, 0.01, 70},
  };
  // Only the length of the path is judged here; its accuracy is left to the tests above.
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> path;
    ASSERT_EQ(ApproximateEllipse(c.e.centre, c.e.major, c.e.ratio, c.e.start, c.e.end,
                                 c.tolerance, path),
              Outcome::Done);
    EXPECT_LE(path.size(), c.most);
    std::printf("%-24s %zu segments\n", c.name, path.size());
  }
}

// The parameter conventions of DXF: counter-clockwise from start to end,
// equal parameters empty, a whole turn apart (however rounded) the whole ellipse.
TEST(EllipseParameters, SpanFollowsTheFile) {
  struct Case {
    const char* name;
    double start;
    double end;
    double from;   // the curve covered, in the formula's parameter
    double to;
  };
  // The rounded whole turn exceeds 2π by about 4e-13; reducing it by a turn would leave a sliver
  // instead of the whole ellipse. From 5 to 1 the end becomes 1 + 2π, about 7.28. In
  // SeveralTurnsAhead two full turns drop out and a span of 1 remains.
  const Case cases[] = {
      {"EndBelowStartWraps", 5.0, 1.0, 5.0, 1.0 + 2 * kPi},
      {"RoundedWholeTurn", 0.0, 6.28318530718, 0.0, 2 * kPi},
      {"WholeTurnFromMinusPi", kPi, -kPi, kPi, 3 * kPi},
      {"SeveralTurnsAhead", 0.5, 0.5 + 4 * kPi + 1.0, 0.5, 1.5},
      {"NegativeParameters", -2.0, -0.5, -2.0, -0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The formula gets the expected span, while the fit below gets the raw parameters, so a wrong
    // reading shows up as a mismatch.
    const EllipseCase e{"", {3, 4}, {20, 10}, 0.5, c.from, c.to};
    std::vector<Segment> path;
    ASSERT_EQ(ApproximateEllipse(e.centre, e.major, e.ratio, c.start, c.end, 0.01, path),
              Outcome::Done);
    EXPECT_EQ(test::ChainProblem(Formula(e), c.from, c.to, path), "");
    EXPECT_LE(test::Measure(Formula(e), c.from, c.to, path, 4000, 16).Worst(), 0.01);
  }
}

TEST(EllipseParameters, WholeEllipseClosesExactly) {
  std::vector<Segment> path;
  ASSERT_EQ(ApproximateEllipse({1.25, -3}, {17, 9}, 0.37, 0.3, 0.3 + 2 * kPi, 0.001, path),
            Outcome::Done);
  // Exact equality is meant: evaluating the formula at 0.3 and at 0.3 + 2π can differ in the last
  // digits, and the path must close without such a gap.
  EXPECT_EQ(path.back().end.x, path.front().start.x);
  EXPECT_EQ(path.back().end.y, path.front().start.y);
}

// A ratio above 1 is the same curve as its swapped form, which DXF requires.
TEST(EllipseParameters, RatioAboveOneIsTheSwappedEllipse) {
  std::vector<Segment> path;
  ASSERT_EQ(ApproximateEllipse({0, 0}, {10, 0}, 2.5, 0, 2 * kPi, 0.01, path), Outcome::Done);
  // Major axis (0, 25), ratio 0.4: the same points, parameters shifted a quarter turn.
  const EllipseCase swapped{"", {0, 0}, {0, 25}, 0.4, -0.5 * kPi, 1.5 * kPi};
  // Both forms trace (10 cos t, 25 sin t); the swapped one reaches (10, 0) at -π/2 rather than at
  // 0.
  EXPECT_LE(test::Measure(Formula(swapped), swapped.start, swapped.end, path, 4000, 16).Worst(),
            0.01);
}

TEST(EllipseBadInput, NothingAppendedAndTheReasonGiven) {
  struct Case {
    const char* name;
    Vec centre;
    Vec major;
    double ratio;
    double start;
    double end;
    double tolerance;
    Outcome expected;
  };
  // The table also fixes which reason applies. A zero ratio is Degenerate but a negative one is
  // BadDefinition; a NaN tolerance is NotFinite, while an infinite one is BadDefinition.
  const Case cases[] = {
      {"ZeroMajorAxis", {0, 0}, {0, 0}, 0.5, 0, 2 * kPi, 0.01, Outcome::Degenerate},
      {"ZeroRatio", {0, 0}, {10, 0}, 0.0, 0, 2 * kPi, 0.01, Outcome::Degenerate},
      {"EqualParameters", {0, 0}, {10, 0}, 0.5, 1.0, 1.0, 0.01, Outcome::Degenerate},
      {"RatioSoSmallTheAxesAreParallel", {0, 0}, {10, 0}, 1e-14, 0, 2 * kPi, 0.01,
       Outcome::Degenerate},
      {"NegativeRatio", {0, 0}, {10, 0}, -0.5, 0, 2 * kPi, 0.01, Outcome::BadDefinition},
      {"ZeroTolerance", {0, 0}, {10, 0}, 0.5, 0, 2 * kPi, 0.0, Outcome::BadDefinition},
      {"NegativeTolerance", {0, 0}, {10, 0}, 0.5, 0, 2 * kPi, -0.01, Outcome::BadDefinition},
      {"InfiniteTolerance", {0, 0}, {10, 0}, 0.5, 0, 2 * kPi, kInf, Outcome::BadDefinition},
      {"NaNTolerance", {0, 0}, {10, 0}, 0.5, 0, 2 * kPi, kNaN, Outcome::NotFinite},
      {"NaNCentre", {kNaN, 0}, {10, 0}, 0.5, 0, 2 * kPi, 0.01, Outcome::NotFinite},
      {"InfiniteAxis", {0, 0}, {kInf, 0}, 0.5, 0, 2 * kPi, 0.01, Outcome::NotFinite},
      {"InfiniteRatio", {0, 0}, {10, 0}, kInf, 0, 2 * kPi, 0.01, Outcome::NotFinite},
      {"NaNParameter", {0, 0}, {10, 0}, 0.5, kNaN, 1.0, 0.01, Outcome::NotFinite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One segment is already in the path, so both an append and a clearing would change the size
    // checked below.
    std::vector<Segment> path(1);
    EXPECT_EQ(ApproximateEllipse(c.centre, c.major, c.ratio, c.start, c.end, c.tolerance, path),
              c.expected);
    EXPECT_EQ(path.size(), 1u);
  }
}

TEST(EllipseBadInput, CapStopsTheFitAndAppendsNothing) {
  std::vector<Segment> path(2);
  // The last argument caps the number of segments at 10, too few for this ellipse at 1e-4.
  EXPECT_EQ(ApproximateEllipse({0, 0}, {100, 0}, 0.3, 0, 2 * kPi, 1e-4, path, 10),
            Outcome::TooMany);
  EXPECT_EQ(path.size(), 2u);
  // A tolerance below what doubles resolve at this size says so, early.
  EXPECT_EQ(ApproximateEllipse({0, 0}, {1e6, 0}, 0.3, 0, 2 * kPi, 1e-12, path),
            Outcome::ToleranceUnreachable);
  // Doubles just below 1e6 are about 1.2e-10 apart, some hundred times the 1e-12 asked for. This
  // refusal leaves the two segments in place as well.
  EXPECT_EQ(path.size(), 2u);
}

// Coordinates whose last place is near the tolerance still give a path
// within it, or a refusal; never a hang or a stray point.
TEST(EllipseBadInput, HugeCoordinatesDoNotBreakTheFit) {
  // Near these coordinates doubles are about 4.8e-7 apart, so rounding uses up a small part of the
  // 0.01 tolerance.
  const EllipseCase e{"", {3e9, -4e9}, {500, 200}, 0.5, 0, 2 * kPi};
  std::vector<Segment> path;
  const Outcome outcome = ApproximateEllipse(e.centre, e.major, e.ratio, e.start, e.end, 0.01, path);
  // Either outcome is accepted, but the distance is measured only when a path was delivered.
  ASSERT_TRUE(outcome == Outcome::Done || outcome == Outcome::TooMany) << OutcomeName(outcome);
  if (outcome == Outcome::Done) {
    EXPECT_LE(test::Measure(Formula(e), e.start, e.end, path, 4000, 16).Worst(), 0.01);
  }
}

// A conjugate pair of semi-diameters (an affine image of a circle) works as is.
TEST(EllipticArc, ConjugateDiametersFollowTheirFormula) {
  const Vec centre{2, 3};
  // The two vectors are not perpendicular (their dot product is 432), so they are not the
  // ellipse's own axes and the formula needs both of them.
  const Vec u{30, 4};
  const Vec v{12, 18};
  const auto curve = [&](double t) {
    return Vec{centre.x + u.x * std::cos(t) + v.x * std::sin(t),
               centre.y + u.y * std::cos(t) + v.y * std::sin(t)};
  };
  for (double tolerance : {0.1, 0.001}) {
    std::vector<Segment> path;
    ASSERT_EQ(ApproximateEllipticArc(centre, u, v, 0.4, 5.0, tolerance, path), Outcome::Done);
    EXPECT_EQ(test::ChainProblem(curve, 0.4, 5.0, path), "");
    EXPECT_LE(test::Measure(curve, 0.4, 5.0, path).Worst(), tolerance);
  }
  std::vector<Segment> path;
  // Parameters are not wrapped here as they are in ApproximateEllipse: an end below the start is
  // refused, and so is a span of 7, which is more than 2π. Parallel diameters flatten the ellipse
  // to a line and count as Degenerate.
  EXPECT_EQ(ApproximateEllipticArc(centre, u, v, 1.0, 0.5, 0.01, path), Outcome::BadDefinition);
  EXPECT_EQ(ApproximateEllipticArc(centre, u, v, 0.0, 7.0, 0.01, path), Outcome::BadDefinition);
  EXPECT_EQ(ApproximateEllipticArc(centre, u, 2.0 * u, 0.0, 1.0, 0.01, path), Outcome::Degenerate);
  EXPECT_TRUE(path.empty());
}

}  // namespace
}  // namespace dxfcut::geom
