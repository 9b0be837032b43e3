// SPDX-License-Identifier: MIT
#include "path/kerf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "geom/offset.h"
#include "path/contour_segments.h"

namespace dxfcut {
namespace {

// Locale-free: "50.0" with one decimal, or the shortest text of a size ("2", "0.25").
std::string Fixed1(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}
std::string Shortest(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

struct Extent {
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();
};

Extent ExtentOf(const std::vector<geom::Segment>& pieces) {
  Extent e;
  for (const geom::Segment& s : pieces) {
    for (int k = 0; k <= (s.arc ? 16 : 1); ++k) {
      const geom::Vec p = geom::PointOnSegment(s, k / (s.arc ? 16.0 : 1.0));
      e.x0 = std::min(e.x0, p.x);
      e.y0 = std::min(e.y0, p.y);
      e.x1 = std::max(e.x1, p.x);
      e.y1 = std::max(e.y1, p.y);
    }
  }
  return e;
}

// One closed contour of the plan at its kerf: its drawn pieces, which way is
// out of the material, and whether the offset exists.
struct KerfContour {
  std::vector<geom::Segment> drawn;
  double distance = 0.0;  // the offset's: > 0 to the left of the cut's direction
  geom::OffsetContour moved;
};

// The planner joins ends within its tolerance; the offset wants them to meet.
// A line takes the gap up (its end moved, exact); between two arcs a line
// across it, which moves neither arc off its circle.
std::vector<geom::Segment> Closed(std::vector<geom::Segment> pieces) {
  constexpr double kMeets = 1e-9;  // mm: far below any tolerance, and below the offset's own
  const std::size_t n = pieces.size();
  std::vector<geom::Segment> out;
  out.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(pieces[i]);
    geom::Segment& next = i + 1 < n ? pieces[i + 1] : out.front();
    const geom::Vec end = out.back().end;
    if (geom::Length(next.start - end) <= kMeets) continue;
    if (!next.arc) {
      next.start = end;
    } else if (!out.back().arc) {
      out.back().end = next.start;
    } else {
      out.push_back(geom::LineSegment(end, next.start));
    }
  }
  return out;
}

KerfContour OffsetAtKerf(const Drawing& drawing, const CuttingPlan& plan, const PlannedContour& contour,
                         double kerf) {
  KerfContour out;
  for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) AppendStepSegments(drawing, plan.steps[s], out.drawn);
  out.drawn = Closed(std::move(out.drawn));
  const bool ccw = TwiceArea(out.drawn) > 0.0;
  // By the plan's side, so that parts inside a sheet border come out to size.
  const bool hole = contour.side == ContourSide::Hole;
  // The material is left of a counter-clockwise outline and right of a counter-clockwise hole.
  const double half = kerf / 2.0;
  out.distance = (ccw == hole) ? half : -half;
  out.moved = geom::OffsetClosed(out.drawn, out.distance);
  return out;
}

// The error for a contour whose offset failed: its place, what is too small there, the kerf.
Findings ReportNarrow(const PlannedContour& contour, const KerfContour& cut, double kerf, const Reports& reports) {
  const std::string kerfText = Shortest(kerf) + " mm";
  const bool hole = contour.side == ContourSide::Hole;
  const Extent e = ExtentOf(cut.drawn);
  const std::string what = hole ? "Hole" : "Outline";
  std::string text;
  ProblemPlace place;
  const double width = e.x1 - e.x0;
  const double height = e.y1 - e.y0;
  // A hole the kerf fills across is too small as a whole, not narrow in one place.
  if (cut.moved.outcome == geom::OffsetOutcome::InsideOut && !(hole && std::min(width, height) <= kerf)) {
    place = ProblemPlace::At(cut.moved.place.x, cut.moved.place.y);
    text = "**ERROR** " + what + " at " + Fixed1(cut.moved.place.x) + "/" + Fixed1(cut.moved.place.y) +
           " is narrower there than the kerf (" + kerfText + "): it is left out";
  } else {
    const double cx = 0.5 * (e.x0 + e.x1);
    const double cy = 0.5 * (e.y0 + e.y1);
    place = ProblemPlace::At(cx, cy);
    const auto size = [](double v) { return Shortest(std::round(v * 1e3) / 1e3); };
    const bool round = std::abs(width - height) < 1e-3;
    const std::string sizeText = round ? size(width) : size(width) + " x " + size(height);
    text = "**ERROR** " + what + " at " + Fixed1(cx) + "/" + Fixed1(cy) + " (" + sizeText + " mm) is " +
           (round ? "smaller" : "narrower") + " than the kerf (" + kerfText + "): it is left out";
  }
  return reports.Error(ProblemKind::NarrowerThanKerf, place, text);
}

// The controller takes compensation up on a straight move from the waste,
// which a contour too small for the tool leaves no room for.
Findings ReportNoRoom(const PlannedContour& contour, const KerfContour& cut, double kerf, const Reports& reports) {
  const Extent e = ExtentOf(cut.drawn);
  const double cx = 0.5 * (e.x0 + e.x1);
  const double cy = 0.5 * (e.y0 + e.y1);
  const auto size = [](double v) { return Shortest(std::round(v * 1e3) / 1e3); };
  const double width = e.x1 - e.x0;
  const double height = e.y1 - e.y0;
  const std::string sizeText = std::abs(width - height) < 1e-3 ? size(width) : size(width) + " x " + size(height);
  const std::string text = std::string("**ERROR** ") + (contour.side == ContourSide::Hole ? "Hole" : "Outline") +
                           " at " + Fixed1(cx) + "/" + Fixed1(cy) + " (" + sizeText +
                           " mm) leaves the controller no room to take up compensation for the kerf (" +
                           Shortest(kerf) + " mm): it is left out";
  return reports.Error(ProblemKind::NarrowerThanKerf, ProblemPlace::At(cx, cy), text);
}

// Points along the pieces: their ends, and along arcs often enough that the
// nearest of them is within a thousandth of the radius of the arc's nearest.
constexpr int kArcSteps = 64;

void SamplePoints(std::span<const geom::Segment> pieces, std::vector<geom::Vec>& out) {
  for (const geom::Segment& s : pieces) {
    out.push_back(s.start);
    if (!s.arc) continue;
    for (int k = 1; k < kArcSteps; ++k) out.push_back(geom::PointOnSegment(s, k / static_cast<double>(kArcSteps)));
  }
}

struct Nearest {
  double distance = std::numeric_limits<double>::infinity();
  geom::Vec at;  // on a
};

// The least distance between two contours that do not cross: from the points
// of each to the pieces of the other (exact where both pieces are lines).
Nearest NearestBetween(std::span<const geom::Segment> a, std::span<const geom::Segment> b) {
  Nearest nearest;
  std::vector<geom::Vec> points;
  SamplePoints(a, points);
  for (const geom::Vec p : points) {
    const double d = geom::DistanceToSegments(p, b);
    if (d < nearest.distance) nearest = {d, p};
  }
  points.clear();
  SamplePoints(b, points);
  for (const geom::Vec p : points) {
    const double d = geom::DistanceToSegments(p, a);
    if (d < nearest.distance) {
      // The place is named on a: its point nearest p.
      double best = std::numeric_limits<double>::infinity();
      for (const geom::Segment& s : a) {
        const int steps = s.arc ? kArcSteps : 1;
        for (int k = 0; k <= steps; ++k) {
          const geom::Vec q = geom::PointOnSegment(s, k / static_cast<double>(steps));
          if (geom::Length(q - p) < best) {
            best = geom::Length(q - p);
            nearest.at = q;
          }
        }
      }
      nearest.distance = d;
    }
  }
  return nearest;
}

// Contours closer to each other across the waste than their kerfs' halves
// together: either cut would enter the other's material. By contour, whether
// it is left out; one error for each, naming the nearest point.
// An island too close to the hole around it: the hole is left out with
// everything inside it (cut alone, an island would cut a part out of the plate).
std::vector<std::uint8_t> TooClose(const Drawing& drawing, const CuttingPlan& plan, std::span<const double> kerfByLayer,
                                   const Reports& reports, Findings& findings) {
  const std::size_t count = plan.contours.size();
  const auto kerfOf = [&](const PlannedContour& contour) {
    const double kerf = contour.layerName < kerfByLayer.size() ? kerfByLayer[contour.layerName] : 0.0;
    return kerf > 0.0 && contour.closed && contour.firstStep != contour.endStep ? kerf : 0.0;
  };
  // Copies of one contour, as a layer's passes make them.
  const auto sameSteps = [&](const PlannedContour& a, const PlannedContour& b) {
    return a.endStep - a.firstStep == b.endStep - b.firstStep &&
           std::equal(plan.steps.begin() + a.firstStep, plan.steps.begin() + a.endStep, plan.steps.begin() + b.firstStep,
                      [](const PlanStep& x, const PlanStep& y) { return x.entity == y.entity && x.reversed == y.reversed; });
  };
  std::vector<std::uint8_t> holeOut(count, 0);
  std::set<std::string> reported;  // a layer's passes repeat the contours: one error for all of them
  const auto reportOnce = [&](const std::string& text, geom::Vec at) {
    if (reported.insert(text).second) {
      findings |= reports.Error(ProblemKind::NarrowerThanKerf, ProblemPlace::At(at.x, at.y), text);
    }
  };
  std::vector<geom::Segment> outer;
  std::uint32_t outerOf = kNoContour;
  bool any = false;
  for (std::size_t c = 0; c < count; ++c) {
    const PlannedContour& island = plan.contours[c];
    if (island.side != ContourSide::Outline || island.parent == kNoContour || island.parent >= count) continue;
    const PlannedContour& hole = plan.contours[island.parent];
    if (hole.side != ContourSide::Hole) continue;
    const double need = 0.5 * (kerfOf(island) + kerfOf(hole));  // half of each kerf: the kerf where both are one
    if (!(need > 0.0)) continue;
    const std::vector<geom::Segment> inner = ContourSegments(drawing, plan, island);
    if (outerOf != island.parent) {
      outer = ContourSegments(drawing, plan, hole);  // islands follow each other before their hole
      outerOf = island.parent;
    }
    const Nearest nearest = NearestBetween(inner, outer);
    if (!(nearest.distance < need)) continue;
    if (holeOut[island.parent] == 0) {
      const std::string text = "**ERROR** Outline at " + Fixed1(nearest.at.x) + "/" + Fixed1(nearest.at.y) +
                               " lies closer to the hole around it than the kerf (" + Shortest(need) +
                               " mm): the hole is left out with all inside it";
      reportOnce(text, nearest.at);
    }
    holeOut[island.parent] = 1;
    any = true;
  }
  // Outlines side by side (parts on a sheet, islands in one hole) closer than
  // that: each cut would enter the other part. Both are left out; their holes
  // still lie in material and are cut as drawn.
  std::vector<std::uint8_t> outlineOut(count, 0);
  struct Near {
    double x0, y0, x1, y1;
    std::uint32_t contour;
    std::vector<geom::Segment> pieces;
  };
  std::vector<Near> outlines;
  for (std::size_t c = 0; c < count; ++c) {
    const PlannedContour& contour = plan.contours[c];
    if (contour.side != ContourSide::Outline || kerfOf(contour) == 0.0 || holeOut[c] != 0) continue;
    Near near{0, 0, 0, 0, static_cast<std::uint32_t>(c), ContourSegments(drawing, plan, contour)};
    const Extent e = ExtentOf(near.pieces);
    // The sampled box falls short of an arc's by under 2 % of its size.
    const double slack = 0.02 * std::max(e.x1 - e.x0, e.y1 - e.y0) + kerfOf(contour);
    near.x0 = e.x0 - slack;
    near.y0 = e.y0 - slack;
    near.x1 = e.x1 + slack;
    near.y1 = e.y1 + slack;
    if (std::isfinite(near.x0) && std::isfinite(near.x1)) outlines.push_back(std::move(near));
  }
  std::sort(outlines.begin(), outlines.end(), [](const Near& a, const Near& b) { return a.x0 < b.x0; });
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    for (std::size_t j = i + 1; j < outlines.size() && outlines[j].x0 <= outlines[i].x1; ++j) {
      const Near& a = outlines[i];
      const Near& b = outlines[j];
      if (b.y0 > a.y1 || b.y1 < a.y0) continue;
      const PlannedContour& ca = plan.contours[a.contour];
      const PlannedContour& cb = plan.contours[b.contour];
      // Both left out already: nothing more to learn, and crossing copies stay linear.
      if ((outlineOut[a.contour] != 0 && outlineOut[b.contour] != 0) || ca.parent != cb.parent || sameSteps(ca, cb)) {
        continue;
      }
      const double need = 0.5 * (kerfOf(ca) + kerfOf(cb));
      const Nearest nearest = NearestBetween(a.contour < b.contour ? a.pieces : b.pieces,
                                             a.contour < b.contour ? b.pieces : a.pieces);
      if (!(nearest.distance < need)) continue;
      const std::string text = "**ERROR** Outline at " + Fixed1(nearest.at.x) + "/" + Fixed1(nearest.at.y) +
                               " lies closer to the outline beside it than the kerf (" + Shortest(need) +
                               " mm): both are left out";
      reportOnce(text, nearest.at);
      outlineOut[a.contour] = 1;
      outlineOut[b.contour] = 1;
      any = true;
    }
  }
  std::vector<std::uint8_t> out(outlineOut);
  if (!any) return out;
  // A layer's passes put copies of a contour one after another, the last of
  // them the parent of what lies inside: the hole's earlier passes go too.
  for (std::size_t h = count; h-- > 0;) {
    if (holeOut[h] == 0) continue;
    for (std::size_t j = h; j-- > 0 && sameSteps(plan.contours[j], plan.contours[h]);) holeOut[j] = 1;
  }
  for (std::size_t c = 0; c < count; ++c) {
    for (std::uint32_t at = static_cast<std::uint32_t>(c); at != kNoContour && at < count; at = plan.contours[at].parent) {
      if (holeOut[at] != 0) {
        out[c] = 1;
        break;
      }
    }
  }
  return out;
}

// Open contours have no side: one note for all of them.
Findings NoteOpen(std::size_t open, const ProblemPlace& firstOpen, const Reports& reports) {
  if (open == 0) return Findings::Clean;
  const std::string text = "Note: " + std::to_string(open) +
                           (open == 1 ? " open contour is" : " open contours are") +
                           " cut on the line: an open contour has no side to move the kerf to";
  return reports.Note(ProblemKind::OpenOnTheLine, firstOpen, text, text);
}

// Parents by their new places (newIndex by old contour); one left out hands
// its children to its own parent. The end of the plan after its last step.
void Renumber(const Drawing& drawing, const CuttingPlan& plan, const std::vector<std::uint32_t>& newIndex,
              CuttingPlan& out) {
  for (PlannedContour& contour : out.contours) {
    std::uint32_t parent = contour.parent;
    while (parent != kNoContour && newIndex[parent] == kNoContour) parent = plan.contours[parent].parent;
    contour.parent = parent == kNoContour ? kNoContour : newIndex[parent];
  }
  if (!out.steps.empty()) {
    const Entity& last = drawing[out.steps.back().entity];
    out.endX = out.steps.back().reversed ? last.x0 : last.x1;
    out.endY = out.steps.back().reversed ? last.y0 : last.y1;
  }
}

// The unit tangent where the segment starts, in its direction; some
// direction even for a piece of no length.
geom::Vec HeadingAtStart(const geom::Segment& s) {
  geom::Vec t = s.arc ? geom::Perp(s.start - s.centre) : s.end - s.start;
  if (s.arc && !s.ccw) t = -t;
  const double length = geom::Length(t);
  return length > 0.0 ? (1.0 / length) * t : geom::Vec{1.0, 0.0};
}

// Whether p lies inside the closed contour: crossings of the ray from p towards +x.
bool Inside(geom::Vec p, std::span<const geom::Segment> drawn) {
  constexpr double kTurn = 6.283185307179586;
  int crossings = 0;
  for (const geom::Segment& s : drawn) {
    if (!s.arc) {
      if ((s.start.y > p.y) != (s.end.y > p.y) &&
          s.start.x + (p.y - s.start.y) * (s.end.x - s.start.x) / (s.end.y - s.start.y) > p.x) {
        ++crossings;
      }
      continue;
    }
    const double r = geom::Radius(s);
    const double dy = p.y - s.centre.y;
    if (!(std::abs(dy) < r)) continue;
    const double dx = std::sqrt(r * r - dy * dy);
    const double from = std::atan2(s.start.y - s.centre.y, s.start.x - s.centre.x);
    const double sweep = std::abs(geom::SweepAngle(s));
    for (const double x : {s.centre.x - dx, s.centre.x + dx}) {
      if (!(x > p.x)) continue;
      double along = std::atan2(dy, x - s.centre.x) - from;
      if (!s.ccw) along = -along;
      along = std::fmod(along, kTurn);
      if (along < 0.0) along += kTurn;
      if (along < sweep) ++crossings;
    }
  }
  return crossings % 2 == 1;
}

constexpr double kPi = 3.14159265358979323846;

// The unit vector `degrees` from along towards square (two unit vectors a quarter turn apart).
geom::Vec Turned(geom::Vec square, geom::Vec along, double degrees) {
  const double a = degrees * kPi / 180.0;
  return std::sin(a) * square + std::cos(a) * along;
}

// Where the tool may move onto and off one closed contour that the
// controller compensates: the waste's side, and what the controller's one
// move of look-ahead can take.
class LeadRoom {
 public:
  LeadRoom(std::span<const geom::Segment> drawn, Compensation side, double kerf)
      : drawn_(drawn), side_(side), kerf_(kerf), half_(kerf / 2.0) {
    wasteInside_ = (side == Compensation::Left) == (TwiceArea({drawn.begin(), drawn.end()}) > 0.0);
    const geom::Segment& first = drawn.front();
    radius_ = first.arc ? geom::Radius(first) : 0.0;
    arcIntoWaste_ = first.arc && geom::Dot(first.centre - first.start, WasteOf(HeadingAtStart(first))) > 0.0;
  }

  geom::Vec WasteOf(geom::Vec tangent) const {
    return side_ == Compensation::Left ? geom::Perp(tangent) : -geom::Perp(tangent);
  }
  bool ArcIntoWaste() const { return arcIntoWaste_; }
  double Radius() const { return radius_; }

  // The controller trims the move before an inside corner by half ·
  // tan(turn / 2); a cusp is a point of material it goes round (a slit, the
  // offset refused already).
  double CornerTrim(const geom::Segment& a, const geom::Segment& b) const {
    const geom::Vec arriving = -HeadingAtStart(Reversed(a));
    const geom::Vec leaving = HeadingAtStart(b);
    const double cross = geom::Cross(arriving, leaving);
    if (std::abs(cross) <= 1e-9 && geom::Dot(arriving, leaving) < 0.0) return 0.0;
    const double turn = std::atan2(cross, geom::Dot(arriving, leaving));
    const bool inside = side_ == Compensation::Left ? turn > 0.0 : turn < 0.0;
    return inside ? half_ * std::tan(std::min(0.5 * std::abs(turn), 0.49 * kPi)) : 0.0;
  }

  struct Place {
    geom::Vec point;
    double turn = 0.0;  // between the contour's tangent there and the move
  };

  // A point a share of the kerf from `at` along the first of `ways` that
  // keeps the tool in the waste and a radius off the part, whose move onto
  // the contour (sense -1) or off it (sense 1) the controller can take up:
  // its corner's trim within `room` of the piece there, and, on an arc
  // curving into the waste (a round hole), its compensated line crossing the
  // compensated circle, which one square to a circle under twice the tool's
  // radius misses.
  std::optional<Place> From(geom::Vec at, geom::Vec tangent, double sense, double room,
                            std::span<const geom::Vec> ways) const {
    constexpr double kLengths[] = {1.0, 0.9, 0.8, 0.7, 0.6, 0.55, 1.25, 1.5, 2.0};
    const geom::Vec waste = WasteOf(tangent);
    for (const geom::Vec& way : ways) {
      const double turn = std::atan2(geom::Dot(way, waste), sense * geom::Dot(way, tangent));
      const bool reaches = !arcIntoWaste_ || std::abs(radius_ * std::cos(turn) - half_) < 0.9 * (radius_ - half_);
      if (!reaches || !(half_ * std::tan(0.5 * turn) < room)) continue;
      for (const double share : kLengths) {
        const geom::Vec candidate = at + (share * kerf_) * way;
        if (geom::DistanceToSegments(candidate, drawn_) >= half_ && Inside(candidate, drawn_) == wasteInside_) {
          return Place{candidate, turn};
        }
      }
    }
    return std::nullopt;
  }

 private:
  std::span<const geom::Segment> drawn_;
  Compensation side_;
  double kerf_;
  double half_;
  bool wasteInside_ = false;
  double radius_ = 0.0;  // the first piece's, an arc
  bool arcIntoWaste_ = false;
};

}  // namespace

std::optional<ContourCompensation> ControllerLeadOn(std::span<const geom::Segment> drawn, Compensation side,
                                                    double kerf) {
  const LeadRoom room(drawn, side, kerf);
  const double half = kerf / 2.0;
  const geom::Segment& first = drawn.front();
  const double firstLength = geom::SegmentLength(first);

  // Onto the start: square to the contour where it can, else down the
  // corner's bisector (the waste before the start too), else turned back
  // along the contour; the lead-on's corner may take the first piece less
  // the trim at its end.
  const geom::Vec t = HeadingAtStart(first);
  const geom::Vec waste = room.WasteOf(t);
  geom::Vec bisector = waste + room.WasteOf(-HeadingAtStart(Reversed(drawn.back())));
  bisector = geom::Length(bisector) > 1e-9 ? (1.0 / geom::Length(bisector)) * bisector : waste;
  const geom::Vec onto[] = {waste,
                            bisector,
                            Turned(waste, -t, 80.0),
                            Turned(waste, -t, 70.0),
                            Turned(waste, -t, 60.0),
                            Turned(waste, -t, 50.0),
                            Turned(waste, -t, 40.0),
                            Turned(waste, -t, 30.0),
                            Turned(waste, -t, 20.0)};
  const double firstRoom = firstLength - (drawn.size() > 1 ? room.CornerTrim(first, drawn[1]) : 0.0);
  const std::optional<LeadRoom::Place> entry = room.From(first.start, t, -1.0, 0.8 * firstRoom, onto);
  if (!entry) return std::nullopt;

  ContourCompensation c;
  c.side = side;
  c.diameter = kerf;
  c.entryX = entry->point.x;
  c.entryY = entry->point.y;

  // Over the start: the lead-on's corner leaves up to half · tan(turn / 2) of
  // it uncut, so a radius more than that of the first piece, measured on the
  // compensated path (an arc's radius ± half that of the drawn one).
  double overlap = half * std::tan(std::min(entry->turn, 0.9 * kPi) / 2.0) + half;
  if (first.arc) overlap *= room.Radius() / (room.ArcIntoWaste() ? room.Radius() - half : room.Radius() + half);
  const double share = firstLength > overlap ? overlap / firstLength : 1.0;
  const geom::Vec over = share < 1.0 ? geom::PointOnSegment(first, share) : first.end;
  c.overlapX = over.x;
  c.overlapY = over.y;
  c.overlapArc = first.arc;
  c.overlapCcw = first.ccw;
  c.centreX = first.centre.x;
  c.centreY = first.centre.y;

  // Off into the waste after G40: a move back over the part would turn the
  // last compensated move into a corner the tool cannot reach. The overlap
  // is trimmed at its start where the contour closes, at its end by the
  // exit's corner.
  geom::Vec ahead = first.arc ? geom::Perp(over - first.centre) : first.end - first.start;
  if (first.arc && !first.ccw) ahead = -ahead;
  ahead = geom::Length(ahead) > 0.0 ? (1.0 / geom::Length(ahead)) * ahead : t;
  const geom::Vec square = room.WasteOf(ahead);
  const geom::Vec off[] = {square,
                           Turned(square, ahead, 70.0),
                           Turned(square, ahead, 50.0),
                           Turned(square, ahead, 30.0),
                           Turned(square, ahead, 20.0),
                           Turned(square, ahead, 10.0)};
  const double overlapRoom = share * firstLength - room.CornerTrim(drawn.back(), first);
  const std::optional<LeadRoom::Place> exit = room.From(over, ahead, 1.0, 0.8 * overlapRoom, off);
  const geom::Vec leave = exit ? exit->point : entry->point;
  c.exitX = leave.x;
  c.exitY = leave.y;
  return c;
}

std::vector<std::vector<geom::Segment>> DrawnContours(const Drawing& drawing, const CuttingPlan& plan,
                                                      std::span<const double> kerfByLayer) {
  std::vector<std::vector<geom::Segment>> out;
  for (const PlannedContour& contour : plan.contours) {
    const double kerf = contour.layerName < kerfByLayer.size() ? kerfByLayer[contour.layerName] : 0.0;
    if (!(kerf > 0.0) || !contour.closed || contour.firstStep == contour.endStep) continue;
    std::vector<geom::Segment>& pieces = out.emplace_back();
    for (std::uint32_t s = contour.firstStep; s < contour.endStep; ++s) AppendStepSegments(drawing, plan.steps[s], pieces);
  }
  return out;
}

Planned CutToKerf(Drawing& drawing, CuttingPlan plan, std::span<const double> kerfByLayer,
                  const Reports& reports) {
  Planned out;
  out.plan.endX = plan.endX;
  out.plan.endY = plan.endY;
  std::vector<std::uint32_t> newIndex(plan.contours.size(), kNoContour);
  std::size_t open = 0;
  ProblemPlace firstOpen;
  const std::vector<std::uint8_t> tooClose = TooClose(drawing, plan, kerfByLayer, reports, out.findings);
  const auto keepClearOf = [&](const PlannedContour& contour, std::optional<geom::OffsetContour> moved) {
    if (moved && moved->outcome == geom::OffsetOutcome::Done) {
      const Entity& head = drawing[plan.steps[contour.firstStep].entity];
      Entity pathHead;
      pathHead.layer = head.layer;
      pathHead.layerName = head.layerName;
      pathHead.x0 = moved->segments.front().start.x;
      pathHead.y0 = moved->segments.front().start.y;
      pathHead.x1 = moved->segments.back().end.x;
      pathHead.y1 = moved->segments.back().end.y;
      out.plan.leftOut.push_back({AddPath(drawing, pathHead, PathShape{kKindPath, true, std::move(moved->segments)}), false});
      return;
    }
    out.plan.leftOut.insert(out.plan.leftOut.end(), plan.steps.begin() + contour.firstStep,
                            plan.steps.begin() + contour.endStep);
  };
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    if (tooClose[c] != 0) {
      const PlannedContour& contour = plan.contours[c];
      const double kerf = contour.layerName < kerfByLayer.size() ? kerfByLayer[contour.layerName] : 0.0;
      if (contour.closed && kerf > 0.0 && contour.firstStep != contour.endStep) {
        keepClearOf(contour, OffsetAtKerf(drawing, plan, contour, kerf).moved);
      } else {
        keepClearOf(contour, std::nullopt);
      }
      continue;
    }
    PlannedContour contour = plan.contours[c];
    const auto keepAsDrawn = [&] {
      newIndex[c] = static_cast<std::uint32_t>(out.plan.contours.size());
      const auto first = static_cast<std::uint32_t>(out.plan.steps.size());
      out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + contour.firstStep,
                            plan.steps.begin() + contour.endStep);
      contour.firstStep = first;
      contour.endStep = static_cast<std::uint32_t>(out.plan.steps.size());
      out.plan.contours.push_back(contour);
    };
    const double kerf = contour.layerName < kerfByLayer.size() ? kerfByLayer[contour.layerName] : 0.0;
    if (!(kerf > 0.0)) {
      keepAsDrawn();
      continue;
    }
    if (!contour.closed || contour.firstStep == contour.endStep) {
      if (open++ == 0) firstOpen = ProblemPlace::At(contour.startX, contour.startY);
      keepAsDrawn();
      continue;
    }
    KerfContour cut = OffsetAtKerf(drawing, plan, contour, kerf);
    if (cut.moved.outcome != geom::OffsetOutcome::Done) {
      out.findings |= ReportNarrow(contour, cut, kerf, reports);
      keepClearOf(contour, std::nullopt);
      continue;
    }
    const Entity& head = drawing[plan.steps[contour.firstStep].entity];
    Entity pathHead;
    pathHead.layer = head.layer;
    pathHead.layerName = head.layerName;
    pathHead.x0 = cut.moved.segments.front().start.x;
    pathHead.y0 = cut.moved.segments.front().start.y;
    pathHead.x1 = cut.moved.segments.back().end.x;
    pathHead.y1 = cut.moved.segments.back().end.y;
    const EntityId id = AddPath(drawing, pathHead, PathShape{kKindPath, true, std::move(cut.moved.segments)});
    newIndex[c] = static_cast<std::uint32_t>(out.plan.contours.size());
    contour.firstStep = static_cast<std::uint32_t>(out.plan.steps.size());
    out.plan.steps.push_back({id, false});
    contour.endStep = contour.firstStep + 1;
    contour.startX = pathHead.x0;
    contour.startY = pathHead.y0;
    out.plan.contours.push_back(contour);
  }
  Renumber(drawing, plan, newIndex, out.plan);
  out.findings |= NoteOpen(open, firstOpen, reports);
  return out;
}

Planned CompensateByController(const Drawing& drawing, CuttingPlan plan, std::span<const double> kerfByLayer,
                               const Reports& reports) {
  Planned out;
  out.plan.endX = plan.endX;
  out.plan.endY = plan.endY;
  std::vector<std::uint32_t> newIndex(plan.contours.size(), kNoContour);
  std::size_t open = 0;
  ProblemPlace firstOpen;
  const std::vector<std::uint8_t> tooClose = TooClose(drawing, plan, kerfByLayer, reports, out.findings);
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    if (tooClose[c] != 0) continue;
    PlannedContour contour = plan.contours[c];
    const double kerf = contour.layerName < kerfByLayer.size() ? kerfByLayer[contour.layerName] : 0.0;
    ContourCompensation compensation;
    if (kerf > 0.0 && (!contour.closed || contour.firstStep == contour.endStep)) {
      if (open++ == 0) firstOpen = ProblemPlace::At(contour.startX, contour.startY);
    } else if (kerf > 0.0) {
      // Where our own offset fails, the controller's would gouge or stop.
      const KerfContour cut = OffsetAtKerf(drawing, plan, contour, kerf);
      if (cut.moved.outcome != geom::OffsetOutcome::Done) {
        out.findings |= ReportNarrow(contour, cut, kerf, reports);
        continue;
      }
      const std::optional<ContourCompensation> leadOn =
          ControllerLeadOn(cut.drawn, cut.distance > 0.0 ? Compensation::Left : Compensation::Right, kerf);
      if (!leadOn) {
        out.findings |= ReportNoRoom(contour, cut, kerf, reports);
        continue;
      }
      compensation = *leadOn;
    }
    newIndex[c] = static_cast<std::uint32_t>(out.plan.contours.size());
    const auto first = static_cast<std::uint32_t>(out.plan.steps.size());
    out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + contour.firstStep,
                          plan.steps.begin() + contour.endStep);
    contour.firstStep = first;
    contour.endStep = static_cast<std::uint32_t>(out.plan.steps.size());
    out.plan.contours.push_back(contour);
    out.plan.compensation.push_back(compensation);
  }
  Renumber(drawing, plan, newIndex, out.plan);
  out.findings |= NoteOpen(open, firstOpen, reports);
  return out;
}

}  // namespace dxfcut
