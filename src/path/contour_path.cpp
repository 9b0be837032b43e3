// SPDX-License-Identifier: MIT
#include "path/contour_path.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dxfcut {

namespace {

// Splits path entities of several segments into one record a segment, each
// right after the one before in the main program, in drawing order.
void SplitPaths(Drawing& drawing) {
  std::vector<EntityId> split;
  split.reserve(drawing.main.size());
  for (const EntityId id : drawing.main) {
    split.push_back(id);
    if (drawing[id].kind != kKindPath) continue;
    const std::size_t count = drawing.PathOf(drawing[id]).segments.size();
    for (std::size_t i = 1; i < count; ++i) {
      // Read before AddPath, which may move the records.
      const Entity& whole = drawing[id];
      const PathShape& shape = drawing.PathOf(whole);
      const geom::Segment segment = shape.segments[i];
      const Entity head{.x0 = segment.start.x,
                        .y0 = segment.start.y,
                        .x1 = segment.end.x,
                        .y1 = segment.end.y,
                        .layer = whole.layer,
                        .layerName = whole.layerName};
      PathShape piece{.sourceKind = shape.sourceKind, .closed = false, .segments = {segment}};
      split.push_back(AddPath(drawing, head, std::move(piece)));
    }
    if (count > 1) {
      Entity& whole = drawing[id];
      PathShape& shape = drawing.PathOf(whole);
      shape.segments.resize(1);
      whole.x1 = shape.segments[0].end.x;
      whole.y1 = shape.segments[0].end.y;
    }
  }
  drawing.main = std::move(split);
}

// Chords along a segment, no chord further than 0.01 mm off.
int Chords(const geom::Segment& segment) {
  if (!segment.arc) return 1;
  const double r = geom::Radius(segment);
  const double sweep = geom::SweepAngle(segment);
  const double step = r > 0.01 ? 2.0 * std::acos(std::max(-1.0, 1.0 - 0.01 / r)) : std::numbers::pi;
  return std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 1, 256);
}

// Points along a segment, ends included, at its chords' ends.
void Sample(const geom::Segment& segment, std::vector<ContourPoint>& out) {
  out.push_back({segment.start.x, segment.start.y});
  const int count = Chords(segment);
  for (int k = 1; k < count; ++k) {
    const geom::Vec p = geom::PointOnSegment(segment, static_cast<double>(k) / count);
    out.push_back({p.x, p.y});
  }
  out.push_back({segment.end.x, segment.end.y});
}

Piece PieceOf(const Drawing& drawing, const Entity& entity) {
  Piece piece;
  piece.start = {entity.x0, entity.y0};
  piece.end = {entity.x1, entity.y1};
  if (entity.kind == kKindPath) {
    // Sized exactly: a piece's samples are the largest part of the plan's memory.
    std::size_t points = 0;
    for (const geom::Segment& segment : drawing.PathOf(entity).segments) points += Chords(segment) + 1;
    piece.shape.reserve(points);
    for (const geom::Segment& segment : drawing.PathOf(entity).segments) {
      piece.length += geom::SegmentLength(segment);
      Sample(segment, piece.shape);
    }
  } else if (entity.kind == kKindArc) {
    const Arc& arc = drawing.ArcOf(entity);
    const geom::Segment segment =
        geom::ArcSegment({entity.x0, entity.y0}, {entity.x1, entity.y1}, {arc.cx, arc.cy}, true);
    piece.length = geom::SegmentLength(segment);
    piece.shape.reserve(static_cast<std::size_t>(Chords(segment)) + 1);
    Sample(segment, piece.shape);
  } else if (entity.kind == kKindPolyline) {
    for (const EntityId vertex : drawing.PolylineOf(entity).vertices) {
      const Entity& v = drawing[vertex];
      if (!piece.shape.empty()) {
        piece.length += std::hypot(v.x0 - piece.shape.back().x, v.y0 - piece.shape.back().y);
      }
      piece.shape.push_back({v.x0, v.y0});
    }
  } else {
    piece.length = std::hypot(entity.x1 - entity.x0, entity.y1 - entity.y0);
  }
  return piece;
}

// Records cut one after another as one piece of the plan. A record shorter
// than the join tolerance joins the record it meets end to end (where no
// third end meets), so that a curve drawn as many such records (a title
// block's lettering, 0.007 mm a LINE) is cut along, not left out: left to
// the planner, their ends would all become one place across the curve.
struct Member {
  std::size_t entity = 0;  // index into the entities
  bool reversed = false;
};

struct Runs {
  std::vector<Member> members;
  std::vector<std::size_t> first{0};  // run r: members[first[r] .. first[r + 1])
  std::size_t size() const { return first.size() - 1; }
};

constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

double Extent(const Piece& piece) {
  return std::max(piece.length, std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y));
}

bool Shorter(const Piece& piece, double tolerance) {
  const double extent = Extent(piece);
  return extent > 0.0 && extent < tolerance;
}

ContourPoint EndOf(const Piece& piece, std::size_t side) { return side == 0 ? piece.start : piece.end; }

// A place as its exact bits: ends that CAD programs write once for two
// entities meet exactly.
struct PlaceKey {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  bool operator==(const PlaceKey&) const = default;
};
struct PlaceHash {
  std::size_t operator()(const PlaceKey& key) const {
    return static_cast<std::size_t>((key.x * 0x9E3779B97F4A7C15ULL) ^ (key.y + 0x632BE59BD9B4E019ULL + (key.x >> 7)));
  }
};
PlaceKey KeyOf(ContourPoint p) {
  // -0 and +0 are one place.
  return {std::bit_cast<std::uint64_t>(p.x == 0.0 ? 0.0 : p.x), std::bit_cast<std::uint64_t>(p.y == 0.0 ? 0.0 : p.y)};
}

Runs JoinShortRecords(const std::vector<Piece>& pieces, double tolerance) {
  const std::size_t count = pieces.size();
  std::vector<std::uint8_t> isShort(count, 0);
  // Other end met exactly, by end number 2 * record + side.
  std::vector<std::size_t> link(2 * count, kNoEnd);
  std::unordered_map<PlaceKey, std::vector<std::size_t>, PlaceHash> ends;
  for (std::size_t i = 0; i < count; ++i) {
    if (!Shorter(pieces[i], tolerance)) continue;
    isShort[i] = 1;
    ends.try_emplace(KeyOf(pieces[i].start));
    ends.try_emplace(KeyOf(pieces[i].end));
  }
  if (!ends.empty()) {
    for (std::size_t e = 0; e < 2 * count; ++e) {
      const auto found = ends.find(KeyOf(EndOf(pieces[e / 2], e % 2)));
      if (found != ends.end() && found->second.size() < 3) found->second.push_back(e);
    }
    for (const auto& [key, at] : ends) {
      if (at.size() != 2 || at[0] / 2 == at[1] / 2) continue;
      if (isShort[at[0] / 2] == 0 && isShort[at[1] / 2] == 0) continue;
      link[at[0]] = at[1];
      link[at[1]] = at[0];
    }
  }

  Runs runs;
  runs.members.reserve(count);
  std::vector<std::uint8_t> placed(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (placed[i] != 0) continue;
    // Back to the run's first record; a ring starts at i.
    std::size_t k = i;
    bool reversed = false;
    for (std::size_t steps = 0; steps < count; ++steps) {
      const std::size_t other = link[2 * k + (reversed ? 1 : 0)];
      if (other == kNoEnd || other / 2 == i) break;
      k = other / 2;
      reversed = other % 2 == 0;  // left by its start: cut from end to start
    }
    for (;;) {
      placed[k] = 1;
      runs.members.push_back({k, reversed});
      const std::size_t other = link[2 * k + (reversed ? 0 : 1)];
      if (other == kNoEnd || placed[other / 2] != 0) break;
      k = other / 2;
      reversed = other % 2 == 1;  // entered at its end
    }
    runs.first.push_back(runs.members.size());
  }
  return runs;
}

Piece RunPiece(const Runs& runs, std::size_t r, const std::vector<Piece>& pieces) {
  Piece piece;
  for (std::size_t m = runs.first[r]; m < runs.first[r + 1]; ++m) {
    const Member& member = runs.members[m];
    const Piece& part = pieces[member.entity];
    const ContourPoint from = member.reversed ? part.end : part.start;
    if (m == runs.first[r]) piece.start = from;
    piece.end = member.reversed ? part.start : part.end;
    piece.length += part.length;
    if (part.shape.empty()) {
      piece.shape.push_back(from);
      piece.shape.push_back(piece.end);
    } else if (member.reversed) {
      piece.shape.insert(piece.shape.end(), part.shape.rbegin(), part.shape.rend());
    } else {
      piece.shape.insert(piece.shape.end(), part.shape.begin(), part.shape.end());
    }
  }
  return piece;
}

// Runs shorter than the join tolerance with no end of another run within it
// (a dot drawn as a tiny LINE): the planner would leave them out, as it does
// pieces that only bridge two ends, but nothing else cuts there.
// Cells are half the tolerance wide, so any two ends in one cell are near:
// an end is settled by its own cell, or its cell holds its run alone and so
// is one of the few such cells around any other cell, which bounds the
// work to linear however many ends crowd into one place.
std::vector<std::uint8_t> AloneAndShort(const std::vector<Piece>& runPieces, double tolerance) {
  std::vector<std::uint8_t> alone(runPieces.size(), 0);
  std::vector<std::size_t> candidates;
  for (std::size_t r = 0; r < runPieces.size(); ++r)
    if (Shorter(runPieces[r], tolerance)) candidates.push_back(r);
  if (candidates.empty()) return alone;
  const double size = tolerance / 2;
  const auto cellOf = [size](ContourPoint p) {
    return std::pair<double, double>{std::floor(p.x / size), std::floor(p.y / size)};
  };
  struct CellHash {
    std::size_t operator()(const std::pair<double, double>& c) const {
      return std::hash<double>{}(c.first) * 31 + std::hash<double>{}(c.second);
    }
  };
  constexpr int kReach = 2;  // cells a tolerance spans
  // Ends of every run in the cells around a candidate's ends.
  std::unordered_map<std::pair<double, double>, std::vector<std::size_t>, CellHash> cells;
  for (const std::size_t r : candidates) {
    for (std::size_t side = 0; side < 2; ++side) {
      const auto [cx, cy] = cellOf(EndOf(runPieces[r], side));
      for (int dx = -kReach; dx <= kReach; ++dx)
        for (int dy = -kReach; dy <= kReach; ++dy) cells.try_emplace({cx + dx, cy + dy});
    }
  }
  for (std::size_t e = 0; e < 2 * runPieces.size(); ++e) {
    const auto found = cells.find(cellOf(EndOf(runPieces[e / 2], e % 2)));
    if (found != cells.end()) found->second.push_back(e);
  }
  const auto nearIn = [&](const std::vector<std::size_t>& ends, std::size_t r, ContourPoint p) {
    for (const std::size_t e : ends) {
      if (e / 2 == r) continue;
      const ContourPoint q = EndOf(runPieces[e / 2], e % 2);
      if (std::hypot(q.x - p.x, q.y - p.y) <= tolerance) return true;
    }
    return false;
  };
  for (const std::size_t r : candidates) {
    bool near = false;
    for (std::size_t side = 0; side < 2 && !near; ++side) {
      const ContourPoint p = EndOf(runPieces[r], side);
      const auto [cx, cy] = cellOf(p);
      const std::vector<std::size_t>& own = cells[{cx, cy}];
      near = std::any_of(own.begin(), own.end(), [r](std::size_t e) { return e / 2 != r; });
      for (int dx = -kReach; dx <= kReach && !near; ++dx)
        for (int dy = -kReach; dy <= kReach && !near; ++dy)
          if (dx != 0 || dy != 0) near = nearIn(cells[{cx + dx, cy + dy}], r, p);
    }
    alone[r] = near ? 0 : 1;
  }
  return alone;
}

std::string Mm(double v) {
  // Room for the integer digits of any double (309): a drawing may place
  // a contour that far out, and a short buffer would hand back its garbage.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::floor(v * 10.0 + 0.5) / 10.0,
                                    std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

std::string Place(ContourPoint at) { return Mm(at.x) + "/" + Mm(at.y); }

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace {

// The main program's cuttable records and their pieces, short records joined into runs.
struct Gathered {
  std::vector<EntityId> entities;
  Runs runs;
  std::vector<Piece> pieces;  // one a run
};

Gathered GatherPieces(const Drawing& drawing, double tolerance) {
  Gathered gathered;
  std::vector<Piece> records;
  for (const EntityId id : drawing.main) {
    if (drawing[id].kind == kKindInsert) continue;  // placed already, or its block is missing
    gathered.entities.push_back(id);
    records.push_back(PieceOf(drawing, drawing[id]));
  }
  gathered.runs = JoinShortRecords(records, tolerance);
  const Runs& runs = gathered.runs;
  gathered.pieces.reserve(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs.first[r + 1] - runs.first[r] == 1 && !runs.members[runs.first[r]].reversed) {
      gathered.pieces.push_back(std::move(records[runs.members[runs.first[r]].entity]));
    } else {
      gathered.pieces.push_back(RunPiece(runs, r, records));
    }
  }
  const std::vector<std::uint8_t> alone = AloneAndShort(gathered.pieces, tolerance);
  // Counted as long as the tolerance, the planner cuts it.
  for (std::size_t r = 0; r < gathered.pieces.size(); ++r)
    if (alone[r] != 0) gathered.pieces[r].length = tolerance;
  return gathered;
}

ContourSide SideOf(const Contour& contour) {
  if (!contour.closed) return ContourSide::Open;
  return contour.depth % 2 == 1 ? ContourSide::Hole : ContourSide::Outline;
}

// The contours as the plan holds them, with their entities in cutting order;
// lists each.
CuttingPlan PlanOf(const Drawing& drawing, const Gathered& gathered, const ContourPlan& contours,
                   const Reports& reports) {
  reports.ScreenLine("Contours follow:");
  CuttingPlan plan;
  std::size_t number = 0;
  for (const Contour& contour : contours.contours) {
    ++number;
    PlannedContour planned{.firstStep = static_cast<std::uint32_t>(plan.steps.size()),
                           .closed = contour.closed,
                           .depth = contour.depth,
                           .parent = contour.parent < 0 ? kNoContour : static_cast<std::uint32_t>(contour.parent),
                           .side = SideOf(contour),
                           .sense = !contour.closed ? Sense::None
                                    : contour.area < 0 ? Sense::Clockwise
                                                       : Sense::CounterClockwise};
    for (const ContourStep& step : contour.steps) {
      const std::size_t begin = gathered.runs.first[step.piece];
      const std::size_t end = gathered.runs.first[step.piece + 1];
      for (std::size_t n = 0; n < end - begin; ++n) {
        const Member& member = gathered.runs.members[step.reversed ? end - 1 - n : begin + n];
        plan.steps.push_back({gathered.entities[member.entity], member.reversed != step.reversed});
      }
    }
    planned.endStep = static_cast<std::uint32_t>(plan.steps.size());
    const std::size_t cut = planned.endStep - planned.firstStep;
    ContourPoint from;
    if (cut > 0) {
      const PlanStep& opening = plan.steps[planned.firstStep];
      const Entity& entity = drawing[opening.entity];
      from = opening.reversed ? ContourPoint{entity.x1, entity.y1} : ContourPoint{entity.x0, entity.y0};
      planned.layerName = entity.layerName;
      const PlanStep& closing = plan.steps.back();
      const Entity& last = drawing[closing.entity];
      plan.endX = closing.reversed ? last.x0 : last.x1;
      plan.endY = closing.reversed ? last.y0 : last.y1;
    }
    planned.startX = from.x;
    planned.startY = from.y;
    plan.contours.push_back(planned);
    const std::string line = "Contour " + std::to_string(number) + ": " + std::to_string(cut) +
                             (cut == 1 ? " piece" : " pieces") + ", " +
                             (contour.closed ? (contour.depth % 2 == 1 ? "closed, inside" : "closed") : "open") +
                             ", from " + Place(from);
    reports.ScreenLine(line);
    if (cut > 0) reports.Tag(plan.steps[planned.firstStep].entity, true);
    reports.LogLine(line);
  }
  return plan;
}

// Notes of junctions, entities drawn twice and pieces too short: each in the
// run log and the problems, their counts on the screen.
void NoteContours(const Drawing& drawing, const Gathered& gathered, const ContourPlan& contours,
                  const Reports& reports) {
  const auto firstEntity = [&](std::size_t run) -> const Entity& {
    return drawing[gathered.entities[gathered.runs.members[gathered.runs.first[run]].entity]];
  };
  std::size_t junctions = 0;
  std::size_t duplicates = 0;
  std::size_t tiny = 0;
  for (const ContourNote& note : contours.notes) {
    std::string text;
    ProblemKind kind = ProblemKind::Junction;
    switch (note.kind) {
      case ContourNote::Junction:
        ++junctions;
        text = std::to_string(note.ends) + " ends meet at " + Place(note.at) + ": contours end and begin there";
        break;
      case ContourNote::Duplicate:
        ++duplicates;
        kind = ProblemKind::Duplicate;
        text = std::string(EntityName(drawing, firstEntity(note.piece))) + " drawn twice at " + Place(note.at) +
               ": cut once";
        break;
      case ContourNote::ZeroLength:
        ++tiny;
        kind = ProblemKind::LeftOut;
        text = std::string(EntityName(drawing, firstEntity(note.piece))) + " shorter than the join tolerance at " +
               Place(note.at) + ": not cut";
        break;
    }
    (void)reports.Note(kind, ProblemPlace::At(note.at.x, note.at.y), text, "Note: " + text);
  }
  // The screen gets the counts: a drawing of symbols has junctions by the thousand.
  if (junctions > 0) {
    reports.ScreenLine("Note: " + Count(junctions, "junction", "junctions") +
                       " of three or more ends (contours end and begin there)");
  }
  if (duplicates > 0) {
    reports.ScreenLine("Note: " + Count(duplicates, "entity", "entities") + " drawn twice, cut once");
  }
  if (tiny > 0) {
    reports.ScreenLine("Note: " + Count(tiny, "piece", "pieces") + " shorter than the join tolerance, not cut");
  }
}

}  // namespace

Planned OrderContours(Drawing& drawing, const ContourOptions& options, const Reports& reports) {
  SplitPaths(drawing);
  const double tolerance = std::isfinite(options.joinTolerance) ? std::max(options.joinTolerance, 0.0) : 0.0;
  const Gathered gathered = GatherPieces(drawing, tolerance);
  const ContourPlan contours = PlanContours(gathered.pieces, options);
  Planned planned{PlanOf(drawing, gathered, contours, reports), Findings::Clean};
  NoteContours(drawing, gathered, contours, reports);
  return planned;
}

}  // namespace dxfcut
