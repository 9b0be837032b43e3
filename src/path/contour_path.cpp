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
// linked right after the one before, in drawing order.
void SplitPaths(ConversionState& state) {
  Line* record = state.mainFirst;
  while (record != nullptr) {
    Line* following = record->next;
    if (record->kind == kKindPath) {
      auto& path = static_cast<PathEntity&>(*record);
      Line* before = record;
      for (std::size_t i = 1; i < path.segments.size(); ++i) {
        auto* piece = new PathEntity;
        piece->sourceKind = path.sourceKind;
        piece->segments.push_back(path.segments[i]);
        piece->layer = path.layer;
        piece->layerName = path.layerName;
        piece->x0 = path.segments[i].start.x;
        piece->y0 = path.segments[i].start.y;
        piece->x1 = path.segments[i].end.x;
        piece->y1 = path.segments[i].end.y;
        piece->prev = before;
        piece->next = before->next;
        if (before->next != nullptr) {
          before->next->prev = piece;
        } else {
          state.mainLast = piece;
        }
        before->next = piece;
        before = piece;
        ++state.primaryCount;
      }
      if (path.segments.size() > 1) {
        path.segments.resize(1);
        path.x1 = path.segments[0].end.x;
        path.y1 = path.segments[0].end.y;
      }
    }
    record = following;
  }
}

// Points along a segment, ends included, no chord further than 0.01 mm off.
void Sample(const geom::Segment& segment, std::vector<ContourPoint>& out) {
  out.push_back({segment.start.x, segment.start.y});
  if (segment.arc) {
    const double r = geom::Radius(segment);
    const double sweep = geom::SweepAngle(segment);
    const double step = r > 0.01 ? 2.0 * std::acos(std::max(-1.0, 1.0 - 0.01 / r)) : std::numbers::pi;
    const int count = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 1, 256);
    for (int k = 1; k < count; ++k) {
      const geom::Vec p = geom::PointOnSegment(segment, static_cast<double>(k) / count);
      out.push_back({p.x, p.y});
    }
  }
  out.push_back({segment.end.x, segment.end.y});
}

Piece PieceOf(const Line& entity) {
  Piece piece;
  piece.start = {entity.x0, entity.y0};
  piece.end = {entity.x1, entity.y1};
  if (entity.kind == kKindPath) {
    const auto& path = static_cast<const PathEntity&>(entity);
    for (const geom::Segment& segment : path.segments) {
      piece.length += geom::SegmentLength(segment);
      Sample(segment, piece.shape);
    }
  } else if (entity.kind == kKindArc) {
    const auto& arc = static_cast<const Arc&>(entity);
    const geom::Segment segment =
        geom::ArcSegment({arc.x0, arc.y0}, {arc.x1, arc.y1}, {arc.cx, arc.cy}, true);
    piece.length = geom::SegmentLength(segment);
    Sample(segment, piece.shape);
  } else if (entity.kind == kKindPolyline) {
    const auto& polyline = static_cast<const Polyline&>(entity);
    for (const Line* v = polyline.firstVertex; v != nullptr; v = v->next) {
      if (!piece.shape.empty()) {
        piece.length += std::hypot(v->x0 - piece.shape.back().x, v->y0 - piece.shape.back().y);
      }
      piece.shape.push_back({v->x0, v->y0});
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
std::vector<std::uint8_t> AloneAndShort(const std::vector<Piece>& runPieces, double tolerance) {
  std::vector<std::uint8_t> alone(runPieces.size(), 0);
  std::vector<std::size_t> candidates;
  for (std::size_t r = 0; r < runPieces.size(); ++r)
    if (Shorter(runPieces[r], tolerance)) candidates.push_back(r);
  if (candidates.empty()) return alone;
  const auto cellOf = [tolerance](ContourPoint p) {
    return std::pair<double, double>{std::floor(p.x / tolerance), std::floor(p.y / tolerance)};
  };
  struct CellHash {
    std::size_t operator()(const std::pair<double, double>& c) const {
      return std::hash<double>{}(c.first) * 31 + std::hash<double>{}(c.second);
    }
  };
  // Ends of every run in the cells around a candidate's ends.
  std::unordered_map<std::pair<double, double>, std::vector<std::size_t>, CellHash> cells;
  for (const std::size_t r : candidates) {
    for (std::size_t side = 0; side < 2; ++side) {
      const auto [cx, cy] = cellOf(EndOf(runPieces[r], side));
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) cells.try_emplace({cx + dx, cy + dy});
    }
  }
  for (std::size_t e = 0; e < 2 * runPieces.size(); ++e) {
    const auto found = cells.find(cellOf(EndOf(runPieces[e / 2], e % 2)));
    if (found != cells.end()) found->second.push_back(e);
  }
  for (const std::size_t r : candidates) {
    bool near = false;
    for (std::size_t side = 0; side < 2 && !near; ++side) {
      const ContourPoint p = EndOf(runPieces[r], side);
      for (int dx = -1; dx <= 1 && !near; ++dx) {
        for (int dy = -1; dy <= 1 && !near; ++dy) {
          const auto [cx, cy] = cellOf(p);
          for (const std::size_t e : cells[{cx + dx, cy + dy}]) {
            if (e / 2 == r) continue;
            const ContourPoint q = EndOf(runPieces[e / 2], e % 2);
            near = near || std::hypot(q.x - p.x, q.y - p.y) <= tolerance;
          }
        }
      }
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

Findings OrderContours(ConversionState& state, const ContourOptions& options, const Reports& reports) {
  SplitPaths(state);
  std::vector<Line*> entities;
  std::vector<Piece> records;
  for (Line* e = state.mainFirst; e != nullptr; e = e->next) {
    if (e->kind == kKindInsert) continue;  // placed already, or its block is missing
    entities.push_back(e);
    records.push_back(PieceOf(*e));
  }
  const double tolerance = std::isfinite(options.joinTolerance) ? std::max(options.joinTolerance, 0.0) : 0.0;
  const Runs runs = JoinShortRecords(records, tolerance);
  std::vector<Piece> pieces;
  pieces.reserve(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs.first[r + 1] - runs.first[r] == 1 && !runs.members[runs.first[r]].reversed) {
      pieces.push_back(std::move(records[runs.members[runs.first[r]].entity]));
    } else {
      pieces.push_back(RunPiece(runs, r, records));
    }
  }
  const std::vector<std::uint8_t> alone = AloneAndShort(pieces, tolerance);
  // Counted as long as the tolerance, the planner cuts it.
  for (std::size_t r = 0; r < pieces.size(); ++r)
    if (alone[r] != 0) pieces[r].length = tolerance;
  const ContourPlan plan = PlanContours(pieces, options);
  const auto firstEntity = [&](std::size_t run) -> Line& { return *entities[runs.members[runs.first[run]].entity]; };

  reports.screen.AddLogLine("Contours follow:");
  state.pathStart = nullptr;
  state.pathTail = nullptr;
  std::size_t number = 0;
  for (const Contour& contour : plan.contours) {
    ++number;
    bool first = true;
    ContourPoint from;
    const Line* opening = nullptr;
    std::size_t cut = 0;
    for (const ContourStep& step : contour.steps) {
      const std::size_t begin = runs.first[step.piece];
      const std::size_t end = runs.first[step.piece + 1];
      for (std::size_t n = 0; n < end - begin; ++n) {
        const Member& member = runs.members[step.reversed ? end - 1 - n : begin + n];
        Line& entity = *entities[member.entity];
        entity.used = true;
        entity.reversed = member.reversed != step.reversed;
        entity.startsContour = first;
        entity.pathNext = nullptr;
        if (first) {
          from = entity.reversed ? ContourPoint{entity.x1, entity.y1} : ContourPoint{entity.x0, entity.y0};
          opening = &entity;
        }
        if (state.pathTail != nullptr) {
          state.pathTail->pathNext = &entity;
        } else {
          state.pathStart = &entity;
        }
        state.pathTail = &entity;
        first = false;
        ++cut;
      }
    }
    const std::string line = "Contour " + std::to_string(number) + ": " + std::to_string(cut) +
                             (cut == 1 ? " piece" : " pieces") + ", " +
                             (contour.closed ? (contour.depth % 2 == 1 ? "closed, inside" : "closed") : "open") +
                             ", from " + Place(from);
    reports.screen.AddLogLine(line);
    if (opening != nullptr) reports.Tag(*opening, true);
    reports.log << line << '\n';
  }

  std::size_t junctions = 0;
  std::size_t duplicates = 0;
  std::size_t tiny = 0;
  for (const ContourNote& note : plan.notes) {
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
        text = std::string(EntityName(firstEntity(note.piece))) + " drawn twice at " + Place(note.at) + ": cut once";
        break;
      case ContourNote::ZeroLength:
        ++tiny;
        kind = ProblemKind::LeftOut;
        text = std::string(EntityName(firstEntity(note.piece))) + " shorter than the join tolerance at " +
               Place(note.at) + ": not cut";
        break;
    }
    reports.log << "Note: " << text << '\n';
    reports.Add({kind, text, true, note.at.x, note.at.y, false, 0, 0, false});
  }
  // The screen gets the counts: a drawing of symbols has junctions by the thousand.
  if (junctions > 0) {
    reports.screen.AddLogLine("Note: " + Count(junctions, "junction", "junctions") +
                              " of three or more ends (contours end and begin there)");
  }
  if (duplicates > 0) {
    reports.screen.AddLogLine("Note: " + Count(duplicates, "entity", "entities") + " drawn twice, cut once");
  }
  if (tiny > 0) {
    reports.screen.AddLogLine("Note: " + Count(tiny, "piece", "pieces") + " shorter than the join tolerance, not cut");
  }
  return Findings::Clean;
}

}  // namespace dxfcut
