// SPDX-License-Identifier: MIT
#include "path/contour_path.h"

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <memory_resource>
#include <numeric>
#include <optional>
#include <tuple>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "par/slices.h"
#include "path/start.h"

namespace dxfcut {

namespace {

// Splits path entities of several segments into one record a segment, each
// right after the one before in the main program, in drawing order.
void SplitPaths(Drawing& drawing) {
  // The tables sized to what is added: grown by doubling, they would hold
  // up to twice the records at the peak of the plan.
  std::size_t added = 0;
  for (const EntityId id : drawing.main)
    if (drawing[id].kind == kKindPath) added += std::max<std::size_t>(drawing.PathOf(drawing[id]).segments.size(), 1) - 1;
  if (added == 0) return;
  drawing.entities.reserve(drawing.entities.size() + added);
  drawing.paths.reserve(drawing.paths.size() + added);
  std::vector<EntityId> split;
  split.reserve(drawing.main.size() + added);
  for (const EntityId id : drawing.main) {
    split.push_back(id);
    if (drawing[id].kind != kKindPath) continue;
    // Each segment's record takes it over where it lies: nothing is copied.
    const PathRun path = drawing.paths[drawing[id].detail];
    for (std::uint32_t i = 1; i < path.count; ++i) {
      // Read before AddPathOver, which may move the records.
      const Entity& whole = drawing[id];
      const geom::Segment& segment = drawing.pathSegments[path.first + i];
      const Entity head{.x0 = segment.start.x,
                        .y0 = segment.start.y,
                        .x1 = segment.end.x,
                        .y1 = segment.end.y,
                        .layer = whole.layer,
                        .layerName = whole.layerName};
      split.push_back(AddPathOver(drawing, head, path.sourceKind, path.first + i, 1));
    }
    if (path.count > 1) {
      Entity& whole = drawing[id];
      KeepFirstSegments(drawing, whole, 1);
      whole.x1 = drawing.pathSegments[path.first].end.x;
      whole.y1 = drawing.pathSegments[path.first].end.y;
    }
  }
  drawing.main = std::move(split);
}

// Points along a segment, ends included, at its chords' ends.
void Sample(const geom::Segment& segment, std::vector<ContourPoint>& out) {
  const int count = Chords(segment);
  for (int k = 0; k <= count; ++k) out.push_back(ChordEnd(segment, k, count));
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The piece of an entity; the points of its shape, if it has one, go to the
// end of points and close the shape.
Piece PieceOf(const Drawing& drawing, const Entity& entity, PieceTable& table) {
  Piece piece;
  piece.start = {entity.x0, entity.y0};
  piece.end = {entity.x1, entity.y1};
  std::vector<ContourPoint>& shape = table.points;
  if (entity.kind == kKindPath && drawing.PathOf(entity).segments.size() == 1) {
    // No samples kept: the arc, or the ends, stand for them.
    const geom::Segment& segment = drawing.PathOf(entity).segments[0];
    piece.length = geom::SegmentLength(segment);
    if (!SameBits(segment.start.x, entity.x0) || !SameBits(segment.start.y, entity.y0) ||
        !SameBits(segment.end.x, entity.x1) || !SameBits(segment.end.y, entity.y1)) {
      Sample(segment, shape);
    } else if (segment.arc) {
      piece.arc = true;
      piece.centre = {segment.centre.x, segment.centre.y};
      piece.ccw = segment.ccw;
    }
  } else if (entity.kind == kKindPath) {
    for (const geom::Segment& segment : drawing.PathOf(entity).segments) {
      piece.length += geom::SegmentLength(segment);
      Sample(segment, shape);
    }
  } else if (entity.kind == kKindArc) {
    const Arc& arc = drawing.ArcOf(entity);
    const geom::Segment segment =
        geom::ArcSegment({entity.x0, entity.y0}, {entity.x1, entity.y1}, {arc.cx, arc.cy}, true);
    piece.length = geom::SegmentLength(segment);
    piece.arc = true;
    piece.centre = {arc.cx, arc.cy};
    piece.ccw = true;
  } else if (entity.kind == kKindPolyline) {
    const std::size_t first = shape.size();
    for (const EntityId vertex : drawing.PolylineOf(entity).vertices) {
      const Entity& v = drawing[vertex];
      if (shape.size() > first) piece.length += std::hypot(v.x0 - shape.back().x, v.y0 - shape.back().y);
      shape.push_back({v.x0, v.y0});
    }
  } else {
    piece.length = std::hypot(entity.x1 - entity.x0, entity.y1 - entity.y0);
  }
  table.CloseShape(piece);
  return piece;
}

// Records cut one after another as one piece of the plan. A record shorter
// than the join tolerance joins the record it meets end to end (where no
// third end meets), so that a curve drawn as many such records (a title
// block's lettering, 0.007 mm a LINE) is cut along, not left out: left to
// the planner, their ends would all become one place across the curve.
// On 32 bits, as entities are numbered: a member in 8 bytes.
struct Member {
  std::uint32_t entity = 0;  // index into the entities
  bool reversed = false;
};

struct Runs {
  // Both empty when every run is one record as drawn (run r is record r),
  // as in most drawings: no table of a member a record is kept then.
  std::vector<Member> members;
  std::vector<std::uint32_t> first;  // run r: members[first[r] .. first[r + 1])
  std::size_t records = 0;

  bool AsDrawn() const { return first.empty(); }
  std::size_t size() const { return AsDrawn() ? records : first.size() - 1; }
  std::size_t Length(std::size_t r) const { return AsDrawn() ? 1 : first[r + 1] - first[r]; }
  Member At(std::size_t r, std::size_t n) const {
    return AsDrawn() ? Member{static_cast<std::uint32_t>(r), false} : members[first[r] + n];
  }
};

constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

double Extent(const Piece& piece) {
  return std::max(piece.length, std::hypot(piece.end.x - piece.start.x, piece.end.y - piece.start.y));
}

bool Shorter(const Piece& piece, double tolerance) {
  // Its extent is at least its length: most pieces are told without the chord.
  if (piece.length >= tolerance) return false;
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
  Runs runs;
  runs.records = count;
  std::vector<std::uint8_t> isShort(count, 0);
  std::unordered_map<PlaceKey, std::vector<std::size_t>, PlaceHash> ends;
  for (std::size_t i = 0; i < count; ++i) {
    if (!Shorter(pieces[i], tolerance)) continue;
    isShort[i] = 1;
    ends.try_emplace(KeyOf(pieces[i].start));
    ends.try_emplace(KeyOf(pieces[i].end));
  }
  if (ends.empty()) return runs;
  // Other end met exactly, by end number 2 * record + side.
  std::vector<std::size_t> link(2 * count, kNoEnd);
  {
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

  runs.members.reserve(count);
  runs.first.push_back(0);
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
      runs.members.push_back({static_cast<std::uint32_t>(k), reversed});
      const std::size_t other = link[2 * k + (reversed ? 0 : 1)];
      if (other == kNoEnd || placed[other / 2] != 0) break;
      k = other / 2;
      reversed = other % 2 == 1;  // entered at its end
    }
    runs.first.push_back(static_cast<std::uint32_t>(runs.members.size()));
  }
  bool asDrawn = runs.size() == count;
  for (std::size_t r = 0; r < runs.size() && asDrawn; ++r)
    asDrawn = runs.first[r + 1] - runs.first[r] == 1 && !runs.members[runs.first[r]].reversed &&
              runs.members[runs.first[r]].entity == r;
  if (asDrawn) {
    std::vector<Member>().swap(runs.members);
    std::vector<std::uint32_t>().swap(runs.first);
  }
  return runs;
}

// The piece of run r of the records, added to out.
void AddRunPiece(const Runs& runs, std::size_t r, const PieceTable& records, PieceTable& out) {
  if (runs.Length(r) == 1 && !runs.At(r, 0).reversed) {
    const Piece& part = records[runs.At(r, 0).entity];
    out.Add(part, records.ShapeOf(part));
    return;
  }
  Piece piece;
  std::vector<ContourPoint>& shape = out.points;
  for (std::size_t m = 0; m < runs.Length(r); ++m) {
    const Member member = runs.At(r, m);
    const Piece& part = records[member.entity];
    const std::span<const ContourPoint> partShape = records.ShapeOf(part);
    const ContourPoint from = member.reversed ? part.end : part.start;
    if (m == 0) piece.start = from;
    piece.end = member.reversed ? part.start : part.end;
    piece.length += part.length;
    if (partShape.empty() && part.arc) {
      const geom::Segment arc = ArcOf(part);
      const int count = Chords(arc);
      for (int k = 0; k <= count; ++k) shape.push_back(ChordEnd(arc, member.reversed ? count - k : k, count));
    } else if (partShape.empty()) {
      shape.push_back(from);
      shape.push_back(piece.end);
    } else if (member.reversed) {
      shape.insert(shape.end(), partShape.rbegin(), partShape.rend());
    } else {
      shape.insert(shape.end(), partShape.begin(), partShape.end());
    }
  }
  out.CloseShape(piece);
  out.pieces.push_back(piece);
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

void AppendMm(std::string& text, double v) {
  // Room for the integer digits of any double (309): a drawing may place
  // a contour that far out, and a short buffer would hand back its garbage.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::floor(v * 10.0 + 0.5) / 10.0,
                                    std::chars_format::fixed, 1);
  if (result.ec != std::errc()) {
    text += '?';
    return;
  }
  text.append(buffer, result.ptr);
}

std::string Mm(double v) {
  std::string text;
  AppendMm(text, v);
  return text;
}

void AppendPlace(std::string& text, ContourPoint at) {
  AppendMm(text, at.x);
  text += '/';
  AppendMm(text, at.y);
}

std::string Place(ContourPoint at) {
  std::string text;
  AppendPlace(text, at);
  return text;
}

void AppendCount(std::string& text, std::size_t n) {
  char buffer[24];
  text.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), n).ptr);
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace {

// The main program's cuttable records and their pieces, short records joined into runs.
struct Gathered {
  // The main program's own when it holds no INSERT (most do): no copy.
  std::span<const EntityId> entities;
  std::vector<EntityId> kept;
  Runs runs;
  PieceTable pieces;  // one a run

  // Moved, never copied: entities may point into kept.
  Gathered() = default;
  Gathered(Gathered&&) = default;
  Gathered& operator=(Gathered&&) = default;
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
};

// The pieces of the entities, in their order. In slices on several threads
// for a large drawing: each writes its own pieces and keeps the points of
// their shapes to itself; the shapes are then put in order and renumbered.
PieceTable PiecesOf(const Drawing& drawing, std::span<const EntityId> entities, unsigned threads) {
  PieceTable table;
  table.pieces.resize(entities.size());
  const unsigned slices = par::ThreadsFor(entities.size(), threads, 4096);
  std::vector<PieceTable> shapes(slices);
  par::ForSlices(entities.size(), slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    PieceTable& own = slice == 0 ? table : shapes[slice];
    for (std::size_t i = begin; i < end; ++i) table.pieces[i] = PieceOf(drawing, drawing[entities[i]], own);
  });
  for (unsigned slice = 1; slice < slices; ++slice) {
    const PieceTable& own = shapes[slice];
    if (own.shapeStart.size() == 1) continue;
    const auto shapeBase = static_cast<std::uint32_t>(table.shapeStart.size() - 1);
    const std::size_t pointBase = table.points.size();
    table.points.insert(table.points.end(), own.points.begin(), own.points.end());
    for (std::size_t s = 1; s < own.shapeStart.size(); ++s) table.shapeStart.push_back(pointBase + own.shapeStart[s]);
    const std::size_t end = par::SliceBegin(entities.size(), slices, slice + 1);
    for (std::size_t i = par::SliceBegin(entities.size(), slices, slice); i < end; ++i)
      if (table.pieces[i].shape != kNoShape) table.pieces[i].shape += shapeBase;
  }
  return table;
}

Gathered GatherPieces(const Drawing& drawing, double tolerance, unsigned threads) {
  Gathered gathered;
  // An INSERT is placed already, or its block is missing.
  const auto insert = [&drawing](EntityId id) { return drawing[id].kind == kKindInsert; };
  if (std::any_of(drawing.main.begin(), drawing.main.end(), insert)) {
    gathered.kept.reserve(drawing.main.size());
    for (const EntityId id : drawing.main)
      if (!insert(id)) gathered.kept.push_back(id);
    gathered.entities = gathered.kept;
  } else {
    gathered.entities = drawing.main;
  }
  PieceTable records = PiecesOf(drawing, gathered.entities, threads);
  gathered.runs = JoinShortRecords(records.pieces, tolerance);
  const Runs& runs = gathered.runs;
  // Mostly every run is one record as drawn, in order: the records are the
  // pieces, and no second table of them is made.
  if (runs.AsDrawn()) {
    gathered.pieces = std::move(records);
  } else {
    gathered.pieces.pieces.reserve(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) AddRunPiece(runs, r, records, gathered.pieces);
  }
  const std::vector<std::uint8_t> alone = AloneAndShort(gathered.pieces.pieces, tolerance);
  // Counted as long as the tolerance, the planner cuts it.
  for (std::size_t r = 0; r < gathered.pieces.size(); ++r)
    if (alone[r] != 0) gathered.pieces[r].length = tolerance;
  return gathered;
}

ContourSide SideOf(const Contour& contour, int partDepth) {
  if (!contour.closed) return ContourSide::Open;
  return partDepth % 2 == 1 ? ContourSide::Hole : ContourSide::Outline;
}

// ---- sheets: a border drawn around the parts, cut with them ---------------

// A closed contour of no parent around two closed contours or more, most of
// them with a hole of their own: the border of a sheet of parts. A plate's
// holes seldom hold islands, so a plate with holes, one of them holding an
// island, stays a plate.
std::vector<std::uint8_t> SheetsOf(const std::vector<Contour>& contours) {
  std::vector<int> closedInside(contours.size(), 0);
  for (const Contour& contour : contours) {
    if (contour.closed && contour.parent >= 0) ++closedInside[static_cast<std::size_t>(contour.parent)];
  }
  std::vector<int> withHoles(contours.size(), 0);
  for (std::size_t c = 0; c < contours.size(); ++c) {
    const int parent = contours[c].parent;
    if (contours[c].closed && closedInside[c] > 0 && parent >= 0 &&
        contours[static_cast<std::size_t>(parent)].parent < 0) {
      ++withHoles[static_cast<std::size_t>(parent)];
    }
  }
  std::vector<std::uint8_t> sheet(contours.size(), 0);
  for (std::size_t c = 0; c < contours.size(); ++c) {
    if (closedInside[c] >= 2 && 2 * withHoles[c] > closedInside[c]) sheet[c] = 1;
  }
  return sheet;
}

// The part a contour belongs to inside a sheet (the contour whose parent is
// the sheet); -1 outside every sheet and for a sheet itself.
int PartOf(const std::vector<Contour>& contours, const std::vector<std::uint8_t>& sheet, std::size_t c) {
  int at = static_cast<int>(c);
  while (at >= 0) {
    const int parent = contours[static_cast<std::size_t>(at)].parent;
    if (parent >= 0 && sheet[static_cast<std::size_t>(parent)] != 0) return at;
    at = parent;
  }
  return -1;
}

// Closed contours around it, the sheet not counted: a part's outline is 0
// with or without a border around it.
std::vector<int> PartDepths(const std::vector<Contour>& contours, const std::vector<std::uint8_t>& sheet) {
  std::vector<int> depth(contours.size(), 0);
  for (std::size_t c = 0; c < contours.size(); ++c) {
    depth[c] = contours[c].depth - (PartOf(contours, sheet, c) >= 0 ? 1 : 0);
  }
  return depth;
}

// Climb and conventional by the side each contour has as a part: those the
// planner turned by their depth alone are turned back.
void TurnForParts(std::vector<Contour>& contours, const std::vector<int>& partDepth, Direction direction) {
  if (direction != Direction::Climb && direction != Direction::Conventional) return;
  for (std::size_t c = 0; c < contours.size(); ++c) {
    Contour& contour = contours[c];
    if (!contour.closed || contour.area == 0.0) continue;
    const bool clockwise = (direction == Direction::Climb) == (partDepth[c] % 2 == 0);
    if (clockwise == (contour.area < 0.0)) continue;
    std::reverse(contour.steps.begin(), contour.steps.end());
    for (ContourStep& step : contour.steps) step.reversed = !step.reversed;
    contour.area = -contour.area;
  }
}

// Inside a sheet, each part whole (its holes, then its outline) before the
// next; the order of the parts and of the rest is the planner's.
void OrderPartByPart(ContourPlan& plan, std::vector<int>& partDepth, const std::vector<std::uint8_t>& sheet) {
  std::vector<Contour>& contours = plan.contours;
  if (std::none_of(sheet.begin(), sheet.end(), [](std::uint8_t s) { return s != 0; })) return;
  const std::size_t count = contours.size();
  std::vector<int> part(count);
  for (std::size_t c = 0; c < count; ++c) part[c] = PartOf(contours, sheet, c);
  std::vector<std::vector<std::size_t>> members(count);
  for (std::size_t c = 0; c < count; ++c) {
    if (part[c] >= 0) members[static_cast<std::size_t>(part[c])].push_back(c);
  }
  std::vector<std::size_t> order;
  order.reserve(count);
  std::vector<std::uint8_t> placed(count, 0);
  for (std::size_t c = 0; c < count; ++c) {
    if (placed[c] != 0) continue;
    if (part[c] < 0) {
      placed[c] = 1;
      order.push_back(c);
      continue;
    }
    for (const std::size_t member : members[static_cast<std::size_t>(part[c])]) {
      placed[member] = 1;
      order.push_back(member);
    }
  }
  std::vector<int> newIndex(count);
  for (std::size_t n = 0; n < count; ++n) newIndex[order[n]] = static_cast<int>(n);
  std::vector<Contour> reordered;
  std::vector<int> depths;
  reordered.reserve(count);
  for (const std::size_t c : order) {
    reordered.push_back(std::move(contours[c]));
    if (reordered.back().parent >= 0) reordered.back().parent = newIndex[static_cast<std::size_t>(reordered.back().parent)];
    depths.push_back(partDepth[c]);
  }
  contours = std::move(reordered);
  partDepth = std::move(depths);
}

// The line listing a contour.
void AppendListing(std::string& text, std::size_t number, std::size_t cut, bool closed, bool inside,
                   ContourPoint from) {
  text += "Contour ";
  AppendCount(text, number);
  text += ": ";
  AppendCount(text, cut);
  text += cut == 1 ? " piece, " : " pieces, ";
  text += closed ? (inside ? "closed, inside" : "closed") : "open";
  text += ", from ";
  AppendPlace(text, from);
}

// The contours as the plan holds them, with their entities in cutting order;
// lists each. Appends to plan, whose contours come before these. In slices
// on several threads for a large drawing (the contours come in cutting
// order, their entities in drawing order: mostly waiting for memory): each
// slice writes its contours and their steps at places counted first, and
// their lines into a text of its own; the lines are then shown in order.
void PlanOf(const Drawing& drawing, const Gathered& gathered, const ContourPlan& contours,
            const std::vector<int>& partDepth, StartRule startRule, const Reports& reports, CuttingPlan& plan,
            unsigned threads) {
  const auto before = static_cast<std::uint32_t>(plan.contours.size());
  const std::size_t count = contours.contours.size();
  const unsigned slices = par::ThreadsFor(count, threads, 4096);
  std::vector<std::uint32_t> firstStep(count + 1, 0);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned) {
    for (std::size_t c = begin; c < end; ++c) {
      std::size_t steps = 0;
      for (const ContourStep& step : contours.contours[c].steps) steps += gathered.runs.Length(step.piece);
      firstStep[c + 1] = static_cast<std::uint32_t>(steps);
    }
  });
  firstStep[0] = static_cast<std::uint32_t>(plan.steps.size());
  for (std::size_t c = 0; c < count; ++c) firstStep[c + 1] += firstStep[c];
  plan.steps.resize(firstStep[count]);
  plan.contours.resize(before + count);
  // The slices' lines one after another, sized by the caller (a line is
  // about 50 characters); line c ends at lineEnd[c] in its slice's text.
  std::vector<std::string> texts(slices);
  for (unsigned slice = 0; slice < slices; ++slice)
    texts[slice].reserve(64 * (par::SliceBegin(count, slices, slice + 1) - par::SliceBegin(count, slices, slice)));
  std::vector<std::uint32_t> lineEnd(count);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    for (std::size_t c = begin; c < end; ++c) {
      const Contour& contour = contours.contours[c];
      PlannedContour planned{.firstStep = firstStep[c],
                             .endStep = firstStep[c + 1],
                             .closed = contour.closed,
                             .depth = contour.depth,
                             .parent = contour.parent < 0 ? kNoContour : before + static_cast<std::uint32_t>(contour.parent),
                             .side = SideOf(contour, partDepth[c]),
                             .sense = !contour.closed ? Sense::None
                                      : contour.area < 0 ? Sense::Clockwise
                                                         : Sense::CounterClockwise};
      std::size_t at = planned.firstStep;
      for (const ContourStep& step : contour.steps) {
        const std::size_t length = gathered.runs.Length(step.piece);
        for (std::size_t n = 0; n < length; ++n) {
          const Member member = gathered.runs.At(step.piece, step.reversed ? length - 1 - n : n);
          plan.steps[at++] = {gathered.entities[member.entity], member.reversed != step.reversed};
        }
      }
      ContourPoint from;
      if (planned.endStep > planned.firstStep) {
        const PlanStep& opening = plan.steps[planned.firstStep];
        const Entity& entity = drawing[opening.entity];
        from = opening.reversed ? ContourPoint{entity.x1, entity.y1} : ContourPoint{entity.x0, entity.y0};
        planned.layerName = entity.layerName;
      }
      planned.startX = from.x;
      planned.startY = from.y;
      plan.contours[before + c] = planned;
      // The listing names the start cut, which the start rule moves after planning.
      if (const std::optional<geom::Vec> ruled = RuledStart(drawing, plan, planned, startRule)) {
        from = {ruled->x, ruled->y};
      }
      AppendListing(texts[slice], before + c + 1, planned.endStep - planned.firstStep, contour.closed,
                    partDepth[c] % 2 == 1, from);
      lineEnd[c] = static_cast<std::uint32_t>(texts[slice].size());
    }
  });
  for (std::size_t c = count; c-- > 0;) {
    if (firstStep[c + 1] == firstStep[c]) continue;
    const PlanStep& closing = plan.steps[firstStep[c + 1] - 1];
    const Entity& last = drawing[closing.entity];
    plan.endX = closing.reversed ? last.x0 : last.x1;
    plan.endY = closing.reversed ? last.y0 : last.y1;
    break;
  }
  std::string line;
  for (unsigned slice = 0; slice < slices; ++slice) {
    const std::size_t end = par::SliceBegin(count, slices, slice + 1);
    std::size_t from = 0;
    for (std::size_t c = par::SliceBegin(count, slices, slice); c < end; ++c) {
      line.assign(texts[slice], from, lineEnd[c] - from);
      from = lineEnd[c];
      reports.ScreenLine(line);
      if (firstStep[c + 1] > firstStep[c]) reports.Tag(plan.steps[firstStep[c]].entity, true);
      reports.LogLine(line);
    }
    std::string().swap(texts[slice]);
  }
}

// Notes of junctions, entities drawn twice and pieces too short: each in the
// run log and the problems, their counts on the screen.
void NoteContours(const Drawing& drawing, const Gathered& gathered, const ContourPlan& contours,
                  const Reports& reports) {
  const auto firstEntity = [&](std::size_t run) -> const Entity& {
    return drawing[gathered.entities[gathered.runs.At(run, 0).entity]];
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


// ---- overlaps: an edge drawn twice in part is cut once -----------------------

struct Interval {
  double low = 0;
  double high = 0;
};

// Intervals joined where they meet, for a long chain of pieces on one line
// in logarithmic time a piece; and the spans added, to find exact copies.
class IntervalSet {
 public:
  // Its nodes from memory, which outlives it: a set for each of many small
  // groups costs no allocation of its own.
  explicit IntervalSet(std::pmr::memory_resource* memory) : joined_(memory), added_(memory) {}

  // The parts of span that no interval holds, longer than tolerance.
  std::vector<Interval> Uncovered(Interval span, double tolerance) const {
    std::vector<Interval> left;
    double from = span.low;
    for (auto it = First(span.low); it != joined_.end() && it->first < span.high; ++it) {
      if (it->second <= from) continue;
      if (it->first - from > tolerance) left.push_back({from, it->first});
      from = std::max(from, it->second);
    }
    if (span.high - from > tolerance) left.push_back({from, span.high});
    return left;
  }

  // The middle of the first stretch of span that an interval holds.
  double MiddleOfCover(Interval span) const {
    for (auto it = First(span.low); it != joined_.end() && it->first < span.high; ++it) {
      if (it->second > span.low) return (std::max(it->first, span.low) + std::min(it->second, span.high)) / 2;
    }
    return span.low;
  }

  bool HasCopy(Interval span, double tolerance) const {
    for (auto it = added_.lower_bound(span.low - tolerance); it != added_.end() && it->first <= span.low + tolerance;
         ++it) {
      if (std::fabs(it->second - span.high) <= tolerance) return true;
    }
    return false;
  }

  void Add(Interval span) {
    added_.emplace(span.low, span.high);
    double low = span.low;
    double high = span.high;
    auto it = First(low);
    if (it != joined_.end() && it->second < low) ++it;
    while (it != joined_.end() && it->first <= high) {
      low = std::min(low, it->first);
      high = std::max(high, it->second);
      it = joined_.erase(it);
    }
    joined_.emplace(low, high);
  }

 private:
  // The interval that may hold at, or the first after it.
  std::pmr::map<double, double>::const_iterator First(double at) const {
    auto it = joined_.upper_bound(at);
    if (it != joined_.begin()) --it;
    return it;
  }

  std::pmr::map<double, double> joined_;  // low -> high, apart
  std::pmr::multimap<double, double> added_;
};

// A straight one-segment path of main, on its line: the direction (x >= 0)
// and where along it the segment lies.
struct OnLine {
  std::size_t at = 0;  // in main
  geom::Vec direction;
  Interval span;
  bool forward = true;  // drawn along direction
};

// A piece of main by the line or circle it lies on: sorted by key, a key's
// pieces in drawing order. Small, so that the sort moves little; what the
// few pieces that share a key need is worked out again for them alone.
// No member initializers: a table of them is first written by the slices
// that fill it, on their own threads, not zeroed by the caller beforehand.
template <typename Key>
struct Keyed {
  Key key;
  std::uint32_t at;  // in main
  bool operator<(const Keyed& other) const { return key < other.key || (key == other.key && at < other.at); }
};

// Items whose memory only the slices that make them write first.
template <typename T>
struct Table {
  std::unique_ptr<T[]> items;
  std::size_t count = 0;

  explicit Table(std::size_t size) : items(std::make_unique_for_overwrite<T[]>(size)), count(size) {}
  std::size_t size() const { return count; }
  T& operator[](std::size_t i) { return items[i]; }
  const T& operator[](std::size_t i) const { return items[i]; }
  T* begin() { return items.get(); }
  T* end() { return items.get() + count; }
};

// Where a straight piece lies: its direction's angle and its offset, in
// steps of a millionth of a radian and of the tolerance.
struct LineKey {
  long long angle;
  long long offset;
  auto operator<=>(const LineKey&) const = default;
};

// Where an arc lies: its centre and radius in steps of the tolerance.
struct CircleKey {
  long long x;
  long long y;
  long long radius;
  auto operator<=>(const CircleKey&) const = default;
};

// The keys of main's pieces, in drawing order: key(i) is that of main[i],
// if it has one. In slices on several threads for a large drawing: the
// slices count their keys first, then write them at their own place in
// the one table, which only the calling thread allocates (memory a worker
// allocates stays with its arena when freed).
template <typename Key, typename KeyOf>
Table<Keyed<Key>> KeysOf(const Drawing& drawing, unsigned threads, const KeyOf& keyOf) {
  const std::size_t count = drawing.main.size();
  const unsigned slices = par::ThreadsFor(count, threads, 4096);
  std::vector<std::size_t> first(slices + 1, 0);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::size_t found = 0;
    for (std::size_t i = begin; i < end; ++i) found += keyOf(i).has_value() ? 1 : 0;
    first[slice + 1] = found;
  });
  for (unsigned slice = 0; slice < slices; ++slice) first[slice + 1] += first[slice];
  Table<Keyed<Key>> keys(first[slices]);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::size_t at = first[slice];
    for (std::size_t i = begin; i < end; ++i)
      if (const std::optional<Key> key = keyOf(i)) keys[at++] = {*key, static_cast<std::uint32_t>(i)};
  });
  return keys;
}

// Sorted as std::sort would: each slice sorted on its own thread, then the
// slices merged in pairs. The order is total (no two items alike), so the
// result does not depend on the slices.
template <typename T>
void SortInSlices(Table<T>& items, unsigned threads) {
  const std::size_t count = items.size();
  const unsigned slices = par::ThreadsFor(count, threads, 2048);
  par::ForSlices(count, slices, [&items](std::size_t begin, std::size_t end, unsigned) {
    std::sort(items.begin() + static_cast<std::ptrdiff_t>(begin), items.begin() + static_cast<std::ptrdiff_t>(end));
  });
  if (slices == 1) return;
  Table<T> merged(count);
  for (unsigned width = 1; width < slices; width *= 2) {
    const unsigned pairs = (slices + 2 * width - 1) / (2 * width);
    par::ForSlices(pairs, pairs, [&](std::size_t begin, std::size_t end, unsigned) {
      for (std::size_t p = begin; p < end; ++p) {
        const auto bound = [&](std::size_t slice) {
          return static_cast<std::ptrdiff_t>(
              par::SliceBegin(count, slices, static_cast<unsigned>(std::min<std::size_t>(slice, slices))));
        };
        const std::ptrdiff_t low = bound(2 * p * width), middle = bound(2 * p * width + width),
                             high = bound(2 * p * width + 2 * width);
        std::merge(items.begin() + low, items.begin() + middle, items.begin() + middle, items.begin() + high,
                   merged.begin() + low);
      }
    });
    std::swap(items, merged);
  }
}

// An overlap found: the note to write and what is left of the piece.
template <typename On>
struct Found {
  std::size_t at = 0;  // in main
  On on;
  std::vector<Interval> left;
  geom::Vec place;
  std::string text;
};

// visit(lo, hi, memory, found) for each run [lo, hi) of two keys alike or
// more, in key order, adding what it finds to found. In slices on several
// threads for a large drawing, each taking the runs that begin in it; what
// they found put together in slice order, as one thread would have found it.
// The sets of a run take their nodes from a buffer of the slice's, let go
// as a whole after each run.
template <typename Key, typename Result, typename Visit>
std::vector<Result> ForRunsOfKeys(const Table<Keyed<Key>>& keys, unsigned threads, const Visit& visit) {
  const std::size_t count = keys.size();
  const unsigned slices = par::ThreadsFor(count, threads, 4096);
  std::vector<std::vector<Result>> found(slices);
  par::ForSlices(count, slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
    std::array<std::byte, 16384> buffer;
    std::pmr::monotonic_buffer_resource memory(buffer.data(), buffer.size());
    std::size_t lo = begin;
    while (lo > 0 && lo < count && keys[lo].key == keys[lo - 1].key) ++lo;
    while (lo < end) {
      std::size_t hi = lo + 1;
      while (hi < count && keys[hi].key == keys[lo].key) ++hi;
      if (hi - lo >= 2) {
        visit(lo, hi, &memory, found[slice]);
        memory.release();
      }
      lo = hi;
    }
  });
  if (slices == 1) return std::move(found[0]);
  std::vector<Result> all;
  for (std::vector<Result>& part : found) std::move(part.begin(), part.end(), std::back_inserter(all));
  return all;
}

// What an overlap leaves of a piece of main: the parts still cut, on its
// line or circle; in the order found, then by place in main.
template <typename On>
struct Trim {
  std::size_t at = 0;
  On on;
  std::vector<Interval> left;
};

// Collinear straight pieces that overlap in part: the overlap is taken from
// the later in the drawing, with a note where it lies. Exact copies are left
// to the planner, which notes them as drawn twice.
void TrimOverlaps(Drawing& drawing, double tolerance, const Reports& reports, unsigned threads) {
  const double tol = std::max(tolerance, 1e-9);
  // The line of a straight piece of main: its direction, its span along it,
  // the key of the line; false for a piece of no line.
  const auto lineOf = [&drawing, tol](std::size_t i, OnLine& line, LineKey& key) {
    const Entity& entity = drawing[drawing.main[i]];
    if (entity.kind != kKindPath) return false;
    const PathView shape = drawing.PathOf(entity);
    if (shape.segments.size() != 1 || shape.segments[0].arc) return false;
    const geom::Segment& segment = shape.segments[0];
    const double dx = segment.end.x - segment.start.x;
    const double dy = segment.end.y - segment.start.y;
    const double length = std::hypot(dx, dy);
    if (!(length > tol) || !std::isfinite(length)) return false;
    line = OnLine{.at = i, .direction = {dx / length, dy / length}, .span = {}, .forward = true};
    if (line.direction.x < 0 || (line.direction.x == 0 && line.direction.y < 0)) {
      line.direction = {-line.direction.x, -line.direction.y};
      line.forward = false;
    }
    const double offset = line.direction.x * segment.start.y - line.direction.y * segment.start.x;
    const double a = line.direction.x * segment.start.x + line.direction.y * segment.start.y;
    const double b = line.direction.x * segment.end.x + line.direction.y * segment.end.y;
    line.span = {std::min(a, b), std::max(a, b)};
    key = LineKey{std::llround(std::atan2(line.direction.y, line.direction.x) * 1e6), std::llround(offset / tol)};
    return true;
  };
  // Straight pieces by line, a line's pieces in drawing order: one table
  // sorted, not a map node per piece.
  Table<Keyed<LineKey>> lines = KeysOf<LineKey>(drawing, threads, [&lineOf](std::size_t i) {
    OnLine line;
    LineKey key;
    return lineOf(i, line, key) ? std::optional<LineKey>(key) : std::nullopt;
  });
  SortInSlices(lines, threads);
  const auto visit = [&](std::size_t lo, std::size_t hi, std::pmr::memory_resource* memory,
                         std::vector<Found<OnLine>>& found) {
    IntervalSet covered(memory);
    for (std::size_t k = lo; k < hi; ++k) {
      OnLine line;
      LineKey key;
      (void)lineOf(lines[k].at, line, key);
      const bool copy = covered.HasCopy(line.span, tol);
      std::vector<Interval> left = covered.Uncovered(line.span, tol);
      const double leftLength = std::accumulate(left.begin(), left.end(), 0.0,
                                                [](double sum, const Interval& i) { return sum + i.high - i.low; });
      const double overlap = line.span.high - line.span.low - leftLength;
      if (!copy && overlap > tol) {
        const geom::Segment& segment = drawing.PathOf(drawing[drawing.main[line.at]]).segments[0];
        const double along = line.direction.x * segment.start.x + line.direction.y * segment.start.y;
        const double middle = covered.MiddleOfCover(line.span);
        const geom::Vec at{segment.start.x + line.direction.x * (middle - along),
                           segment.start.y + line.direction.y * (middle - along)};
        std::string text = std::string(EntityName(drawing, drawing[drawing.main[line.at]])) +
                           " overlaps another by " + Mm(overlap) + " mm at " + Place({at.x, at.y}) +
                           ": the overlap is cut once";
        found.push_back({line.at, line, std::move(left), at, std::move(text)});
      }
      covered.Add(line.span);
    }
  };
  std::vector<Found<OnLine>> found = ForRunsOfKeys<LineKey, Found<OnLine>>(lines, threads, visit);
  lines = Table<Keyed<LineKey>>(0);
  std::vector<Trim<OnLine>> trims;
  trims.reserve(found.size());
  for (Found<OnLine>& f : found) {
    (void)reports.Note(ProblemKind::Overlap, ProblemPlace::At(f.place.x, f.place.y), f.text, "Note: " + f.text);
    trims.push_back({f.at, f.on, std::move(f.left)});
  }
  std::vector<Found<OnLine>>().swap(found);
  if (trims.empty()) return;
  reports.ScreenLine("Note: " + Count(trims.size(), "piece overlaps", "pieces overlap") +
                     " another in part, the overlap cut once");
  // Each trimmed piece keeps what is left of it, as many pieces as that is.
  std::sort(trims.begin(), trims.end(), [](const Trim<OnLine>& a, const Trim<OnLine>& b) { return a.at < b.at; });
  std::vector<EntityId> main;
  main.reserve(drawing.main.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < drawing.main.size(); ++i) {
    const EntityId id = drawing.main[i];
    if (next == trims.size() || trims[next].at != i) {
      main.push_back(id);
      continue;
    }
    const OnLine& line = trims[next].on;
    const geom::Segment original = drawing.PathOf(drawing[id]).segments[0];
    const double along = line.direction.x * original.start.x + line.direction.y * original.start.y;
    const auto point = [&](double t) {
      return geom::Vec{original.start.x + line.direction.x * (t - along), original.start.y + line.direction.y * (t - along)};
    };
    std::vector<Interval> pieces = std::move(trims[next].left);
    ++next;
    if (!line.forward) std::reverse(pieces.begin(), pieces.end());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const geom::Vec from = point(line.forward ? pieces[k].low : pieces[k].high);
      const geom::Vec to = point(line.forward ? pieces[k].high : pieces[k].low);
      if (k == 0) {
        Entity& entity = drawing[id];
        entity.x0 = from.x;
        entity.y0 = from.y;
        entity.x1 = to.x;
        entity.y1 = to.y;
        drawing.PathOf(entity).segments[0] = geom::LineSegment(from, to);
        main.push_back(id);
        continue;
      }
      const Entity whole = drawing[id];
      const Entity head{.x0 = from.x, .y0 = from.y, .x1 = to.x, .y1 = to.y, .layer = whole.layer,
                        .layerName = whole.layerName};
      PathShape piece{.sourceKind = drawing.PathOf(whole).sourceKind, .closed = false,
                      .segments = {geom::LineSegment(from, to)}};
      main.push_back(AddPath(drawing, head, std::move(piece)));
    }
  }
  drawing.main = std::move(main);
}

// An arc of main on its circle: the angles it sweeps counter-clockwise.
struct OnCircle {
  std::size_t at = 0;  // in main
  geom::Vec centre;
  double radius = 0;
  Interval span;  // radians, low in [0, 2 pi)
  bool forward = true;  // drawn counter-clockwise
};

// Arcs on one circle that overlap in part, as TrimOverlaps does for lines.
void TrimArcOverlaps(Drawing& drawing, double tolerance, const Reports& reports, unsigned threads) {
  const double tol = std::max(tolerance, 1e-9);
  // The arc of a one-segment path of main; its radius alone decides whether
  // it has a circle, its sweep whether it is kept on it.
  const auto arcOf = [&drawing, tol](std::size_t i) -> const geom::Segment* {
    const Entity& entity = drawing[drawing.main[i]];
    if (entity.kind != kKindPath) return nullptr;
    const PathView shape = drawing.PathOf(entity);
    if (shape.segments.size() != 1 || !shape.segments[0].arc) return nullptr;
    const double radius = geom::Radius(shape.segments[0]);
    if (!(radius > tol) || !std::isfinite(radius)) return nullptr;
    return &shape.segments[0];
  };
  // Arcs by circle, a circle's arcs in drawing order: one table sorted, not
  // a node per arc.
  Table<Keyed<CircleKey>> circles = KeysOf<CircleKey>(drawing, threads, [&](std::size_t i) {
    const geom::Segment* segment = arcOf(i);
    if (segment == nullptr) return std::optional<CircleKey>();
    const double radius = geom::Radius(*segment);
    return std::optional<CircleKey>(CircleKey{std::llround(segment->centre.x / tol),
                                              std::llround(segment->centre.y / tol), std::llround(radius / tol)});
  });
  SortInSlices(circles, threads);
  const auto visit = [&](std::size_t lo, std::size_t hi, std::pmr::memory_resource* memory,
                         std::vector<Found<OnCircle>>& found) {
    std::pmr::vector<OnCircle> group(memory);
    for (std::size_t k = lo; k < hi; ++k) {
      const geom::Segment& segment = *arcOf(circles[k].at);
      const double radius = geom::Radius(segment);
      const double sweep = std::fabs(geom::SweepAngle(segment));
      if (!(sweep * radius > tol)) continue;
      const geom::Vec first = segment.ccw ? segment.start : segment.end;
      double low = std::atan2(first.y - segment.centre.y, first.x - segment.centre.x);
      if (low < 0) low += 2 * std::numbers::pi;
      group.push_back(OnCircle{.at = circles[k].at, .centre = segment.centre, .radius = radius,
                               .span = {low, low + sweep}, .forward = segment.ccw});
    }
    if (group.size() < 2) return;
    // Each arc's angles also a turn before and after, for the arcs across angle 0.
    constexpr double kTurn = 2 * std::numbers::pi;
    IntervalSet covered(memory);
    for (const OnCircle& arc : group) {
      const double angleTol = tol / arc.radius;
      const bool copy = covered.HasCopy(arc.span, angleTol);
      std::vector<Interval> left = covered.Uncovered(arc.span, angleTol);
      double leftSweep = 0;
      for (const Interval& piece : left) leftSweep += piece.high - piece.low;
      const double overlap = (arc.span.high - arc.span.low - leftSweep) * arc.radius;
      if (!copy && overlap > tol) {
        const double middle = covered.MiddleOfCover(arc.span);
        const ContourPoint at{arc.centre.x + arc.radius * std::cos(middle), arc.centre.y + arc.radius * std::sin(middle)};
        std::string text = std::string(EntityName(drawing, drawing[drawing.main[arc.at]])) +
                           " overlaps another by " + Mm(overlap) + " mm at " + Place(at) + ": the overlap is cut once";
        found.push_back({arc.at, arc, std::move(left), {at.x, at.y}, std::move(text)});
      }
      covered.Add(arc.span);
      covered.Add({arc.span.low - kTurn, arc.span.high - kTurn});
      covered.Add({arc.span.low + kTurn, arc.span.high + kTurn});
    }
  };
  std::vector<Found<OnCircle>> found = ForRunsOfKeys<CircleKey, Found<OnCircle>>(circles, threads, visit);
  circles = Table<Keyed<CircleKey>>(0);
  std::vector<Trim<OnCircle>> trims;
  trims.reserve(found.size());
  for (Found<OnCircle>& f : found) {
    (void)reports.Note(ProblemKind::Overlap, ProblemPlace::At(f.place.x, f.place.y), f.text, "Note: " + f.text);
    trims.push_back({f.at, f.on, std::move(f.left)});
  }
  std::vector<Found<OnCircle>>().swap(found);
  if (trims.empty()) return;
  reports.ScreenLine("Note: " + Count(trims.size(), "arc overlaps", "arcs overlap") +
                     " another on its circle, the overlap cut once");
  std::sort(trims.begin(), trims.end(), [](const Trim<OnCircle>& a, const Trim<OnCircle>& b) { return a.at < b.at; });
  std::vector<EntityId> main;
  main.reserve(drawing.main.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < drawing.main.size(); ++i) {
    const EntityId id = drawing.main[i];
    if (next == trims.size() || trims[next].at != i) {
      main.push_back(id);
      continue;
    }
    const OnCircle arc = trims[next].on;
    const auto point = [&arc](double angle) {
      return geom::Vec{arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
    };
    std::vector<Interval> pieces = std::move(trims[next].left);
    ++next;
    if (!arc.forward) std::reverse(pieces.begin(), pieces.end());
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      const geom::Vec from = point(arc.forward ? pieces[k].low : pieces[k].high);
      const geom::Vec to = point(arc.forward ? pieces[k].high : pieces[k].low);
      const geom::Segment segment = geom::ArcSegment(from, to, arc.centre, arc.forward);
      if (k == 0) {
        Entity& entity = drawing[id];
        entity.x0 = from.x;
        entity.y0 = from.y;
        entity.x1 = to.x;
        entity.y1 = to.y;
        drawing.PathOf(entity).segments[0] = segment;
        main.push_back(id);
        continue;
      }
      const Entity whole = drawing[id];
      const Entity head{.x0 = from.x, .y0 = from.y, .x1 = to.x, .y1 = to.y, .layer = whole.layer,
                        .layerName = whole.layerName};
      PathShape piece{.sourceKind = drawing.PathOf(whole).sourceKind, .closed = false, .segments = {segment}};
      main.push_back(AddPath(drawing, head, std::move(piece)));
    }
  }
  drawing.main = std::move(main);
}

// The main program's entities in the order their operations come: engraved
// layers first, then the others; none when nothing is engraved, and the
// main program is the one group (no copy of it alive while it is planned).
std::vector<std::vector<EntityId>> OperationGroups(const Drawing& drawing, const ContourOptions& options) {
  std::vector<EntityId> engraved;
  std::vector<EntityId> cut;
  for (const EntityId id : drawing.main) {
    const std::uint32_t layer = drawing[id].layerName;
    const bool engraves = layer < options.engraveLayers.size() && options.engraveLayers[layer] != 0;
    (engraves ? engraved : cut).push_back(id);
  }
  if (engraved.empty()) return {};
  return {std::move(engraved), std::move(cut)};
}

int PassesOf(const ContourOptions& options, std::uint32_t layer) {
  return layer < options.layerPasses.size() ? std::max(options.layerPasses[layer], 1) : 1;
}

// Each contour of a layer cut more than once, repeated right after itself;
// a parent is its last pass, so that a hole's passes all come before it.
CuttingPlan RepeatPasses(CuttingPlan plan, const ContourOptions& options) {
  const bool repeats = std::any_of(plan.contours.begin(), plan.contours.end(), [&](const PlannedContour& contour) {
    return PassesOf(options, contour.layerName) > 1;
  });
  if (!repeats) return plan;
  CuttingPlan repeated;
  repeated.endX = plan.endX;
  repeated.endY = plan.endY;
  std::vector<std::uint32_t> lastCopy(plan.contours.size(), kNoContour);
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    const PlannedContour& contour = plan.contours[c];
    for (int pass = 0; pass < PassesOf(options, contour.layerName); ++pass) {
      PlannedContour copy = contour;
      copy.firstStep = static_cast<std::uint32_t>(repeated.steps.size());
      repeated.steps.insert(repeated.steps.end(), plan.steps.begin() + contour.firstStep,
                            plan.steps.begin() + contour.endStep);
      copy.endStep = static_cast<std::uint32_t>(repeated.steps.size());
      lastCopy[c] = static_cast<std::uint32_t>(repeated.contours.size());
      repeated.contours.push_back(copy);
    }
  }
  for (PlannedContour& contour : repeated.contours) {
    if (contour.parent != kNoContour) contour.parent = lastCopy[contour.parent];
  }
  return repeated;
}

}  // namespace

Planned OrderContours(Drawing& drawing, const ContourOptions& options, const Reports& reports, unsigned threads) {
  if (threads == 0) threads = std::max(options.threads, 1u);
  SplitPaths(drawing);
  const double tolerance = std::isfinite(options.joinTolerance) ? std::max(options.joinTolerance, 0.0) : 0.0;
  TrimOverlaps(drawing, tolerance, reports, threads);
  TrimArcOverlaps(drawing, tolerance, reports, threads);
  reports.ScreenLine("Contours follow:");
  Planned planned;
  ContourOptions group = options;
  group.threads = threads;
  std::vector<std::vector<EntityId>> groups = OperationGroups(drawing, options);
  const std::vector<EntityId> all = groups.empty() ? std::vector<EntityId>{} : drawing.main;
  for (std::size_t g = 0; g < std::max<std::size_t>(groups.size(), 1); ++g) {
    if (!groups.empty()) drawing.main = std::move(groups[g]);
    Gathered gathered = GatherPieces(drawing, tolerance, threads);
    // Only the runs and entities are read from here on.
    ContourPlan contours = PlanContours(std::move(gathered.pieces), group);
    const std::vector<std::uint8_t> sheets = SheetsOf(contours.contours);
    std::vector<int> partDepth = PartDepths(contours.contours, sheets);
    TurnForParts(contours.contours, partDepth, options.direction);
    OrderPartByPart(contours, partDepth, sheets);
    PlanOf(drawing, gathered, contours, partDepth, options.startRule, reports, planned.plan, threads);
    NoteContours(drawing, gathered, contours, reports);
    // The next operation starts where this one left the tool.
    if (!planned.plan.empty()) group.start = {planned.plan.endX, planned.plan.endY};
  }
  if (!groups.empty()) drawing.main = all;
  planned.plan = RepeatPasses(std::move(planned.plan), options);
  return planned;
}


}  // namespace dxfcut
