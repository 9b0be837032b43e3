// SPDX-License-Identifier: MIT
// Planning on several threads: the plan of every drawing is the one a single
// thread makes, step for step and bit for bit, whatever the thread count.
// The drawings are large enough that every stage cuts them into slices.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "path/contour_parts.h"
#include "path/contours.h"
#include "support/split_mix.h"
#include "test_pieces.h"

namespace dxfcut {
namespace {

using Rng = test::SplitMix;
constexpr double kPi = std::numbers::pi;

using test::TableOf;
using test::TestPiece;

TestPiece Line(ContourPoint a, ContourPoint b) {
  TestPiece p;
  p.start = a;
  p.end = b;
  p.shape = {a, b};
  p.length = std::hypot(b.x - a.x, b.y - a.y);
  return p;
}

// An arc without samples, as the drawings' arcs come: its chords are made
// where they are needed.
TestPiece Arc(ContourPoint centre, double r, double from, double to) {
  TestPiece p;
  p.arc = true;
  p.centre = centre;
  p.start = {centre.x + r * std::cos(from), centre.y + r * std::sin(from)};
  p.end = {centre.x + r * std::cos(to), centre.y + r * std::sin(to)};
  p.length = r * std::abs(to - from);
  p.ccw = to > from;
  return p;
}

void Ring(std::vector<TestPiece>& pieces, Rng& rng, ContourPoint c, double r, int sides) {
  const double turn = rng.Uniform(0, 2 * kPi);
  const auto at = [&](int i) {
    const double a = turn + 2 * kPi * i / sides;
    return ContourPoint{c.x + r * std::cos(a) + rng.Uniform(-1e-3, 1e-3), c.y + r * std::sin(a)};
  };
  const ContourPoint first = at(0);
  ContourPoint from = first;
  for (int i = 1; i <= sides; ++i) {
    const ContourPoint to = i == sides ? first : at(i);
    pieces.push_back(Line(from, to));
    from = to;
  }
}

// Drawing order shuffled and a third of the pieces reversed, as drawings come.
void Shuffle(std::vector<TestPiece>& pieces, Rng& rng) {
  for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[rng.Below(i)]);
  for (TestPiece& p : pieces)
    if (rng.Chance(33)) {
      std::swap(p.start, p.end);
      std::reverse(p.shape.begin(), p.shape.end());
      p.ccw = !p.ccw;
    }
}

// Plates of twelve lines, each with four holes of lines and two round holes
// of two arcs each; a few lines too short to cut.
std::vector<TestPiece> Plates(Rng& rng) {
  std::vector<TestPiece> pieces;
  for (int k = 0; k < 900; ++k) {
    const ContourPoint c{(k % 30) * 100.0 + rng.Uniform(-3, 3), (k / 30) * 100.0 + rng.Uniform(-3, 3)};
    Ring(pieces, rng, c, 45, 12);
    for (int h = 0; h < 4; ++h) Ring(pieces, rng, {c.x + (h % 2 - 0.5) * 40, c.y + (h / 2 - 0.5) * 40}, 6, 5);
    for (const double dx : {-12.0, 12.0}) {
      pieces.push_back(Arc({c.x + dx, c.y}, 4, 0, kPi));
      pieces.push_back(Arc({c.x + dx, c.y}, 4, kPi, 2 * kPi));
    }
    if (k % 7 == 0) pieces.push_back(Line({c.x, c.y}, {c.x + 1e-4, c.y}));
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Squares and circles at random on a sheet, many overlapping or inside another.
std::vector<TestPiece> Scatter(Rng& rng) {
  std::vector<TestPiece> pieces;
  for (int k = 0; k < 8000; ++k) {
    const ContourPoint c{rng.Uniform(0, 1500), rng.Uniform(0, 800)};
    const double size = rng.Uniform(1, 12);
    if (k % 2 == 0) {
      Ring(pieces, rng, c, size, 4);
    } else {
      pieces.push_back(Arc(c, size, 0, 2 * kPi));
    }
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Every piece of a set of parts drawn two to four times, some the other way,
// and twenty lines between each pair of far places: copies to find among many.
std::vector<TestPiece> Copies(Rng& rng) {
  std::vector<TestPiece> drawn;
  for (int k = 0; k < 1200; ++k) Ring(drawn, rng, {(k % 40) * 30.0, (k / 40) * 30.0}, 10, 6);
  std::vector<TestPiece> pieces;
  for (const TestPiece& p : drawn) {
    const int times = 2 + rng.Below(3);
    for (int t = 0; t < times; ++t) {
      TestPiece copy = p;
      if (rng.Chance(50)) std::swap(copy.start, copy.end), std::reverse(copy.shape.begin(), copy.shape.end());
      pieces.push_back(copy);
    }
  }
  for (int k = 0; k < 200; ++k) {
    const ContourPoint a{k * 10.0, -50}, b{k * 10.0 + 5, -80};
    for (int m = 0; m < 20; ++m) {
      TestPiece bent = Line(a, b);
      bent.shape = {a, {a.x + (m % 10) * 0.5, -65.0}, b};
      pieces.push_back(bent);
    }
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Squares about a few centres, each inside the last, with islands between:
// deep nesting, each contour held by the one just around it.
std::vector<TestPiece> Islands(Rng& rng) {
  std::vector<TestPiece> pieces;
  for (int centre = 0; centre < 60; ++centre) {
    const ContourPoint c{(centre % 10) * 3000.0, (centre / 10) * 3000.0};
    for (int k = 1; k <= 100; ++k) {
      const double h = 10.0 * k;
      const ContourPoint a{c.x - h, c.y - h}, b{c.x + h, c.y - h}, d{c.x + h, c.y + h}, e{c.x - h, c.y + h};
      for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, d}, std::pair{d, e}, std::pair{e, a}})
        pieces.push_back(Line(p, q));
      if (k % 3 == 0) Ring(pieces, rng, {c.x + h - 5, c.y}, 2, 3);
    }
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Open chains of lines wandering about, crossing and meeting at junctions.
std::vector<TestPiece> Chains(Rng& rng) {
  std::vector<TestPiece> pieces;
  for (int k = 0; k < 3000; ++k) {
    ContourPoint at{rng.Uniform(0, 2000), rng.Uniform(0, 2000)};
    const int links = 2 + rng.Below(12);
    for (int i = 0; i < links; ++i) {
      const double angle = rng.Uniform(0, 2 * kPi);
      const ContourPoint to{at.x + 5 * std::cos(angle), at.y + 5 * std::sin(angle)};
      pieces.push_back(Line(at, to));
      if (rng.Chance(10)) pieces.push_back(Line(to, {to.x + 3, to.y}));  // a branch: a junction
      at = to;
    }
  }
  Shuffle(pieces, rng);
  return pieces;
}

// Tiny squares in small ones at two places ten kilometres apart, in one
// frame around both: more grid cells across than one 64-bit key holds.
std::vector<TestPiece> FarApart(Rng& rng) {
  std::vector<TestPiece> pieces;
  const auto square = [&](ContourPoint c, double h) {
    const ContourPoint a{c.x - h, c.y - h}, b{c.x + h, c.y - h}, d{c.x + h, c.y + h}, e{c.x - h, c.y + h};
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, d}, std::pair{d, e}, std::pair{e, a}})
      pieces.push_back(Line(p, q));
  };
  for (int k = 0; k < 1200; ++k) {
    const double far = k % 2 == 0 ? 0.0 : 1e7;
    const ContourPoint c{far + (k / 2 % 30) * 0.1 + rng.Uniform(0, 0.01), far + (k / 60) * 0.1};
    square(c, 0.03);
    square(c, 0.002);
  }
  square({5e6, 5e6}, 6e6);
  Shuffle(pieces, rng);
  return pieces;
}

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void ExpectSamePlan(const ContourPlan& a, const ContourPlan& b) {
  ASSERT_EQ(a.contours.size(), b.contours.size());
  for (std::size_t c = 0; c < a.contours.size(); ++c) {
    SCOPED_TRACE("contour " + std::to_string(c));
    const Contour& x = a.contours[c];
    const Contour& y = b.contours[c];
    EXPECT_EQ(x.closed, y.closed);
    EXPECT_EQ(x.depth, y.depth);
    EXPECT_EQ(x.parent, y.parent);
    EXPECT_EQ(Bits(x.area), Bits(y.area));
    ASSERT_EQ(x.steps.size(), y.steps.size());
    for (std::size_t s = 0; s < x.steps.size(); ++s) {
      EXPECT_EQ(x.steps[s].piece, y.steps[s].piece);
      EXPECT_EQ(x.steps[s].reversed, y.steps[s].reversed);
    }
  }
  ASSERT_EQ(a.notes.size(), b.notes.size());
  for (std::size_t n = 0; n < a.notes.size(); ++n) {
    SCOPED_TRACE("note " + std::to_string(n));
    EXPECT_EQ(a.notes[n].kind, b.notes[n].kind);
    EXPECT_EQ(a.notes[n].piece, b.notes[n].piece);
    EXPECT_EQ(a.notes[n].ends, b.notes[n].ends);
    EXPECT_EQ(Bits(a.notes[n].at.x), Bits(b.notes[n].at.x));
    EXPECT_EQ(Bits(a.notes[n].at.y), Bits(b.notes[n].at.y));
  }
  EXPECT_EQ(Bits(a.cutLength), Bits(b.cutLength));
  EXPECT_EQ(Bits(a.travelLength), Bits(b.travelLength));
}

struct Kind {
  const char* name;
  std::vector<TestPiece> (*make)(Rng&);
  Direction direction;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

class ContourThreads : public testing::TestWithParam<Kind> {};

TEST_P(ContourThreads, PlanIsTheSameForEveryThreadCount) {
  Rng rng{2027};
  const PieceTable pieces = TableOf(GetParam().make(rng));
  ContourOptions options;
  options.direction = GetParam().direction;
  options.start = {-10, -10};
  const ContourPlan alone = PlanContours(pieces, options);
  // Something to compare: the drawing plans to many contours, with notes.
  ASSERT_GT(alone.contours.size(), 1000u);
  for (const unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    options.threads = threads;
    ExpectSamePlan(alone, PlanContours(pieces, options));
  }
}

INSTANTIATE_TEST_SUITE_P(Drawings, ContourThreads,
                         testing::Values(Kind{"plates", Plates, Direction::Climb},
                                         Kind{"scatter", Scatter, Direction::AsDrawn},
                                         Kind{"copies", Copies, Direction::Ccw},
                                         Kind{"islands", Islands, Direction::Conventional},
                                         Kind{"chains", Chains, Direction::AsDrawn},
                                         Kind{"far_apart", FarApart, Direction::Climb}),
                         [](const testing::TestParamInfo<Kind>& drawing) { return std::string(drawing.param.name); });

// The sorts on their own: keys with long runs of one key (whose numbers
// must stay in order across slices), keys shared in their low digits, all
// 64 bits; every thread count against a sort of the pairs.
TEST(ContourThreadsSort, SortByKeyOrdersAsASortOfThePairsOnAnyThreadCount) {
  struct Case {
    const char* name;
    std::uint64_t (*key)(Rng&);
  };
  const Case cases[] = {
      {"few keys", [](Rng& rng) -> std::uint64_t { return rng.Next() % 5; }},
      {"low digit shared", [](Rng& rng) -> std::uint64_t { return (rng.Next() % 4000) << 11 | 0x2A; }},
      {"all bits", [](Rng& rng) -> std::uint64_t { return rng.Next(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rng rng{99};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(100'000);
    for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i] = {c.key(rng), static_cast<std::uint32_t>(i)};
    std::vector<std::pair<std::uint64_t, std::uint32_t>> expected = keyed;
    std::sort(expected.begin(), expected.end());
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(threads);
      std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted = keyed;
      contours::SortByKey(sorted, threads);
      EXPECT_EQ(sorted, expected);
    }
  }
}

// Morton codes over a box one slice alone does not span, and a point that
// is not finite: the box, and so every code, is that of all the points.
TEST(ContourThreadsSort, MortonCodesSpanAllSlices) {
  std::vector<ContourPoint> points;
  for (int i = 0; i < 60'000; ++i) points.push_back({i * 0.5, (i % 100) * -2.0});
  points[31'000] = {std::nan(""), 1.0};
  const auto alone = contours::MortonSorted(points, 1);
  for (const unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(contours::MortonSorted(points, threads), alone);
  }
}

// A point tree built on several threads answers as one built on one, over
// clustered points, most of them at six places shared by thousands (equal
// codes, split by count); a third start switched off.
TEST(ContourThreadsSort, PointTreeBuiltAsSubtreesAnswersAsOneBuiltWhole) {
  Rng rng{5};
  std::vector<ContourPoint> points;
  for (int i = 0; i < 60'000; ++i) {
    const double c = static_cast<double>(rng.Below(6)) * 500;
    points.push_back(rng.Chance(60) ? ContourPoint{c, c} : ContourPoint{c + rng.Uniform(0, 40), rng.Uniform(0, 40)});
  }
  std::vector<std::uint8_t> on(points.size());
  std::vector<std::uint32_t> tags(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    on[i] = rng.Chance(33) ? 0 : 1;
    tags[i] = static_cast<std::uint32_t>(i / 2);
  }
  const contours::PointTree alone(points, on, tags, 1);
  for (const unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    contours::PointTree tree(points, on, tags, threads);
    contours::PointTree whole(points, on, tags, 1);
    EXPECT_EQ(tree.TreeOrder(), alone.TreeOrder());
    std::vector<std::uint32_t> found, expected;
    for (int q = 0; q < 2000; ++q) {
      const std::size_t from = rng.Below(points.size());
      std::size_t got = 0, want = 0;
      ASSERT_EQ(tree.NearestFrom(from, got), whole.NearestFrom(from, want));
      EXPECT_EQ(got, want);
      tree.NeighboursOf(from, 8, found);
      whole.NeighboursOf(from, 8, expected);
      EXPECT_EQ(found, expected);
      // Switches walk the same way up both trees.
      const std::size_t flip = rng.Below(points.size());
      const bool state = rng.Chance(50);
      tree.SetOn(flip, state);
      whole.SetOn(flip, state);
    }
  }
}

}  // namespace
}  // namespace dxfcut
