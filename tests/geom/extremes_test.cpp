// SPDX-License-Identifier: MIT
// Inputs at the edges of what doubles hold, and random garbage: every call
// returns, says why when it refuses, and what it does give is a clean chain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "deviation.h"
#include "geom/ellipse.h"
#include "geom/spline.h"
#include "geom/transform.h"

namespace dxfcut::geom {
namespace {

// Feeds extreme and random input to the ellipse, spline and segment-transform approximations and
// checks the path they leave against the outcome they report. Broken turns a path's first defect
// into text, so comparing it with an empty string both tests the path and prints the reason. The
// table expects one exact outcome per case. The random test accepts any outcome, but Done must
// come with a filled path and a refusal with an empty one.
constexpr double kPi = std::numbers::pi;

// Finite, chained (each start the last end), no arc whose ends coincide.
std::string Broken(const std::vector<Segment>& path) {
  for (std::size_t k = 0; k < path.size(); ++k) {
    const Segment& s = path[k];
    // Finiteness is checked before chaining because NaN differs even from itself and would
    // otherwise be reported as a broken chain. A line's centre is ignored.
    if (!IsFinite(s.start) || !IsFinite(s.end) || (s.arc && !IsFinite(s.centre))) {
      return "segment " + std::to_string(k) + " not finite";
    }
    // Compared exactly, without slack: a segment must start on the very numbers the last one ended
    // on. The last end is not held against the first start, so open paths pass too.
    if (k > 0 && (s.start.x != path[k - 1].end.x || s.start.y != path[k - 1].end.y)) {
      return "segment " + std::to_string(k) + " not chained";
    }
    // Equal ends could mean no turn or a full one, so a whole ellipse has to come as at least two
    // arcs.
    if (s.arc && s.start.x == s.end.x && s.start.y == s.end.y) {
      return "arc " + std::to_string(k) + " without ends";
    }
  }
  return "";
}

TEST(Extremes, EllipsesAtTheEdgesOfDoubles) {
  const struct {
    const char* name;
    Vec centre;
    Vec major;
    double ratio;
    double tolerance;
    Outcome expected;
  } cases[] = {
      {"SmallerThanTheTolerance", {0, 0}, {1e-6, 0}, 0.5, 0.01, Outcome::Done},
      // Pieces under a picometre count as no length: nothing to cut.
      {"Microscopic", {0, 0}, {1e-200, 0}, 0.5, 1e-203, Outcome::Degenerate},
      {"HugeAxis", {0, 0}, {1e300, 0}, 0.5, 0.01, Outcome::NotFinite},
      {"HugeRatio", {0, 0}, {10, 0}, 1e300, 0.01, Outcome::NotFinite},
      {"FarAwayBelowResolution", {1e15, 1e15}, {10, 0}, 0.5, 1e-4, Outcome::ToleranceUnreachable},
      {"ToleranceFinerThanDoubles", {0, 0}, {10, 0}, 0.5, 1e-300, Outcome::ToleranceUnreachable},
      {"ToleranceHuge", {0, 0}, {10, 0}, 0.5, 1e300, Outcome::Done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Segment> path;
    EXPECT_EQ(ApproximateEllipse(c.centre, c.major, c.ratio, 0, 2 * kPi, c.tolerance, path),
              c.expected);
    EXPECT_EQ(Broken(path), "");
    // A refusal must not leave the pieces made before it in the path.
    if (c.expected != Outcome::Done) {
      EXPECT_TRUE(path.empty());
    }
  }
}

// The ellipse smaller than the tolerance is still cut round: its halves' biarcs.
TEST(Extremes, TinyEllipseStaysOnItsOwnScale) {
  std::vector<Segment> path;
  ASSERT_EQ(ApproximateEllipse({5, 5}, {1e-6, 0}, 0.5, 0, 2 * kPi, 0.01, path), Outcome::Done);
  for (const Segment& s : path) {
    // The tolerance of 0.01 is 10000 times the major axis of 1e-6, so a path could keep to it and
    // still lie far outside the ellipse. The bound of 2e-6 ties the points to the ellipse's own
    // size.
    EXPECT_LT(std::hypot(s.start.x - 5, s.start.y - 5), 2e-6);
  }
}

TEST(Extremes, RandomGarbageNeverBreaksTheFit) {
  // The fixed seed repeats the same inputs on every run of a build, so the traced iteration number
  // is enough to find a failure again.
  std::mt19937 random(99);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto wild = [&]() {
    // Of the values, 2% each are NaN, infinity, huge (up to 5e199 either way) and exactly zero;
    // the other 92% lie between -100 and 100.
    const double pick = unit(random);
    if (pick < 0.02) return std::numeric_limits<double>::quiet_NaN();
    if (pick < 0.04) return std::numeric_limits<double>::infinity();
    if (pick < 0.06) return 1e200 * (unit(random) - 0.5);
    if (pick < 0.08) return 0.0;
    return 200 * unit(random) - 100;
  };
  int done = 0;
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE(i);
    Spline s;
    // Truncation gives 0 to 8, so the degree runs from -1 to 7 and takes in values no spline can
    // have.
    s.degree = static_cast<int>(9 * unit(random)) - 1;
    const int count = static_cast<int>(12 * unit(random));
    for (int k = 0; k < count; ++k) s.control.push_back({wild(), wild()});
    // A B-spline needs control points + degree + 1 knots; one time in ten there is one too many.
    const int knots = count + s.degree + 1 + (unit(random) < 0.1 ? 1 : 0);
    double knot = 0.0;
    for (int k = 0; k < knots && knots < 100; ++k) {
      // Three steps in ten repeat the knot and a few go back by 1, so knot vectors with multiple
      // and with falling knots both occur.
      knot += unit(random) < 0.3 ? 0.0 : (unit(random) < 0.05 ? -1.0 : unit(random));
      s.knots.push_back(knot);
    }
    if (unit(random) < 0.3) {
      for (int k = 0; k < count; ++k) s.weights.push_back(unit(random) < 0.05 ? 0.0 : 0.01 + 5 * unit(random));
    }
    if (unit(random) < 0.3) {
      // The bound is drawn anew before each pass, so there is at least one fit point and at most
      // eight.
      for (int k = 0; k < 1 + static_cast<int>(8 * unit(random)); ++k) s.fit.push_back({wild(), wild()});
      s.closed = unit(random) < 0.3;
    }
    std::vector<Segment> path;
    const Outcome outcome = ApproximateSpline(s, unit(random) < 0.1 ? 1e-6 : 0.05, path, 20000);
    EXPECT_EQ(Broken(path), "");
    if (outcome == Outcome::Done) {
      ++done;
      EXPECT_FALSE(path.empty());
    } else {
      EXPECT_TRUE(path.empty()) << OutcomeName(outcome);
    }

    std::vector<Segment> arcs;
    const Outcome ellipse =
        ApproximateEllipse({wild(), wild()}, {wild(), wild()}, wild() / 50, wild(), wild(),
                           unit(random) < 0.1 ? 1e-9 : 0.05, arcs, 20000);
    EXPECT_EQ(Broken(arcs), "");
    // Compares two truths, so both Done with an empty path and a refusal with a filled one fail.
    EXPECT_EQ(ellipse == Outcome::Done, !arcs.empty());

    std::vector<Segment> image;
    // Ends and centre are drawn independently, so the ends as a rule lie at different distances
    // from the centre.
    const Segment arc = ArcSegment({wild(), wild()}, {wild(), wild()}, {wild(), wild()}, unit(random) < 0.5);
    // Dividing by 50 brings ordinary values to between -2 and 2, while NaN and infinity pass
    // through unchanged.
    const Transform t{wild() / 50, wild() / 50, wild() / 50, wild() / 50, wild(), wild()};
    const Outcome placed = TransformSegment(t, arc, 0.05, image, 20000);
    EXPECT_EQ(Broken(image), "");
    EXPECT_EQ(placed == Outcome::Done, !image.empty());
  }
  std::printf("%d of 600 random splines approximated, the rest refused with a reason\n", done);
}

}  // namespace
}  // namespace dxfcut::geom
