// SPDX-License-Identifier: MIT
// Separate contours: chaining by endpoints, notes, nesting order, start
// vertices, directions and the figures, with expectations worked out by hand,
// and randomized drawings checked against a brute-force containment test.
#include "path/contours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "support/split_mix.h"
#include "test_pieces.h"

namespace dxfcut {
namespace {

constexpr double kPi = std::numbers::pi;

using test::TableOf;
using test::TestPiece;

ContourPlan PlanContours(const std::vector<TestPiece>& pieces, const ContourOptions& options) {
  return dxfcut::PlanContours(TableOf(pieces), options);
}

TestPiece Seg(double x0, double y0, double x1, double y1) {
  TestPiece p;
  p.start = {x0, y0};
  p.end = {x1, y1};
  p.shape = {p.start, p.end};
  p.length = std::hypot(x1 - x0, y1 - y0);
  return p;
}

// Segments through the points in turn; `close` adds the one back to the first.
void AddPath(std::vector<TestPiece>& pieces, std::initializer_list<ContourPoint> points, bool close = true) {
  const std::vector<ContourPoint> p(points);
  for (std::size_t i = 0; i + 1 < p.size(); ++i) pieces.push_back(Seg(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y));
  if (close) pieces.push_back(Seg(p.back().x, p.back().y, p.front().x, p.front().y));
}

// Square x0..x1, y0..y1 as four lines, counter-clockwise from (x0, y0) or clockwise.
void AddSquare(std::vector<TestPiece>& pieces, double x0, double y0, double x1, double y1, bool ccw = true) {
  if (ccw)
    AddPath(pieces, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  else
    AddPath(pieces, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

// A whole circle as one piece from angle 0, counter-clockwise, finely sampled.
TestPiece Circle(double cx, double cy, double r, int samples = 360) {
  TestPiece p;
  for (int i = 0; i <= samples; ++i) {
    const double a = 2 * kPi * i / samples;
    p.shape.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  p.shape.back() = p.shape.front();
  p.start = p.end = p.shape.front();
  p.length = 2 * kPi * r;
  return p;
}

ContourPoint StartOf(const std::vector<TestPiece>& pieces, const ContourStep& s) {
  return s.reversed ? pieces[s.piece].end : pieces[s.piece].start;
}
ContourPoint EndOf(const std::vector<TestPiece>& pieces, const ContourStep& s) {
  return s.reversed ? pieces[s.piece].start : pieces[s.piece].end;
}

double Gap(ContourPoint a, ContourPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The contour's path in cutting sense, from the pieces' shapes.
std::vector<ContourPoint> PathOf(const std::vector<TestPiece>& pieces, const Contour& c) {
  std::vector<ContourPoint> path;
  for (const ContourStep& s : c.steps) {
    std::vector<ContourPoint> shape = pieces[s.piece].shape;
    if (s.reversed) std::reverse(shape.begin(), shape.end());
    path.insert(path.end(), shape.begin(), shape.end());
  }
  return path;
}

double SignedArea(const std::vector<ContourPoint>& p) {
  double twice = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const ContourPoint a = p[i];
    const ContourPoint b = p[(i + 1) % p.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

// Plain even-odd test, kept apart from the library's banded one.
bool InsidePolygon(const std::vector<ContourPoint>& poly, ContourPoint q) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const ContourPoint a = poly[i];
    const ContourPoint b = poly[j];
    if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// Pieces of a contour, sorted, as "0 1 2" with a trailing "closed"/"open".
std::string Pieces(const Contour& c) {
  std::vector<std::size_t> ids;
  for (const ContourStep& s : c.steps) ids.push_back(s.piece);
  std::sort(ids.begin(), ids.end());
  std::string text;
  for (const std::size_t id : ids) text += std::to_string(id) + " ";
  return text + (c.closed ? "closed" : "open");
}

std::vector<std::string> AllPieces(const ContourPlan& plan) {
  std::vector<std::string> all;
  for (const Contour& c : plan.contours) all.push_back(Pieces(c));
  std::sort(all.begin(), all.end());
  return all;
}

// What holds for every plan: each piece cut once or noted as left out; steps
// joined within the tolerance; closed contours end where they start; the
// figures add up.
void CheckPlan(const std::vector<TestPiece>& pieces, const ContourPlan& plan, const ContourOptions& options) {
  std::vector<int> seen(pieces.size(), 0);
  double cut = 0, travel = 0;
  ContourPoint tool = options.start;
  for (const Contour& c : plan.contours) {
    ASSERT_FALSE(c.steps.empty());
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      ++seen[c.steps[k].piece];
      cut += pieces[c.steps[k].piece].length;
      if (k > 0) {
        EXPECT_LE(Gap(EndOf(pieces, c.steps[k - 1]), StartOf(pieces, c.steps[k])), options.joinTolerance);
      }
    }
    if (c.closed) {
      EXPECT_LE(Gap(EndOf(pieces, c.steps.back()), StartOf(pieces, c.steps.front())), options.joinTolerance);
    }
    travel += Gap(tool, StartOf(pieces, c.steps.front()));
    tool = EndOf(pieces, c.steps.back());
  }
  for (const ContourNote& n : plan.notes)
    if (n.kind != ContourNote::Junction) ++seen[n.piece];
  for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(seen[i], 1) << "piece " << i;
  EXPECT_NEAR(plan.cutLength, cut, 1e-9 * (1 + cut));
  EXPECT_NEAR(plan.travelLength, travel, 1e-9 * (1 + travel));
}

// Brute force over all pairs: whatever lies wholly inside a closed contour
// comes before it, and depth counts the closed contours around.
void CheckNesting(const std::vector<TestPiece>& pieces, const ContourPlan& plan) {
  std::vector<std::vector<ContourPoint>> paths;
  for (const Contour& c : plan.contours) paths.push_back(PathOf(pieces, c));
  std::vector<int> around(paths.size(), 0);
  for (std::size_t a = 0; a < paths.size(); ++a) {
    if (!plan.contours[a].closed) continue;
    for (std::size_t b = 0; b < paths.size(); ++b) {
      if (a == b) continue;
      if (plan.contours[b].closed && std::abs(SignedArea(paths[b])) >= std::abs(SignedArea(paths[a]))) continue;
      const bool inside =
          std::all_of(paths[b].begin(), paths[b].end(), [&](ContourPoint q) { return InsidePolygon(paths[a], q); });
      if (!inside) continue;
      EXPECT_LT(b, a) << "contour " << b << " inside " << a;
      ++around[b];
    }
  }
  for (std::size_t b = 0; b < paths.size(); ++b) EXPECT_EQ(plan.contours[b].depth, around[b]) << "contour " << b;
}

// ---- chaining and notes ----------------------------------------------------

struct NoteWant {
  ContourNote::Kind kind;
  std::size_t piece;
  double x, y;
  int ends;
};

struct ChainCase {
  const char* name;
  std::vector<TestPiece> pieces;
  std::vector<std::string> contours;  // sorted, as Pieces() writes them
  std::vector<NoteWant> notes;        // in the plan's order
};

std::vector<ChainCase> ChainCases() {
  std::vector<ChainCase> cases;
  {
    // Inkscape's R12 export closes each path with a zero-length LINE.
    ChainCase c{"ClosingZeroLengthLine", {}, {"0 1 2 3 closed"}, {{ContourNote::ZeroLength, 4, 0, 0, 0}}};
    AddSquare(c.pieces, 0, 0, 10, 10);
    c.pieces.push_back(Seg(0, 0, 0, 0));
    cases.push_back(c);
  }
  {
    // 0.005 mm between two lines: left out, and the chain holds across it.
    ChainCase c{"PieceShorterThanToleranceInChain",
                {Seg(0, 0, 10, 0), Seg(10, 0, 10.005, 0), Seg(10.005, 0, 20, 0)},
                {"0 2 open"},
                {{ContourNote::ZeroLength, 1, 10, 0, 0}}};
    cases.push_back(c);
  }
  {
    // pstoedit-like polygon of 0.1 mm segments, joints 0.004 mm apart.
    ChainCase c{"TenthMillimetreSegments", {}, {}, {}};
    const int n = 126;  // 2 pi r / 0.1 with r = 2
    std::string ids;
    for (int i = 0; i < n; ++i) {
      const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n;
      const double jitter = i % 2 == 0 ? 0.004 : 0.0;
      c.pieces.push_back(Seg(2 * std::cos(a0), 2 * std::sin(a0), 2 * std::cos(a1) + jitter, 2 * std::sin(a1)));
      ids += std::to_string(i) + " ";
    }
    c.contours = {ids + "closed"};
    cases.push_back(c);
  }
  cases.push_back({"ThreeEndsMeet",
                   {Seg(0, 0, 10, 0), Seg(10, 0, 20, 0), Seg(10, 0.003, 10, 10)},
                   {"0 open", "1 open", "2 open"},
                   {{ContourNote::Junction, 0, 10, 0, 3}}});
  {
    // Two rooms sharing a wall: the wall and each room's rest are contours.
    ChainCase c{"SharedEdge",
                {},
                {"0 open", "1 2 3 open", "4 5 6 open"},
                {{ContourNote::Junction, 0, 10, 0, 3}, {ContourNote::Junction, 0, 10, 10, 3}}};
    AddPath(c.pieces, {{10, 0}, {10, 10}}, false);
    AddPath(c.pieces, {{10, 10}, {0, 10}, {0, 0}, {10, 0}}, false);
    AddPath(c.pieces, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}, false);
    cases.push_back(c);
  }
  cases.push_back({"CrossingOfFour",
                   {Seg(0, 0, 5, 5), Seg(10, 10, 5, 5), Seg(5, 5, 0, 10), Seg(5, 5, 10, 0)},
                   {"0 open", "1 open", "2 open", "3 open"},
                   {{ContourNote::Junction, 0, 5, 5, 4}}});
  {
    // Two squares touching at a corner: a junction, and each square closed.
    ChainCase c{
        "SquaresTouchingAtCorner", {}, {"0 1 2 3 closed", "4 5 6 7 closed"}, {{ContourNote::Junction, 1, 10, 10, 4}}};
    AddSquare(c.pieces, 0, 0, 10, 10);
    AddSquare(c.pieces, 10, 10, 20, 20);
    cases.push_back(c);
  }
  {
    ChainCase c{"EdgeDrawnTwiceReversed", {}, {"0 1 2 3 closed"}, {{ContourNote::Duplicate, 4, 10, 10, 0}}};
    AddSquare(c.pieces, 0, 0, 10, 10);
    c.pieces.push_back(Seg(10, 10, 10, 0));
    cases.push_back(c);
  }
  {
    // A circle drawn twice, its copy sampled differently.
    ChainCase c{"CircleDrawnTwice",
                {Circle(5, 5, 3, 360), Circle(5, 5, 3, 1000)},
                {"0 closed"},
                {{ContourNote::Duplicate, 1, 8, 5, 0}}};
    cases.push_back(c);
  }
  {
    // The same ends, another path: a D shape, both cut.
    ChainCase c{"SameEndsOtherPath", {Seg(0, -5, 0, 5)}, {"0 1 closed"}, {}};
    TestPiece arc;
    for (int i = 0; i <= 90; ++i) {
      const double a = kPi / 2 - kPi * i / 90;
      arc.shape.push_back({5 * std::cos(a), 5 * std::sin(a)});
    }
    arc.start = arc.shape.front() = {0, 5};
    arc.end = arc.shape.back() = {0, -5};
    arc.length = 5 * kPi;
    c.pieces.push_back(arc);
    cases.push_back(c);
  }
  {
    // A line a little off the other (0.05 mm at its middle) is no copy.
    // Both ends are shared: one closed contour of the two.
    ChainCase c{"NearlySameLine", {Seg(0, 0, 10, 0)}, {"0 1 closed"}, {}};
    TestPiece bent = Seg(10, 0, 0, 0);
    bent.shape = {{10, 0}, {5, 0.05}, {0, 0}};
    c.pieces.push_back(bent);
    cases.push_back(c);
  }
  return cases;
}

TEST(ContourChains, PiecesNotesAndContours) {
  for (const ChainCase& c : ChainCases()) {
    SCOPED_TRACE(c.name);
    ContourOptions options;
    const ContourPlan plan = PlanContours(c.pieces, options);
    CheckPlan(c.pieces, plan, options);
    EXPECT_EQ(AllPieces(plan), c.contours);
    ASSERT_EQ(plan.notes.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      EXPECT_EQ(plan.notes[i].kind, c.notes[i].kind) << i;
      EXPECT_EQ(plan.notes[i].piece, c.notes[i].piece) << i;
      EXPECT_NEAR(plan.notes[i].at.x, c.notes[i].x, 0.01) << i;
      EXPECT_NEAR(plan.notes[i].at.y, c.notes[i].y, 0.01) << i;
      EXPECT_EQ(plan.notes[i].ends, c.notes[i].ends) << i;
    }
  }
}

// ---- order -----------------------------------------------------------------

// Each contour by the first piece it holds, in cutting order.
std::vector<std::size_t> FirstPieces(const ContourPlan& plan) {
  std::vector<std::size_t> order;
  for (const Contour& c : plan.contours) {
    std::size_t least = c.steps.front().piece;
    for (const ContourStep& s : c.steps) least = std::min<std::size_t>(least, s.piece);
    order.push_back(least);
  }
  return order;
}

TEST(ContourOrder, PlateWithFourHolesCutsHolesFirst) {
  // Plate 0..200 x 0..100, pieces 0-3; holes near its corners, pieces 4-7,
  // 8-11, 12-15 and a circle, 16. Tool starts outside at (-50, -50).
  std::vector<TestPiece> pieces;
  AddSquare(pieces, 0, 0, 200, 100);
  AddSquare(pieces, 10, 10, 30, 30, false);
  AddSquare(pieces, 170, 10, 190, 30, false);
  AddSquare(pieces, 170, 70, 190, 90, false);
  pieces.push_back(Circle(20, 80, 10));
  ContourOptions options;
  options.start = {-50, -50};
  for (const int budget : {0, 200}) {
    SCOPED_TRACE(budget);
    options.improveBudget = budget;
    const ContourPlan plan = PlanContours(pieces, options);
    CheckPlan(pieces, plan, options);
    // One contour per hole and one for the plate: travel only between them.
    ASSERT_EQ(plan.contours.size(), 5u);
    EXPECT_EQ(FirstPieces(plan).back(), 0u);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_TRUE(plan.contours[k].closed);
      EXPECT_EQ(plan.contours[k].depth, 1);
    }
    EXPECT_EQ(plan.contours[4].depth, 0);
    EXPECT_EQ(plan.contours[4].steps.size(), 4u);
    // From (-50, -50): lower left hole at (10, 10), circle at (30, 80) 72.8
    // away, upper right at (170, 70) 140.4 away (lower right: 148.7), lower
    // right at (170, 30), then the plate from its corner (200, 0), 42.4 away.
    // Going round the other way travels 481 mm instead of 380.
    EXPECT_EQ(FirstPieces(plan), (std::vector<std::size_t>{4, 16, 12, 8, 0}));
    EXPECT_EQ(StartOf(pieces, plan.contours[4].steps.front()).x, 200);
    EXPECT_EQ(StartOf(pieces, plan.contours[4].steps.front()).y, 0);
  }
}

TEST(ContourOrder, NestingByDepth) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> squares;  // x0 y0 x1 y1, drawn outer first
    std::vector<int> depth;                    // by square
    std::vector<std::size_t> order;            // squares in cutting order
  };
  const std::vector<Case> cases = {
      // Expected orders are nearest first from (0, 0).
      {"ThreeDeepIslands",
       {{0, 0, 100, 100}, {10, 10, 90, 90}, {20, 20, 80, 80}, {30, 30, 70, 70}},
       {0, 1, 2, 3},
       {3, 2, 1, 0}},
      // Islands in two holes of one plate: each before its hole, holes before the plate.
      {"IslandsInTwoHoles",
       {{0, 0, 100, 50}, {10, 10, 40, 40}, {60, 10, 90, 40}, {20, 20, 30, 30}, {70, 20, 80, 30}},
       {0, 1, 1, 2, 2},
       {3, 1, 4, 2, 0}},
      // Drawn inner first, so that the order does not follow the drawing.
      {"DrawnInnerFirst", {{30, 30, 70, 70}, {20, 20, 80, 80}, {0, 0, 100, 100}}, {2, 1, 0}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TestPiece> pieces;
    for (const auto& s : c.squares) AddSquare(pieces, s[0], s[1], s[2], s[3]);
    for (const int budget : {0, 200}) {
      SCOPED_TRACE(budget);
      ContourOptions options;
      options.improveBudget = budget;
      const ContourPlan plan = PlanContours(pieces, options);
      CheckPlan(pieces, plan, options);
      CheckNesting(pieces, plan);
      ASSERT_EQ(plan.contours.size(), c.squares.size());
      std::vector<std::size_t> order;
      for (const std::size_t first : FirstPieces(plan)) order.push_back(first / 4);
      if (budget == 0) {
        EXPECT_EQ(order, c.order);
      }
      for (std::size_t k = 0; k < plan.contours.size(); ++k) EXPECT_EQ(plan.contours[k].depth, c.depth[order[k]]);
    }
  }
}

TEST(ContourOrder, OpenContoursInsideAreCutBeforeTheClosedAround) {
  // Plate 0..100 (pieces 0-3) with a hole (4-7); an open slot inside the
  // plate (8-9), an open mark inside the hole (10), an open line outside (11).
  std::vector<TestPiece> pieces;
  AddSquare(pieces, 0, 0, 100, 100);
  AddSquare(pieces, 60, 60, 90, 90);
  AddPath(pieces, {{20, 20}, {40, 20}, {40, 40}}, false);
  pieces.push_back(Seg(70, 75, 80, 75));
  pieces.push_back(Seg(150, 0, 150, 100));
  ContourOptions options;
  options.start = {200, 60};
  std::vector<double> travel;
  for (const int budget : {0, 200}) {
    SCOPED_TRACE(budget);
    options.improveBudget = budget;
    const ContourPlan plan = PlanContours(pieces, options);
    CheckPlan(pieces, plan, options);
    ASSERT_EQ(plan.contours.size(), 5u);
    const std::vector<std::size_t> order = FirstPieces(plan);
    const auto at = [&](std::size_t piece) { return std::find(order.begin(), order.end(), piece) - order.begin(); };
    EXPECT_LT(at(10), at(4));  // mark before its hole
    EXPECT_LT(at(4), at(0));   // hole before the plate
    EXPECT_LT(at(8), at(0));   // slot before the plate
    // The line outside is nearest the tool and holds nothing: first.
    EXPECT_EQ(order.front(), 11u);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t piece = order[k];
      const int want = piece == 0 ? 0 : piece == 4 ? 1 : piece == 8 ? 1 : piece == 10 ? 2 : 0;
      EXPECT_EQ(plan.contours[k].depth, want) << piece;
    }
    // Nearest first starts the open line at its end nearer the tool, (150,
    // 100), drawn the other way. Improved, it starts at (150, 0), 14 mm
    // further, and ends 28 mm nearer the mark it goes to next.
    const Contour& line = plan.contours.front();
    EXPECT_EQ(line.steps.front().reversed, budget == 0);
    EXPECT_EQ(StartOf(pieces, line.steps.front()).y, budget == 0 ? 100 : 0);
    travel.push_back(plan.travelLength);
  }
  EXPECT_LT(travel[1], travel[0]);
}

TEST(ContourOrder, LargeOutlineHoldsWhatIsInsideItsCurveOnly) {
  // A circle of 720 edges (banded test); one square inside near its edge,
  // one in the corner of its box but outside it.
  std::vector<TestPiece> pieces = {Circle(0, 0, 50, 720)};
  AddSquare(pieces, 40, -2, 44, 2);   // inside: x 40..44 < 50
  AddSquare(pieces, 40, 40, 44, 44);  // outside: the corner 40,40 is 56.6 from the centre
  ContourOptions options;
  const ContourPlan plan = PlanContours(pieces, options);
  CheckPlan(pieces, plan, options);
  ASSERT_EQ(plan.contours.size(), 3u);
  for (const Contour& c : plan.contours) {
    const std::size_t first = c.steps.front().piece;
    const int want = first >= 1 && first <= 4 ? 1 : 0;
    EXPECT_EQ(c.depth, want) << first;
  }
  const std::vector<std::size_t> order = FirstPieces(plan);
  EXPECT_LT(std::find(order.begin(), order.end(), 1) - order.begin(),
            std::find(order.begin(), order.end(), 0) - order.begin());
}

TEST(ContourOrder, ClosedContourStartsAtVertexNearestTheTool) {
  // Hexagon-like outline of six pieces; vertices by piece start.
  std::vector<TestPiece> pieces;
  AddPath(pieces, {{0, 0}, {10, 0}, {15, 8}, {10, 16}, {0, 16}, {-5, 8}});
  struct Case {
    ContourPoint tool;
    ContourPoint first;
  };
  const Case cases[] = {
      {{-100, -100}, {0, 0}}, {{12, -5}, {10, 0}}, {{16, 7}, {15, 8}},
      {{12, 40}, {10, 16}},   {{-1, 17}, {0, 16}}, {{-5.5, 8}, {-5, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool.x << "," << c.tool.y);
    ContourOptions options;
    options.start = c.tool;
    const ContourPlan plan = PlanContours(pieces, options);
    CheckPlan(pieces, plan, options);
    ASSERT_EQ(plan.contours.size(), 1u);
    const ContourPoint first = StartOf(pieces, plan.contours[0].steps.front());
    EXPECT_EQ(first.x, c.first.x);
    EXPECT_EQ(first.y, c.first.y);
  }
}

// ---- direction ---------------------------------------------------------------

TEST(Direction, EachSettingOnAnOutlineAndAHole) {
  // Outline drawn clockwise but for one piece (drawn the other way); hole
  // drawn counter-clockwise; a circle island in the hole, drawn counter-clockwise.
  std::vector<TestPiece> pieces;
  AddSquare(pieces, 0, 0, 100, 100, false);
  std::swap(pieces[1].start, pieces[1].end);
  std::reverse(pieces[1].shape.begin(), pieces[1].shape.end());
  AddSquare(pieces, 20, 20, 80, 80, true);
  pieces.push_back(Circle(50, 50, 10));
  struct Case {
    Direction direction;
    int outline, hole, island;  // sign of the signed area of each
  };
  const Case cases[] = {
      {Direction::AsDrawn, -1, +1, +1}, {Direction::Cw, -1, -1, -1},           {Direction::Ccw, +1, +1, +1},
      {Direction::Climb, -1, +1, -1},   {Direction::Conventional, +1, -1, +1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    ContourOptions options;
    options.direction = c.direction;
    const ContourPlan plan = PlanContours(pieces, options);
    CheckPlan(pieces, plan, options);
    ASSERT_EQ(plan.contours.size(), 3u);
    const std::vector<std::size_t> order = FirstPieces(plan);
    ASSERT_EQ(order, (std::vector<std::size_t>{8, 4, 0}));
    const auto sign = [&](std::size_t k) { return SignedArea(PathOf(pieces, plan.contours[k])) > 0 ? 1 : -1; };
    EXPECT_EQ(sign(0), c.island);
    EXPECT_EQ(sign(1), c.hole);
    EXPECT_EQ(sign(2), c.outline);
  }
}

// ---- figures ---------------------------------------------------------------

TEST(ContourFigures, CutAndTravelLengthsByHand) {
  // Plate 0..100 x 0..50 (300 mm), square hole 10..20 (40 mm), circle hole
  // r 5 at (80, 20) starting at (85, 20) (10 pi mm). From (0, 0): to the
  // hole corner (10, 10), sqrt(200); on to (85, 20), sqrt(75^2 + 10^2); then
  // to the plate corner (100, 0), sqrt(15^2 + 20^2) = 25.
  std::vector<TestPiece> pieces;
  AddSquare(pieces, 0, 0, 100, 50);
  AddSquare(pieces, 10, 10, 20, 20);
  pieces.push_back(Circle(80, 20, 5));
  const double cut = 300 + 40 + 10 * kPi;
  const double travel = std::sqrt(200.0) + std::sqrt(5725.0) + 25;
  for (const int budget : {0, 200}) {
    SCOPED_TRACE(budget);
    ContourOptions options;
    options.improveBudget = budget;
    const ContourPlan plan = PlanContours(pieces, options);
    CheckPlan(pieces, plan, options);
    EXPECT_NEAR(plan.cutLength, cut, 1e-9);
    EXPECT_NEAR(plan.travelLength, travel, 1e-9);
    EXPECT_EQ(FirstPieces(plan), (std::vector<std::size_t>{4, 8, 0}));
  }
}

TEST(ContourFigures, EmptyAndAllLeftOut) {
  ContourOptions options;
  const ContourPlan empty = PlanContours(std::vector<TestPiece>{}, options);
  EXPECT_TRUE(empty.contours.empty());
  EXPECT_EQ(empty.cutLength, 0);
  EXPECT_EQ(empty.travelLength, 0);
  const std::vector<TestPiece> dots = {Seg(1, 1, 1, 1), Seg(5, 5, 5.001, 5)};
  const ContourPlan plan = PlanContours(dots, options);
  EXPECT_TRUE(plan.contours.empty());
  ASSERT_EQ(plan.notes.size(), 2u);
  EXPECT_EQ(plan.notes[0].kind, ContourNote::ZeroLength);
  EXPECT_EQ(plan.notes[1].kind, ContourNote::ZeroLength);
  EXPECT_EQ(plan.travelLength, 0);
}

// ---- randomized ------------------------------------------------------------

using Rng = test::SplitMix;

// Plates with holes and islands, loose lines, T junctions, copies and dots,
// pieces shuffled and some reversed, joints off by up to 0.004 mm.
std::vector<TestPiece> RandomDrawing(Rng& rng, int plates) {
  std::vector<TestPiece> pieces;
  const auto jitter = [&] { return rng.Uniform(-0.002, 0.002); };
  const auto ring = [&](double cx, double cy, double r, int sides) {
    const double turn = rng.Uniform(0, 2 * kPi);
    std::vector<ContourPoint> p;
    for (int i = 0; i < sides; ++i) {
      const double a = turn + 2 * kPi * i / sides;
      p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    for (int i = 0; i < sides; ++i) {
      const ContourPoint a = p[static_cast<std::size_t>(i)];
      const ContourPoint b = p[static_cast<std::size_t>((i + 1) % sides)];
      pieces.push_back(Seg(a.x + jitter(), a.y + jitter(), b.x + jitter(), b.y + jitter()));
    }
  };
  for (int k = 0; k < plates; ++k) {
    const double cx = (k % 5) * 400.0 + rng.Uniform(-20, 20);
    const double cy = (k / 5) * 400.0 + rng.Uniform(-20, 20);
    ring(cx, cy, 120, 6 + rng.Below(5));
    const int holes = rng.Below(5);
    for (int h = 0; h < holes; ++h) {
      const double a = 2 * kPi * h / holes;
      const double hx = cx + 50 * std::cos(a), hy = cy + 50 * std::sin(a);
      ring(hx, hy, 18, 3 + rng.Below(8));
      if (rng.Below(2) == 0) ring(hx, hy, 3, 4);                                     // island
      if (rng.Below(3) == 0) pieces.push_back(Seg(hx - 3, hy + 5, hx + 3, hy + 5));  // mark in the hole
    }
    if (rng.Below(2) == 0) {  // a T inside the plate
      pieces.push_back(Seg(cx - 10, cy, cx, cy));
      pieces.push_back(Seg(cx, cy, cx + 10, cy));
      pieces.push_back(Seg(cx, cy, cx, cy + 8));
    }
    pieces.push_back(Seg(cx + 200, cy, cx + 200 + rng.Uniform(1, 50), cy + rng.Uniform(-50, 50)));
  }
  const std::size_t drawn = pieces.size();
  for (std::size_t i = 0; i < drawn / 10; ++i) {  // copies, half of them reversed
    TestPiece copy = pieces[static_cast<std::size_t>(rng.Below(static_cast<int>(drawn)))];
    if (rng.Below(2) == 0) {
      std::swap(copy.start, copy.end);
      std::reverse(copy.shape.begin(), copy.shape.end());
    }
    pieces.push_back(copy);
  }
  for (std::size_t i = 0; i < drawn / 20; ++i) {  // dots on the joints
    const ContourPoint at = pieces[static_cast<std::size_t>(rng.Below(static_cast<int>(drawn)))].end;
    pieces.push_back(Seg(at.x, at.y, at.x, at.y));
  }
  for (std::size_t i = pieces.size(); i > 1; --i)
    std::swap(pieces[i - 1], pieces[static_cast<std::size_t>(rng.Below(static_cast<int>(i)))]);
  for (TestPiece& p : pieces)
    if (rng.Below(3) == 0) {
      std::swap(p.start, p.end);
      std::reverse(p.shape.begin(), p.shape.end());
    }
  return pieces;
}

TEST(ContourRandom, EveryPieceOnceAndInnerContoursFirst) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    Rng rng{seed};
    const std::vector<TestPiece> pieces = RandomDrawing(rng, 1 + static_cast<int>(seed % 12));
    for (const int budget : {0, 50, 1000}) {
      SCOPED_TRACE(budget);
      ContourOptions options;
      options.improveBudget = budget;
      options.start = {rng.Uniform(-500, 1500), rng.Uniform(-500, 1000)};
      options.direction = static_cast<Direction>(rng.Below(5));
      const ContourPlan plan = PlanContours(pieces, options);
      CheckPlan(pieces, plan, options);
      CheckNesting(pieces, plan);
    }
  }
}

// The junction notes of the plan are those of the clusters that all pairs
// of ends within tol make, found by brute force.
void ExpectJunctionsOfAllPairs(const std::vector<TestPiece>& pieces, double tol) {
  // Brute force over all pairs of ends.
  std::vector<ContourPoint> ends;
  for (const TestPiece& p : pieces) {
    ends.push_back(p.start);
    ends.push_back(p.end);
  }
  std::vector<std::size_t> root(ends.size());
  for (std::size_t i = 0; i < root.size(); ++i) root[i] = i;
  const auto find = [&](std::size_t i) {
    while (root[i] != i) i = root[i];
    return i;
  };
  for (std::size_t i = 0; i < ends.size(); ++i)
    for (std::size_t j = i + 1; j < ends.size(); ++j)
      if (Gap(ends[i], ends[j]) <= tol) root[find(i)] = find(j);
  std::vector<int> size(ends.size(), 0);
  for (std::size_t i = 0; i < ends.size(); ++i) ++size[find(i)];
  std::vector<int> junctions;
  int loose = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (find(i) != i) continue;
    if (size[i] >= 3) junctions.push_back(size[i]);
    if (size[i] == 1) ++loose;
  }
  ContourOptions options;
  options.joinTolerance = tol;
  const ContourPlan plan = PlanContours(pieces, options);
  CheckPlan(pieces, plan, options);
  std::vector<int> noted;
  for (const ContourNote& n : plan.notes) {
    EXPECT_EQ(n.kind, ContourNote::Junction);
    noted.push_back(n.ends);
  }
  std::sort(junctions.begin(), junctions.end());
  std::sort(noted.begin(), noted.end());
  EXPECT_EQ(noted, junctions);
  // A loose end starts or ends one open contour, and a junction any number.
  int openEnds = 0;
  for (const Contour& c : plan.contours) openEnds += c.closed ? 0 : 2;
  EXPECT_GE(openEnds, loose);
}

TEST(ContourRandom, EndsJoinAsAllPairsWithinToleranceDo) {
  // Ends scattered around hubs 0.3 to 1.5 tolerances apart, so that some
  // meet directly, some only through a third, some not at all.
  constexpr double tol = 0.01;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Rng rng{seed};
    std::vector<ContourPoint> hubs;
    for (int h = 0; h < 30; ++h) hubs.push_back({rng.Uniform(0, 100), rng.Uniform(0, 100)});
    std::vector<TestPiece> pieces;
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < 30; ++a)
      for (int b = a + 1; b < 30; ++b)
        if (rng.Below(8) == 0) pairs.push_back({a, b});  // each pair of hubs once: no copies
    const auto near = [&](int h) {
      const double r = rng.Uniform(0, 0.75 * tol), t = rng.Uniform(0, 2 * kPi);
      const ContourPoint c = hubs[static_cast<std::size_t>(h)];
      return ContourPoint{c.x + r * std::cos(t), c.y + r * std::sin(t)};
    };
    for (const auto& [a, b] : pairs) {
      const ContourPoint p = near(a), q = near(b);
      pieces.push_back(Seg(p.x, p.y, q.x, q.y));
    }
    ExpectJunctionsOfAllPairs(pieces, tol);
  }
}

TEST(ContourRandom, CrowdedEndsJoinAsAllPairsWithinToleranceDo) {
  // Hundreds of ends within a few tolerances, every one distinct: many
  // share a cell, some clusters touch only across one.
  for (const double spread : {0.004, 0.02, 0.05}) {
    SCOPED_TRACE(spread);
    Rng rng{static_cast<std::uint64_t>(spread * 1000)};
    std::vector<TestPiece> pieces;
    for (int k = 0; k < 150; ++k) {
      const double x = rng.Uniform(0, spread), y = rng.Uniform(0, spread);
      // Far ends apart, so that no two pieces are copies.
      const double angle = 2 * kPi * k / 150;
      pieces.push_back(Seg(x, y, x + 5 * std::cos(angle), y + 5 * std::sin(angle)));
    }
    ExpectJunctionsOfAllPairs(pieces, 0.01);
  }
}

TEST(ContourChains, CopiesAmongManyPiecesBetweenTwoPlaces) {
  // Twenty bends from (0, 0) to (10, 0), 1 mm apart at their middle, each
  // drawn again 0.004 mm off: the second drawing of each is the copy.
  std::vector<TestPiece> pieces;
  for (const double off : {0.0, 0.004})
    for (int k = 0; k < 20; ++k) {
      TestPiece bend;
      bend.start = {0, 0};
      bend.end = {10, 0};
      bend.shape = {{0, 0}, {5, k + 1 + off}, {10, 0}};
      bend.length = 2 * std::hypot(5.0, k + 1 + off);
      pieces.push_back(bend);
    }
  const ContourPlan plan = PlanContours(pieces, ContourOptions{});
  std::vector<std::size_t> copies;
  for (const ContourNote& n : plan.notes)
    if (n.kind == ContourNote::Duplicate) copies.push_back(n.piece);
  std::sort(copies.begin(), copies.end());
  std::vector<std::size_t> expected;
  for (std::size_t k = 20; k < 40; ++k) expected.push_back(k);
  EXPECT_EQ(copies, expected);
}

// An arc piece as the planner gets it from an ARC: no samples, its centre and sense.
TestPiece ArcPiece(double r, double fromDegrees, double toDegrees, bool ccw) {
  const double a0 = fromDegrees * kPi / 180, a1 = toDegrees * kPi / 180;
  TestPiece p;
  p.start = {r * std::cos(a0), r * std::sin(a0)};
  p.end = {r * std::cos(a1), r * std::sin(a1)};
  p.arc = true;
  p.ccw = ccw;
  p.centre = {0, 0};
  p.length = r * std::abs(a1 - a0);
  return p;
}

TEST(ContourChains, ArcDrawnAgainTheOtherWayIsACopyWhereverItTurns) {
  // Short arcs of radius 10 over each point furthest along an axis (the
  // arc bulges 0.15 mm past its ends there), over the 0/360 degree seam,
  // and one long one; each drawn again from its end back to its start.
  struct Case {
    const char* name;
    double from, to;  // degrees, counter-clockwise
  };
  for (const Case& c : {Case{"over +y", 80, 100}, Case{"over -x", 170, 190}, Case{"over -y", 260, 280},
                        Case{"over +x, across the seam", -10, 10}, Case{"three quarters", 30, 300}}) {
    SCOPED_TRACE(c.name);
    for (const bool firstCcw : {true, false}) {
      SCOPED_TRACE(firstCcw ? "counter-clockwise first" : "clockwise first");
      const TestPiece ccw = ArcPiece(10, c.from, c.to, true);
      const TestPiece cw = ArcPiece(10, c.to, c.from, false);
      const ContourPlan plan = PlanContours(firstCcw ? std::vector<TestPiece>{ccw, cw} : std::vector<TestPiece>{cw, ccw},
                                            ContourOptions{});
      ASSERT_EQ(plan.contours.size(), 1u);
      EXPECT_FALSE(plan.contours[0].closed);
      ASSERT_EQ(plan.notes.size(), 1u);
      EXPECT_EQ(plan.notes[0].kind, ContourNote::Duplicate);
      EXPECT_EQ(plan.notes[0].piece, 1u);
    }
  }
  // The two halves of a circle share both ends and are no copies of each other.
  const ContourPlan halves = PlanContours({ArcPiece(10, 0, 180, true), ArcPiece(10, 180, 360, true)}, ContourOptions{});
  ASSERT_EQ(halves.contours.size(), 1u);
  EXPECT_TRUE(halves.contours[0].closed);
  EXPECT_TRUE(halves.notes.empty());
}

TEST(ContourOrder, EveryHoleOfManyPartsIsInsideItsOwnPart) {
  // 72 x 72 plates, each with four holes, the pieces in shuffled order:
  // more outlines than nesting keeps the points of at once, so that some
  // are written again when a later hole asks for them.
  Rng rng{11};
  std::vector<TestPiece> pieces;
  constexpr int kSide = 72;
  for (int k = 0; k < kSide * kSide; ++k) {
    const double x = (k % kSide) * 30.0, y = (k / kSide) * 30.0;
    AddSquare(pieces, x, y, x + 20, y + 20);
    for (int h = 0; h < 4; ++h) {
      const double hx = x + 3 + (h % 2) * 9, hy = y + 3 + (h / 2) * 9;
      AddSquare(pieces, hx, hy, hx + 5, hy + 5, false);
    }
  }
  for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[rng.Below(i)]);
  const ContourPlan plan = PlanContours(pieces, ContourOptions{});
  ASSERT_EQ(plan.contours.size(), static_cast<std::size_t>(5 * kSide * kSide));
  // The plate a contour lies on, by its first piece's start.
  const auto plateOf = [&](const Contour& c) {
    const ContourPoint p = pieces[c.steps.front().piece].start;
    return static_cast<int>(std::floor(p.y / 30)) * kSide + static_cast<int>(std::floor(p.x / 30));
  };
  int holes = 0;
  for (const Contour& c : plan.contours) {
    if (c.depth == 0) {
      EXPECT_EQ(c.parent, -1);
      continue;
    }
    ++holes;
    ASSERT_EQ(c.depth, 1);
    ASSERT_GE(c.parent, 0);
    const Contour& around = plan.contours[static_cast<std::size_t>(c.parent)];
    EXPECT_EQ(around.depth, 0);
    EXPECT_EQ(plateOf(around), plateOf(c));
  }
  EXPECT_EQ(holes, 4 * kSide * kSide);
}

TEST(ContourOrder, SpikyOutlineHoldsOnlyWhatIsInsideItsSpikes) {
  // A star of 150 spikes (banded edge test) and squares strewn over its
  // disc: inside spikes, between them, in the middle.
  Rng rng{5};
  std::vector<TestPiece> pieces;
  std::vector<ContourPoint> star;
  for (int i = 0; i < 300; ++i) {
    const double a = 2 * kPi * i / 300, r = i % 2 == 0 ? 100 : 60;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  for (std::size_t i = 0; i < star.size(); ++i) {
    const ContourPoint a = star[i], b = star[(i + 1) % star.size()];
    pieces.push_back(Seg(a.x, a.y, b.x, b.y));
  }
  for (int k = 0; k < 200; ++k) {
    const double r = rng.Uniform(0, 100), t = rng.Uniform(0, 2 * kPi);
    const double x = r * std::cos(t), y = r * std::sin(t);
    // Only squares wholly on one side of the star's edge.
    const std::vector<ContourPoint> corners = {{x, y}, {x + 0.3, y}, {x + 0.3, y + 0.3}, {x, y + 0.3}};
    const int in = static_cast<int>(
        std::count_if(corners.begin(), corners.end(), [&](ContourPoint q) { return InsidePolygon(star, q); }));
    const bool tipInside =
        std::any_of(star.begin(), star.end(), [&](ContourPoint q) { return InsidePolygon(corners, q); });
    if ((in == 0 || in == 4) && !tipInside) AddSquare(pieces, x, y, x + 0.3, y + 0.3);
  }
  ContourOptions options;
  const ContourPlan plan = PlanContours(pieces, options);
  CheckPlan(pieces, plan, options);
  CheckNesting(pieces, plan);
}

TEST(ContourFigures, PiecesWithNumbersThatAreNotFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<TestPiece> pieces;
  AddSquare(pieces, 0, 0, 10, 10);
  pieces.push_back(Seg(nan, 0, 5, 5));                                      // 4: left out
  pieces.push_back(Seg(20, 0, 30, 0));                                      // 5
  pieces.back().shape.insert(pieces.back().shape.begin() + 1, {nan, nan});  // cut, no nesting
  TestPiece far = Seg(40, 0, 50, 0);
  far.length = std::numeric_limits<double>::infinity();  // 6: left out
  pieces.push_back(far);
  ContourOptions options;
  const ContourPlan plan = PlanContours(pieces, options);
  EXPECT_EQ(AllPieces(plan), (std::vector<std::string>{"0 1 2 3 closed", "5 open"}));
  ASSERT_EQ(plan.notes.size(), 2u);
  EXPECT_EQ(plan.notes[0].piece, 4u);
  EXPECT_EQ(plan.notes[1].piece, 6u);
  EXPECT_EQ(plan.notes[0].kind, ContourNote::ZeroLength);
  EXPECT_NEAR(plan.cutLength, 50, 1e-9);
}

TEST(ContourRandom, ImprovementShortensTravelOfScatteredContours) {
  // Tiny closed squares, points for the order: 2-opt and Or-opt take a
  // good share off nearest first.
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    Rng rng{seed};
    std::vector<TestPiece> pieces;
    for (int k = 0; k < 300; ++k) {
      const double x = rng.Uniform(0, 1000), y = rng.Uniform(0, 1000);
      AddSquare(pieces, x, y, x + 0.5, y + 0.5);
    }
    ContourOptions options;
    options.improveBudget = 0;
    const ContourPlan nearest = PlanContours(pieces, options);
    options.improveBudget = 200;
    const ContourPlan improved = PlanContours(pieces, options);
    CheckPlan(pieces, improved, options);
    EXPECT_LT(improved.travelLength, nearest.travelLength * 0.95);
  }
}

}  // namespace
}  // namespace dxfcut
