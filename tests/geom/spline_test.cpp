// SPDX-License-Identifier: MIT
#include "geom/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "deviation.h"
#include "reference.h"

namespace dxfcut::geom {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The result is the largest absolute coordinate among the control points, but at least 1.0.
// Multiplied by 1e-9 it gives a relative bound for large drawings: coordinates up to 500 allow
// 5e-7. The floor keeps the bound from shrinking to nothing for splines close to the origin.
double Scale(const Spline& s) {
  double scale = 1.0;
  for (Vec p : s.control) scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
  return scale;
}

// The lambda holds its own copy of the spline, so the returned function stays valid after the
// argument is gone. Tests pass it as the true curve that an approximated path is measured against.
test::CurveFn Evaluated(const Spline& s) {
  return [s](double t) { return EvaluateSpline(s, t); };
}

// The spline tests trust EvaluateSpline as the true curve because of this:
// de Boor's algorithm here gives ezdxf's points to rounding.
TEST(SplineEvaluate, MatchesEzdxf) {
  const auto& splines = test::LoadReference().splines;
  // Without a minimum count, an empty reference set would let the loop run zero times and the test
  // pass having compared nothing.
  ASSERT_GE(splines.size(), 12u);
  for (const auto& ref : splines) {
    SCOPED_TRACE(ref.name);
    ASSERT_EQ(CheckSpline(ref.spline), Outcome::Done);
    for (const auto& sample : ref.points) {
      const Vec p = EvaluateSpline(ref.spline, sample.t);
      EXPECT_NEAR(p.x, sample.p.x, 1e-9 * Scale(ref.spline)) << "t " << sample.t;
      EXPECT_NEAR(p.y, sample.p.y, 1e-9 * Scale(ref.spline)) << "t " << sample.t;
    }
  }
}

// Exact equality is right here: a parameter below the range is moved to range.first, so both calls
// evaluate the same value and no rounding can tell them apart.
TEST(SplineEvaluate, ParameterIsClampedToTheRange) {
  const Spline& s = test::LoadReference().splines.front().spline;
  const ParameterRange range = SplineRange(s);
  const Vec first = EvaluateSpline(s, range.first);
  const Vec before = EvaluateSpline(s, range.first - 10.0);
  EXPECT_EQ(before.x, first.x);
  EXPECT_EQ(before.y, first.y);
  Spline broken = s;
  // With one control point fewer the definition no longer fits together. The evaluator returns a
  // bare Vec with no Outcome beside it, so NaN in the point is how it has to report that.
  broken.control.pop_back();
  EXPECT_TRUE(std::isnan(EvaluateSpline(broken, 0.5).x));
}

// The cubic through fit points is ezdxf's (BricsCAD's way): same knots, same
// control points, so the same curve.
TEST(SplineFitPoints, InterpolationMatchesEzdxf) {
  const auto& fits = test::LoadReference().fitSplines;
  ASSERT_GE(fits.size(), 7u);
  for (const auto& ref : fits) {
    SCOPED_TRACE(ref.name);
    Spline cubic;
    ASSERT_EQ(InterpolateFitPoints(ref.given, cubic), Outcome::Done);
    // The sizes must match before the loop, because it runs over our knots and indexes ezdxf's
    // with the same i. The fatal ASSERT stops the test before a read past the end. The control
    // points below are guarded the same way.
    ASSERT_EQ(cubic.knots.size(), ref.cubic.knots.size());
    for (std::size_t i = 0; i < cubic.knots.size(); ++i) {
      EXPECT_NEAR(cubic.knots[i], ref.cubic.knots[i], 1e-12) << "knot " << i;
    }
    ASSERT_EQ(cubic.control.size(), ref.cubic.control.size());
    for (std::size_t i = 0; i < cubic.control.size(); ++i) {
      EXPECT_NEAR(cubic.control[i].x, ref.cubic.control[i].x, 1e-9) << "control " << i;
      EXPECT_NEAR(cubic.control[i].y, ref.cubic.control[i].y, 1e-9) << "control " << i;
    }
    for (const auto& sample : ref.points) {
      const Vec p = EvaluateSpline(cubic, sample.t);
      EXPECT_NEAR(p.x, sample.p.x, 1e-9);
      EXPECT_NEAR(p.y, sample.p.y, 1e-9);
    }
  }
}

// Properties any interpolation must have, checked on what ezdxf cannot build.
TEST(SplineFitPoints, PassesThroughEveryPointAlongTheTangentsGiven) {
  Spline given;
  given.fit = {{0, 0}, {10, 5}, {10, 5}, {20, -3}, {35, 8}, {50, 0}};  // one repeated
  given.hasStartTangent = true;
  given.startTangent = {0, 3};
  given.hasEndTangent = true;
  given.endTangent = {1, -1};
  Spline cubic;
  ASSERT_EQ(InterpolateFitPoints(given, cubic), Outcome::Done);
  // A cubic through n distinct points has n - 1 spans and so n + 2 control points. Six points are
  // given and (10, 5) appears twice in a row, which leaves n = 5 and 7 control points. A repeat
  // kept as a point of its own would give a span of zero length.
  EXPECT_EQ(cubic.control.size(), 5u + 2u);  // the repeated point counts once
  for (Vec fit : given.fit) {
    // The curve meets each fit point at a knot or an end of the range.
    bool met = false;
    // The repeated knots at the two ends evaluate the same point several times, which does no harm
    // because one hit is enough. The spans between knots are not searched.
    for (double knot : cubic.knots) {
      const Vec p = EvaluateSpline(cubic, knot);
      met = met || std::hypot(p.x - fit.x, p.y - fit.y) < 1e-9;
    }
    EXPECT_TRUE(met) << fit.x << "," << fit.y;
  }
  const Vec p0 = EvaluateSpline(cubic, 0.0);
  // A step of 1e-7 in the parameter gives a chord whose direction stands in for the tangent, and
  // the 1e-5 allowance covers the bend over that step. Only direction is compared: the start
  // tangent (0, 3) must give pi/2, whatever its length does to the curve, and the end tangent (1,
  // -1) must give -pi/4.
  const Vec p1 = EvaluateSpline(cubic, 1e-7);
  EXPECT_NEAR(std::atan2(p1.y - p0.y, p1.x - p0.x), std::atan2(3.0, 0.0), 1e-5);
  const Vec q0 = EvaluateSpline(cubic, 1.0 - 1e-7);
  const Vec q1 = EvaluateSpline(cubic, 1.0);
  EXPECT_NEAR(std::atan2(q1.y - q0.y, q1.x - q0.x), std::atan2(-1.0, 1.0), 1e-5);
}

TEST(SplineFitPoints, ClosedSplineReturnsToItsStartSmoothly) {
  Spline given;
  given.closed = true;
  // The seven points stop one step short of a full turn, so the start (30, 0) is not listed again
  // at the end. Closing the curve is left to the closed flag.
  for (int i = 0; i < 7; ++i) {
    const double a = 2 * std::numbers::pi * i / 7;
    given.fit.push_back({30 * std::cos(a) + 3 * std::sin(3 * a), 20 * std::sin(a)});
  }
  Spline cubic;
  ASSERT_EQ(InterpolateFitPoints(given, cubic), Outcome::Done);
  const Vec start = EvaluateSpline(cubic, 0.0);
  const Vec end = EvaluateSpline(cubic, 1.0);
  EXPECT_NEAR(start.x, end.x, 1e-12);
  EXPECT_NEAR(start.y, end.y, 1e-12);
  const Vec leave = EvaluateSpline(cubic, 1e-7);
  const Vec arrive = EvaluateSpline(cubic, 1.0 - 1e-7);
  // Plain subtraction of angles works because the curve passes its start heading up and to the
  // right, far from the jump of atan2 at plus and minus pi. A change to the points that makes it
  // head left there would need a wrapped comparison.
  EXPECT_NEAR(std::atan2(leave.y - start.y, leave.x - start.x),
              std::atan2(end.y - arrive.y, end.x - arrive.x), 1e-5);

  std::vector<Segment> path;
  // The approximation gets the fit points, not the cubic built above, so it has to interpolate
  // them itself. Measuring its path against that cubic checks that both routes lead to the same
  // curve.
  ASSERT_EQ(ApproximateSpline(given, 0.01, path), Outcome::Done);
  // The path must close to the bit, although the evaluated ends may differ by 1e-12. A contour
  // with even a tiny gap would not compare as closed.
  EXPECT_EQ(path.back().end.x, path.front().start.x);
  EXPECT_EQ(path.back().end.y, path.front().start.y);
  EXPECT_LE(test::Measure(Evaluated(cubic), 0.0, 1.0, path).Worst(), 0.01);
}

// For splines given by control points both members are the same. For fit-point splines they
// differ, so an error in the interpolation counts against the tolerance along with the error of
// the segments.
struct ToleranceCase {
  std::string name;
  Spline spline;  // what is approximated
  Spline truth;   // evaluated as the true curve
};

std::vector<ToleranceCase> ReferenceCases() {
  std::vector<ToleranceCase> cases;
  for (const auto& ref : test::LoadReference().splines) cases.push_back({ref.name, ref.spline, ref.spline});
  // Fit-point splines against ezdxf's own cubic, not against our interpolation.
  for (const auto& ref : test::LoadReference().fitSplines) cases.push_back({ref.name, ref.given, ref.cubic});
  return cases;
}

class SplineTolerance : public ::testing::TestWithParam<double> {};

TEST_P(SplineTolerance, EzdxfSplinesStayWithinTolerance) {
  const double tolerance = GetParam();
  for (const ToleranceCase& c : ReferenceCases()) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> path;
    ASSERT_EQ(ApproximateSpline(c.spline, tolerance, path), Outcome::Done);
    // The range comes from the truth, since a spline given by fit points need not carry knots of
    // its own to read a range from.
    const ParameterRange range = SplineRange(c.truth);
    const test::CurveFn curve = Evaluated(c.truth);
    EXPECT_EQ(test::ChainProblem(curve, range.first, range.last, path), "");
    const test::Deviation d = test::Measure(curve, range.first, range.last, path, 20000, 32);
    // The two directions are asserted apart because neither implies the other: a path can leave
    // out a piece of the curve while lying on it, or pass near the whole curve and still stray
    // elsewhere.
    EXPECT_LE(d.curveToPath, tolerance) << path.size() << " segments";
    EXPECT_LE(d.pathToCurve, tolerance) << path.size() << " segments";
  }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, SplineTolerance, ::testing::Values(0.1, 0.01, 0.001));

// Random knots (clamped, unclamped, with corners), weights and degrees 1 to 6.
TEST(SplineRandom, ManySplinesStayWithinTolerance) {
  // The fixed seed repeats the same splines on each run with the same standard library, so the
  // index in a failure message is enough to find the spline again.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double worstShare = 0.0;
  std::size_t segments = 0;
  int fits = 0;
  for (int i = 0; i < 36; ++i) {
    Spline s;
    // Degree and kind both come from i, so they are linked. Weighted splines (i % 4 == 1) and
    // those with corners (i % 4 == 3) get degrees 2, 4 and 6, while plain clamped and unclamped
    // ones get 1, 3 and 5. The pattern repeats after 12, so 36 splines cover it three times.
    s.degree = 1 + i % 6;
    // Degree + 1 is the fewest control points that make a curve, and the random part adds 0 to 11
    // more.
    const int count = s.degree + 1 + static_cast<int>(12 * unit(random));
    for (int k = 0; k < count; ++k) s.control.push_back({200 * unit(random) - 100, 200 * unit(random) - 100});
    if (i % 4 == 1) {
      // Weights run from 0.2 to 5, well above zero, because CheckSpline refuses zero and negative
      // ones.
      for (int k = 0; k < count; ++k) s.weights.push_back(0.2 + 4.8 * unit(random));
    }
    const int knots = count + s.degree + 1;
    if (i % 4 == 2) {
      for (int k = 0; k < knots; ++k) s.knots.push_back(k);  // unclamped
    } else {
      double value = 0.0;
      for (int k = 0; k < knots; ++k) {
        // The first degree + 1 knots stay at 0 and the last degree + 1 share the end value. For
        // degree 2 and 4 control points the 7 knots are 0, 0, 0, a, b, b, b: k = 3 adds a step for
        // the inner knot and k = 4, equal to count, adds the step up to the end. Steps of at least
        // 0.1 keep inner knots distinct.
        const bool clamped = k <= s.degree || k >= count;
        if (!clamped) value += 0.1 + 2.0 * unit(random);
        if (k == count) value += 0.1 + 2.0 * unit(random);
        s.knots.push_back(value);
      }
      // The corner fills indices degree + 1 to 2 * degree, and inner knots end at count - 1. The
      // condition keeps the copies inside that stretch: for degree 4 at least 9 control points are
      // needed, and indices 5 to 8 become equal. With fewer, the copying would reach into the end
      // knots.
      if (i % 4 == 3 && count > s.degree + s.degree) {
        // A corner: one inner knot repeated degree times.
        for (int k = 1; k < s.degree; ++k) s.knots[static_cast<std::size_t>(s.degree + 1 + k)] = s.knots[static_cast<std::size_t>(s.degree + 1)];
      }
    }
    ASSERT_EQ(CheckSpline(s), Outcome::Done) << "spline " << i;
    const ParameterRange range = SplineRange(s);
    for (double tolerance : {0.1, 0.01, 0.001}) {
      SCOPED_TRACE("spline " + std::to_string(i) + " degree " + std::to_string(s.degree) +
                   " tolerance " + std::to_string(tolerance));
      std::vector<Segment> path;
      ASSERT_EQ(ApproximateSpline(s, tolerance, path), Outcome::Done);
      const test::CurveFn curve = Evaluated(s);
      EXPECT_EQ(test::ChainProblem(curve, range.first, range.last, path), "");
      const test::Deviation d = test::Measure(curve, range.first, range.last, path, 12000, 24);
      EXPECT_LE(d.Worst(), tolerance);
      // The share puts all three tolerances on one scale: a deviation of 0.0008 at tolerance 0.001
      // counts as 0.8. It is only printed, to show how much room is left below the limit of 1.
      worstShare = std::max(worstShare, d.Worst() / tolerance);
      segments += path.size();
      ++fits;
    }
  }
  std::printf("%d random spline fits: %zu segments, largest deviation %.3f of the tolerance\n",
              fits, segments, worstShare);
}

// Arcs where the curve is one: NURBS circles give their arcs back.
TEST(SplineCount, ExactCirclesAndLinesComeBackWhole) {
  // The middle weight of a quarter circle is cos 45 degrees. Halfway, the blend gives x = (2.5 +
  // 5w) / (0.5 + 0.5w) = 7.071 and the same for y, a point at radius 10. With weight 1 the curve
  // would be a parabola.
  const double w = std::sqrt(0.5);
  Spline quarter;
  quarter.degree = 2;
  quarter.knots = {0, 0, 0, 1, 1, 1};
  quarter.control = {{10, 0}, {10, 10}, {0, 10}};
  quarter.weights = {1, w, 1};

  // The nine-point NURBS circle: four quarters meeting at double knots.
  Spline circle;
  circle.degree = 2;
  circle.knots = {0, 0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1, 1};
  circle.control = {{5, 0}, {5, 5}, {0, 5}, {-5, 5}, {-5, 0}, {-5, -5}, {0, -5}, {5, -5}, {5, 0}};
  circle.weights = {1, w, 1, w, 1, w, 1, w, 1};

  // All control points satisfy y = 2x, and the inner knot at 1 splits the cubic into two spans.
  // One segment is expected, so the fit has to carry a line across a knot.
  Spline straight;  // a cubic whose control points lie on a line
  straight.degree = 3;
  straight.knots = {0, 0, 0, 0, 1, 2, 2, 2, 2};
  straight.control = {{0, 0}, {1, 2}, {3, 6}, {4, 8}, {6, 12}};

  Spline polyline;  // degree 1: its legs
  polyline.degree = 1;
  polyline.knots = {0, 0, 1, 2, 3, 3};
  polyline.control = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

  const struct {
    const char* name;
    const Spline& spline;
    std::size_t segments;
    bool arcs;
  } cases[] = {
      {"QuarterCircleIsOneArc", quarter, 1, true},
      {"CircleIsTwoHalves", circle, 2, true},
      {"StraightCubicIsOneLine", straight, 1, false},
      {"PolylineIsItsLegs", polyline, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> path;
    ASSERT_EQ(ApproximateSpline(c.spline, 0.001, path), Outcome::Done);
    // The exact count is the point here. A path of many short pieces could also keep within 0.001,
    // and only the count and the arc flag show that the shape was recognised.
    EXPECT_EQ(path.size(), c.segments);
    for (const Segment& s : path) EXPECT_EQ(s.arc, c.arcs);
  }
}

// A control polygon that doubles back: cusps and loops are followed too.
TEST(SplineShape, LoopsCuspsAndCornersStayWithinTolerance) {
  Spline loop;
  loop.degree = 3;
  loop.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  // The second control point lies to the right of the third, so x runs backwards around the middle
  // and the curve crosses itself.
  loop.control = {{0, 0}, {30, 30}, {-10, 30}, {20, 0}};
  Spline cusp;  // symmetric control points: a cusp at the middle
  cusp.degree = 3;
  cusp.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  // At t = 0.5 both derivatives vanish, since the x differences 20, -20, 20 and the y differences
  // 10, 0, -10 cancel. The curve stops at (10, 7.5) and reverses, so no tangent can be taken from
  // the derivative there.
  cusp.control = {{0, 0}, {20, 10}, {0, 10}, {20, 0}};
  Spline corner;  // a knot repeated degree times: a sharp corner
  corner.degree = 2;
  corner.knots = {0, 0, 0, 1, 1, 2, 2, 2};
  // The double knot at 1 makes the curve pass through (10, 0), arriving along (5, -8) and leaving
  // along (5, 8).
  corner.control = {{0, 0}, {5, 8}, {10, 0}, {15, 8}, {20, 0}};
  Spline doubled;  // coincident control points
  doubled.degree = 3;
  doubled.knots = {0, 0, 0, 0, 1, 2, 2, 2, 2};
  // At knot 1 just three control points have influence, and all three are (10, 5). The curve
  // passes through that point with zero speed.
  doubled.control = {{0, 0}, {10, 5}, {10, 5}, {10, 5}, {20, 0}};
  for (const Spline* s : {&loop, &cusp, &corner, &doubled}) {
    for (double tolerance : {0.1, 0.001}) {
      std::vector<Segment> path;
      ASSERT_EQ(ApproximateSpline(*s, tolerance, path), Outcome::Done);
      const ParameterRange range = SplineRange(*s);
      EXPECT_EQ(test::ChainProblem(Evaluated(*s), range.first, range.last, path), "");
      EXPECT_LE(test::Measure(Evaluated(*s), range.first, range.last, path).Worst(), tolerance);
    }
  }
}

TEST(SplineKnots, EmptyKnotsMeanClampedUniform) {
  Spline bare;
  bare.degree = 3;
  bare.control = {{0, 0}, {10, 20}, {20, -5}, {30, 10}, {40, 0}, {50, 15}};
  Spline explicit_ = bare;
  // Six control points of degree 3 need 10 knots: four at each end and two inner ones, which split
  // the range into equal thirds. The path from the spline without knots is measured against this
  // one, so the default has to mean the same curve.
  explicit_.knots = {0, 0, 0, 0, 1.0 / 3, 2.0 / 3, 1, 1, 1, 1};
  std::vector<Segment> path;
  ASSERT_EQ(ApproximateSpline(bare, 0.01, path), Outcome::Done);
  EXPECT_LE(test::Measure(Evaluated(explicit_), 0.0, 1.0, path).Worst(), 0.01);
}

TEST(SplineBadInput, NothingAppendedAndTheReasonGiven) {
  Spline good;
  good.degree = 2;
  good.knots = {0, 0, 0, 1, 2, 2, 2};
  good.control = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
  struct Case {
    const char* name;
    Spline spline;
    double tolerance;
    Outcome expected;
  };
  std::vector<Case> cases;
  // Each case starts from a fresh copy of the good spline, so changes do not add up. The change
  // parameter is auto because every lambda passed in has its own type.
  const auto with = [&](const char* name, auto change, Outcome expected, double tolerance = 0.01) {
    Spline s = good;
    change(s);
    cases.push_back({name, s, tolerance, expected});
  };
  with("DegreeZero", [](Spline& s) { s.degree = 0; }, Outcome::BadDefinition);
  with("DegreeTooHigh", [](Spline& s) { s.degree = 40; }, Outcome::BadDefinition);
  // Nine knots are the right count for 4 control points of degree 4, so the missing fifth control
  // point is the only thing wrong.
  with("FewerControlsThanOrder", [](Spline& s) { s.degree = 4; s.knots = {0, 0, 0, 0, 0, 1, 1, 1, 1}; }, Outcome::BadDefinition);
  with("KnotCountWrong", [](Spline& s) { s.knots.pop_back(); }, Outcome::BadDefinition);
  with("KnotsDecreasing", [](Spline& s) { s.knots[3] = 3; }, Outcome::BadDefinition);
  with("AllKnotsEqual", [](Spline& s) { s.knots.assign(7, 1.0); }, Outcome::BadDefinition);
  // Three equal inner knots at degree 2 would let the curve come apart at that parameter. Two
  // control points are added to keep the count rule, 6 + 2 + 1 = 9 knots, so that the repetition
  // alone is refused.
  with("InnerKnotRepeatedPastDegree", [](Spline& s) {
    s.knots = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    s.control = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}};
  }, Outcome::BadDefinition);
  with("ZeroWeight", [](Spline& s) { s.weights = {1, 0, 1, 1}; }, Outcome::BadDefinition);
  with("NegativeWeight", [](Spline& s) { s.weights = {1, -2, 1, 1}; }, Outcome::BadDefinition);
  with("WeightCountWrong", [](Spline& s) { s.weights = {1, 1}; }, Outcome::BadDefinition);
  with("NaNControl", [](Spline& s) { s.control[1].x = kNaN; }, Outcome::NotFinite);
  with("InfiniteKnot", [](Spline& s) { s.knots.back() = kInf; }, Outcome::NotFinite);
  with("NaNWeight", [](Spline& s) { s.weights = {1, kNaN, 1, 1}; }, Outcome::NotFinite);
  // The definition is well formed but the curve has no length, hence Degenerate and not
  // BadDefinition.
  with("AllControlsAtOnePoint", [](Spline& s) { s.control.assign(4, Vec{3, 4}); }, Outcome::Degenerate);
  with("ZeroTolerance", [](Spline&) {}, Outcome::BadDefinition, 0.0);
  with("NaNTolerance", [](Spline&) {}, Outcome::NotFinite, kNaN);
  with("NoPointsAtAll", [](Spline& s) { s.control.clear(); s.knots.clear(); }, Outcome::BadDefinition);
  // Controls and knots are cleared so that the fit points are what gets judged. One point is
  // Degenerate, while no points at all is BadDefinition.
  with("OneFitPoint", [](Spline& s) { s.control.clear(); s.knots.clear(); s.fit = {{1, 1}}; }, Outcome::Degenerate);
  with("FitPointsAllEqual", [](Spline& s) { s.control.clear(); s.knots.clear(); s.fit = {{1, 1}, {1, 1}, {1, 1}}; }, Outcome::Degenerate);
  with("NaNFitPoint", [](Spline& s) { s.control.clear(); s.knots.clear(); s.fit = {{1, 1}, {kNaN, 1}}; }, Outcome::NotFinite);
  with("InfiniteTangent", [](Spline& s) { s.control.clear(); s.knots.clear(); s.fit = {{0, 0}, {5, 1}}; s.hasStartTangent = true; s.startTangent = {kInf, 0}; }, Outcome::NotFinite);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path starts with one segment, so the size check catches a call that clears the caller's
    // path as well as one that appends to it.
    std::vector<Segment> path(1);
    EXPECT_EQ(ApproximateSpline(c.spline, c.tolerance, path), c.expected);
    EXPECT_EQ(path.size(), 1u);
  }
}

// Control points that do not make a curve give way to the fit points, as
// when a writer gets the knots wrong but also lists the points it was drawn through.
TEST(SplineBadInput, BrokenControlsFallBackToFitPoints) {
  Spline s;
  s.degree = 3;
  s.control = {{0, 0}, {10, 10}};
  s.knots = {0, 1};
  s.fit = {{0, 0}, {10, 10}, {20, 0}};
  std::vector<Segment> path;
  EXPECT_EQ(ApproximateSpline(s, 0.01, path), Outcome::Done);
  // The end tells which definition was used: the fit points stop at x = 20, the broken control
  // points at x = 10.
  EXPECT_NEAR(path.back().end.x, 20.0, 1e-12);
}

TEST(SplineBadInput, CapStopsTheFitAndAppendsNothing) {
  const Spline& s = test::LoadReference().splines.front().spline;
  std::vector<Segment> path(3);
  // At most 4 segments are allowed, too few for 1e-6. The three segments already in the path must
  // be all that remains, with no partial result left behind.
  EXPECT_EQ(ApproximateSpline(s, 1e-6, path, 4), Outcome::TooMany);
  EXPECT_EQ(path.size(), 3u);
}

// A long spline stays within tolerance along its whole length, each of its
// spans judged on samples of its own.
TEST(SplineLong, ThousandsOfSpansStayWithinTolerance) {
  std::mt19937 random(5);
  std::normal_distribution<double> step(0.0, 1.0);
  Spline s;
  s.degree = 3;
  Vec at{0, 0};
  for (int i = 0; i < 3000; ++i) {
    at = at + Vec{2.0 + 0.5 * step(random), 3.0 * step(random)};
    s.control.push_back(at);
  }
  s.knots.assign(4, 0.0);
  // Four zeros, the knots 1 to 2996 and four times 2997 make 3004, which is 3000 + 3 + 1. That
  // gives 2997 spans of length 1.
  for (int i = 1; i < 3000 - 3; ++i) s.knots.push_back(i);
  s.knots.insert(s.knots.end(), 4, 2997.0);
  std::vector<Segment> path;
  ASSERT_EQ(ApproximateSpline(s, 0.01, path), Outcome::Done);
  const ParameterRange range = SplineRange(s);
  EXPECT_EQ(test::ChainProblem(Evaluated(s), range.first, range.last, path), "");
  EXPECT_LE(test::Measure(Evaluated(s), range.first, range.last, path, 300000, 16).Worst(), 0.01);
  std::printf("3000 control points: %zu segments\n", path.size());
}

}  // namespace
}  // namespace dxfcut::geom
