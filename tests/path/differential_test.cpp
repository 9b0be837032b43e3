// The indexed builder against the plain scan on randomized drawings made to
// be hard: coarse grids full of exact ties, endpoints a few tenths apart
// around the 0.2 mm ambiguity limit, closed entities, duplicates, entities
// around the 99999 mm reach and empty drawings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "path/builder.h"
#include "path_drawing.h"
#include "support/fixture.h"
#include "support/recording_ui.h"
#include "support/split_mix.h"

namespace dxfcut {
namespace {

using test::Ent;

using Rng = test::SplitMix;

struct Pt {
  double x, y;
};

constexpr double kOffsets[] = {0.1, 0.15, 0.19, 0.2, 0.25, 0.05};

class DrawingMaker {
 public:
  DrawingMaker(std::uint64_t seed, int count) : rng_{seed} {
    // Steps that make ties (1, 10), tenths (0.1) or place whole grid cells at
    // or around the 99999 mm reach.
    constexpr double kSteps[] = {1, 10, 0.1, 0.05, 33333, 49999.5, 99999, 99998.9};
    step_ = kSteps[rng_.Below(8)];
    cells_ = 2 + rng_.Below(count < 60 ? 5 : 12);
    for (int i = 0; i < count; ++i) entities_.push_back(MakeEntity());
  }
  const std::vector<Ent>& entities() const { return entities_; }

 private:
  double Coord() {
    if (rng_.Chance(2)) {
      constexpr double kSpecial[] = {99999, -99999, 99999.1, 99998.9, 1e6, -1e6, 0.0, -0.0, 1e300};
      return kSpecial[rng_.Below(9)];
    }
    double v = step_ * (rng_.Below(cells_) - (rng_.Chance(20) ? cells_ / 2 : 0));
    if (rng_.Chance(25)) v += rng_.Chance(50) ? Offset() : -Offset();
    return v;
  }
  double Offset() { return kOffsets[rng_.Below(6)]; }

  Pt RandomPoint() {
    if (rng_.Chance(1)) {
      // The reader never makes these; both builders must still agree.
      constexpr double kOdd[] = {std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
      return {kOdd[rng_.Below(3)], Coord()};
    }
    return {Coord(), Coord()};
  }

  // A point a few tenths from p (Manhattan), split over the two axes at times.
  Pt Near(Pt p) {
    const double d = rng_.Chance(50) ? Offset() : -Offset();
    switch (rng_.Below(4)) {
      case 0:
        return {p.x + d, p.y};
      case 1:
        return {p.x, p.y + d};
      case 2:
        return {p.x + d / 2, p.y - d / 2};
      default:
        return {p.x + Offset(), p.y + Offset()};
    }
  }

  Pt ExistingPoint() {
    const Ent& e = entities_[static_cast<std::size_t>(rng_.Below(static_cast<int>(entities_.size())))];
    return rng_.Chance(50) ? Pt{e.x0, e.y0} : Pt{e.x1, e.y1};
  }

  Pt SomePoint() {
    if (!entities_.empty()) {
      if (rng_.Chance(30)) return ExistingPoint();
      if (rng_.Chance(25)) return Near(ExistingPoint());
    }
    return RandomPoint();
  }

  Ent MakeEntity() {
    constexpr std::int32_t kKinds[] = {kKindLine, kKindArc, kKindPolyline, kKindInsert};
    const std::int32_t kind = kKinds[rng_.Below(4)];
    if (!entities_.empty() && rng_.Chance(10)) {
      Ent copy = entities_[static_cast<std::size_t>(rng_.Below(static_cast<int>(entities_.size())))];
      copy.kind = kind;
      if (rng_.Chance(50)) return {kind, copy.x1, copy.y1, copy.x0, copy.y0};
      return copy;
    }
    const Pt start = SomePoint();
    if (rng_.Chance(10)) return {kind, start.x, start.y, start.x, start.y};
    const Pt end = rng_.Chance(20) ? Near(start) : SomePoint();
    return {kind, start.x, start.y, end.x, end.y};
  }

  Rng rng_;
  double step_ = 1;
  int cells_ = 2;
  std::vector<Ent> entities_;
};

// Everything a build leaves behind.
struct Outcome {
  bool error = false;
  std::vector<std::string> screen;
  std::string runLog;
  std::string placement;  // the plan's steps, then where it ends
};

// observed false: built with no Ui installed and the run log off, as the
// converter builds when neither is wanted; only the placement is compared then.
// Entities in `unreachable` are moved out of reach, so that the line cannot
// be completed.
Outcome BuildAndRecord(const std::vector<Ent>& entities, const std::vector<int>& unreachable,
                       Planned (*build)(const Drawing&, const Reports&), bool observed = true) {
  Drawing drawing;
  std::vector<Ent> drawn = entities;
  for (const int u : unreachable) {
    drawn[static_cast<std::size_t>(u)].x0 += 1e6;
    drawn[static_cast<std::size_t>(u)].x1 += 1e6;
  }
  test::BuildMainList(drawing, drawn);
  Outcome outcome;
  Planned planned;
  if (observed) {
    test::RecordingUi ui;
    {
      test::CapturedRunLog log;
      planned = build(drawing, {log.stream(), ui});
      outcome.runLog = log.text();
    }
    outcome.screen = ui.lines;
  } else {
    NullLog noLog;
    NullUi noScreen;
    planned = build(drawing, {noLog, noScreen});
  }
  outcome.error = HasErrors(planned.findings);
  std::ostringstream placement;
  std::string problems;
  placement << test::ChainOf(drawing, planned.plan, &problems) << ' ' << problems << '|';
  std::uint64_t bits[2];
  std::memcpy(&bits[0], &planned.plan.endX, sizeof(double));
  std::memcpy(&bits[1], &planned.plan.endY, sizeof(double));
  placement << ' ' << bits[0] << ' ' << bits[1];
  outcome.placement = placement.str();
  return outcome;
}

std::string Describe(const std::vector<Ent>& entities) {
  std::ostringstream text;
  text.precision(17);
  for (const Ent& e : entities) text << e.kind << ' ' << e.x0 << ' ' << e.y0 << ' ' << e.x1 << ' ' << e.y1 << '\n';
  return text.str();
}

// Compares both builders on drawings [first, first + count) of one size range.
void Compare(std::uint64_t first, int count, int minEntities, int maxEntities) {
  int ambiguous = 0;
  int notFound = 0;
  for (std::uint64_t seed = first; seed < first + static_cast<std::uint64_t>(count); ++seed) {
    Rng sizeRng{seed * 7919};
    const int size = minEntities + sizeRng.Below(maxEntities - minEntities + 1);
    DrawingMaker maker(seed, size);
    std::vector<int> preUsed;  // out of reach
    if (size > 0 && sizeRng.Chance(3)) preUsed.push_back(sizeRng.Below(size));

    const Outcome scan = BuildAndRecord(maker.entities(), preUsed, BuildCuttingLineByScan);
    const Outcome indexed = BuildAndRecord(maker.entities(), preUsed, BuildCuttingLine);
    const bool same = scan.error == indexed.error && scan.screen == indexed.screen &&
                      scan.runLog == indexed.runLog && scan.placement == indexed.placement;
    const Outcome unobserved = BuildAndRecord(maker.entities(), preUsed, BuildCuttingLine, false);
    if (!same || unobserved.placement != scan.placement || unobserved.error != scan.error) {
      EXPECT_EQ(unobserved.placement, scan.placement);
      EXPECT_EQ(unobserved.error, scan.error);
      EXPECT_EQ(indexed.placement, scan.placement);
      EXPECT_EQ(indexed.screen, scan.screen);
      EXPECT_EQ(indexed.runLog, scan.runLog);
      EXPECT_EQ(indexed.error, scan.error);
      ADD_FAILURE() << "seed " << seed << ", drawing:\n" << Describe(maker.entities());
      return;
    }
    for (const std::string& line : scan.screen) {
      if (line == "**ERROR** Ambiguous vertex") ++ambiguous;
      if (line == "**ERROR** Unable to complete cutting line") ++notFound;
    }
  }
  // The drawings must actually reach the hard cases.
  EXPECT_GT(ambiguous, count / 20);
  EXPECT_GT(notFound, count / 20);
}

TEST(IndexedBuilder, MatchesScanOnSmallDrawings) { Compare(1, 4000, 0, 40); }

TEST(IndexedBuilder, MatchesScanOnDeeperTrees) { Compare(100000, 150, 60, 700); }

TEST(IndexedBuilder, MatchesScanOnManyTies) {
  // Everything on a 3 x 3 grid: hundreds of exact ties at every place.
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    Rng rng{seed};
    std::vector<Ent> entities;
    for (int i = 0; i < 400; ++i) {
      entities.push_back({kKindLine, 1.0 * rng.Below(3), 1.0 * rng.Below(3), 1.0 * rng.Below(3),
                          1.0 * rng.Below(3)});
    }
    const Outcome scan = BuildAndRecord(entities, {}, BuildCuttingLineByScan);
    const Outcome indexed = BuildAndRecord(entities, {}, BuildCuttingLine);
    ASSERT_EQ(indexed.placement, scan.placement) << "seed " << seed;
    ASSERT_EQ(indexed.runLog, scan.runLog) << "seed " << seed;
    ASSERT_EQ(indexed.screen, scan.screen) << "seed " << seed;
    ASSERT_EQ(indexed.error, scan.error) << "seed " << seed;
  }
}

}  // namespace
}  // namespace dxfcut
