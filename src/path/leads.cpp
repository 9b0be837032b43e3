// SPDX-License-Identifier: MIT
#include "path/leads.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "path/contour_segments.h"

namespace dxfcut {
namespace {

using geom::Segment;
using geom::Vec;

struct Box {
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();

  void Add(Vec p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  void Add(const Box& b) {
    x0 = std::min(x0, b.x0);
    y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1);
    y1 = std::max(y1, b.y1);
  }
  bool Meets(const Box& b, double slack) const {
    return x0 <= b.x1 + slack && b.x0 <= x1 + slack && y0 <= b.y1 + slack && b.y0 <= y1 + slack;
  }
};

// Whether direction p from the centre lies on the arc, ends included; by
// signs of cross products alone, as this runs for every piece a lead meets.
bool OnArc(const Segment& arc, Vec p) {
  // Clockwise arcs as the counter-clockwise one from their end to their start.
  const Vec a = (arc.ccw ? arc.start : arc.end) - arc.centre;
  const Vec b = (arc.ccw ? arc.end : arc.start) - arc.centre;
  const Vec q = p - arc.centre;
  const double slack = 1e-9 * geom::Dot(a, a);
  const bool afterStart = geom::Cross(a, q) >= -slack;
  const bool beforeEnd = geom::Cross(q, b) >= -slack;
  const double chord = geom::Cross(a, b);
  // Up to a half turn: between both ends; more: not strictly between them the other way round.
  if (chord > 0.0 || (chord == 0.0 && geom::Dot(a, b) < 0.0)) return afterStart && beforeEnd;
  return afterStart || beforeEnd;
}

Box BoxOf(const Segment& s) {
  Box box;
  box.Add(s.start);
  box.Add(s.end);
  if (s.arc) {
    const double r = geom::Radius(s);
    for (const Vec d : {Vec{1, 0}, Vec{0, 1}, Vec{-1, 0}, Vec{0, -1}}) {
      const Vec p = s.centre + r * d;
      if (OnArc(s, p)) box.Add(p);
    }
  }
  return box;
}

constexpr double kParam = 1e-9;

// Where two pieces meet (both ends of a shared stretch of collinear lines).
void LineLine(const Segment& a, const Segment& b, std::vector<Vec>& out) {
  const Vec d1 = a.end - a.start;
  const Vec d2 = b.end - b.start;
  const Vec w = b.start - a.start;
  const double den = geom::Cross(d1, d2);
  const double l1 = geom::Length(d1);
  const double l2 = geom::Length(d2);
  if (l1 == 0.0 || l2 == 0.0) return;
  if (std::abs(den) <= 1e-12 * l1 * l2) {
    if (std::abs(geom::Cross(d1, w)) > 1e-9 * l1 * std::max(1.0, geom::Length(w))) return;
    // Collinear: the overlap of b's ends projected on a.
    const double t0 = geom::Dot(w, d1) / (l1 * l1);
    const double t1 = geom::Dot(b.end - a.start, d1) / (l1 * l1);
    const double lo = std::max(0.0, std::min(t0, t1));
    const double hi = std::min(1.0, std::max(t0, t1));
    if (lo <= hi + kParam) {
      out.push_back(a.start + lo * d1);
      out.push_back(a.start + hi * d1);
    }
    return;
  }
  const double t = geom::Cross(w, d2) / den;
  const double u = geom::Cross(w, d1) / den;
  if (t >= -kParam && t <= 1.0 + kParam && u >= -kParam && u <= 1.0 + kParam) out.push_back(a.start + t * d1);
}

void LineArc(const Segment& line, const Segment& arc, std::vector<Vec>& out) {
  const Vec d = line.end - line.start;
  const Vec f = line.start - arc.centre;
  const double r = geom::Radius(arc);
  const double a = geom::Dot(d, d);
  if (a == 0.0) return;
  const double b = 2.0 * geom::Dot(f, d);
  const double c = geom::Dot(f, f) - r * r;
  double disc = b * b - 4.0 * a * c;
  // A line touching the circle within rounding still touches it.
  if (disc < 0.0 && disc > -1e-9 * b * b) disc = 0.0;
  if (disc < 0.0) return;
  const double root = std::sqrt(disc);
  for (const double t : {(-b - root) / (2.0 * a), (-b + root) / (2.0 * a)}) {
    if (t < -kParam || t > 1.0 + kParam) continue;
    const Vec p = line.start + t * d;
    if (OnArc(arc, p)) out.push_back(p);
  }
}

void ArcArc(const Segment& a, const Segment& b, std::vector<Vec>& out) {
  const double ra = geom::Radius(a);
  const double rb = geom::Radius(b);
  const Vec d = b.centre - a.centre;
  const double dist = geom::Length(d);
  if (dist < 1e-12 * std::max(ra, rb)) {
    if (std::abs(ra - rb) > 1e-9 * ra) return;
    // One circle: the ends of each that lie on the other.
    for (const Vec p : {b.start, b.end}) {
      if (OnArc(a, p)) out.push_back(p);
    }
    for (const Vec p : {a.start, a.end}) {
      if (OnArc(b, p)) out.push_back(p);
    }
    return;
  }
  if (dist > ra + rb + 1e-9 * (ra + rb) || dist < std::abs(ra - rb) - 1e-9 * (ra + rb)) return;
  const double along = (dist * dist + ra * ra - rb * rb) / (2.0 * dist);
  const double h2 = ra * ra - along * along;
  const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
  const Vec u = (1.0 / dist) * d;
  const Vec mid = a.centre + along * u;
  for (const double side : {-1.0, 1.0}) {
    const Vec p = mid + (side * h) * geom::Perp(u);
    if (OnArc(a, p) && OnArc(b, p)) out.push_back(p);
  }
}

void Meetings(const Segment& a, const Segment& b, std::vector<Vec>& out) {
  if (!a.arc && !b.arc) {
    LineLine(a, b, out);
  } else if (!a.arc) {
    LineArc(a, b, out);
  } else if (!b.arc) {
    LineArc(b, a, out);
  } else {
    ArcArc(a, b, out);
  }
}

// A contour as the fit of leads sees it.
struct Outline {
  std::vector<Segment> pieces;
  std::vector<Box> boxes;  // of each piece
  Box box;
};

std::string Fixed1(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

double Perimeter(const std::vector<Segment>& pieces) {
  double total = 0.0;
  for (const Segment& s : pieces) total += geom::SegmentLength(s);
  return total;
}

class LeadFitter {
 public:
  explicit LeadFitter(std::vector<Outline> outlines) : outlines_(std::move(outlines)), seen_(outlines_.size(), 0) {
    // A grid of cells as large as most contours: a lead looks at the
    // contours in the cells its box meets, and at the few far larger (a
    // sheet's border) always.
    std::vector<double> sizes;
    for (const Outline& o : outlines_) {
      if (!o.pieces.empty()) sizes.push_back(std::max(o.box.x1 - o.box.x0, o.box.y1 - o.box.y0));
    }
    if (sizes.empty()) return;
    const std::size_t k = sizes.size() * 9 / 10;
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(k), sizes.end());
    cell_ = sizes[k] > 0.0 ? sizes[k] : 1.0;
    for (std::uint32_t c = 0; c < outlines_.size(); ++c) {
      const Box& box = outlines_[c].box;
      if (outlines_[c].pieces.empty()) continue;
      if (std::max(box.x1 - box.x0, box.y1 - box.y0) > 4.0 * cell_) {
        wide_.push_back(c);
        continue;
      }
      ForCells(box, 0.0, [&](std::uint64_t key) { cells_[key].push_back(c); });
    }
  }

  const Outline& operator[](std::uint32_t c) const { return outlines_[c]; }

  // A lead taken: the leads fitted after it keep clear of it too.
  void Add(const Segment& lead) {
    Outline o;
    o.pieces.push_back(lead);
    o.boxes.push_back(BoxOf(lead));
    o.box = o.boxes.back();
    const auto c = static_cast<std::uint32_t>(outlines_.size());
    outlines_.push_back(std::move(o));
    seen_.push_back(0);
    std::vector<std::uint64_t> keys;
    if (ForCells(outlines_.back().box, 0.0, [&](std::uint64_t key) { keys.push_back(key); })) {
      for (const std::uint64_t key : keys) cells_[key].push_back(c);
    } else {
      wide_.push_back(c);
    }
  }

  bool Clear(const Segment& lead, Vec join, double slack) const {
    const Box box = BoxOf(lead);
    const auto clearOf = [&](std::uint32_t c) {
      const Outline& o = outlines_[c];
      if (!o.box.Meets(box, slack)) return true;
      for (std::size_t i = 0; i < o.pieces.size(); ++i) {
        if (!o.boxes[i].Meets(box, slack)) continue;
        meetings_.clear();
        Meetings(lead, o.pieces[i], meetings_);
        for (const Vec p : meetings_) {
          if (geom::Length(p - join) > slack) return false;
        }
      }
      return true;
    };
    for (const std::uint32_t c : wide_) {
      if (!clearOf(c)) return false;
    }
    ++stamp_;
    bool clear = true;
    const bool some = ForCells(box, slack, [&](std::uint64_t key) {
      const auto found = cells_.find(key);
      if (!clear || found == cells_.end()) return;
      for (const std::uint32_t c : found->second) {
        if (seen_[c] == stamp_) continue;
        seen_[c] = stamp_;
        if (!clearOf(c)) {
          clear = false;
          return;
        }
      }
    });
    if (!some) {
      // A lead longer than many cells: every contour.
      for (std::uint32_t c = 0; c < outlines_.size() && clear; ++c) clear = clearOf(c);
    }
    return clear;
  }

 private:
  static constexpr std::int64_t kMostCells = 4096;

  // Calls visit with the key of every cell box (grown by slack) meets; false
  // and none when they are more than kMostCells.
  template <typename Visit>
  bool ForCells(const Box& box, double slack, Visit&& visit) const {
    const auto at = [&](double v) { return static_cast<std::int64_t>(std::floor(v / cell_)); };
    const double reach = 4.0e15 * cell_;  // beyond it the cells' numbers would not fit
    if (!(std::abs(box.x0) < reach && std::abs(box.x1) < reach && std::abs(box.y0) < reach && std::abs(box.y1) < reach)) {
      return false;
    }
    const std::int64_t x0 = at(box.x0 - slack);
    const std::int64_t x1 = at(box.x1 + slack);
    const std::int64_t y0 = at(box.y0 - slack);
    const std::int64_t y1 = at(box.y1 + slack);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) return false;
    for (std::int64_t x = x0; x <= x1; ++x) {
      for (std::int64_t y = y0; y <= y1; ++y) {
        visit((static_cast<std::uint64_t>(x) << 32) ^ static_cast<std::uint64_t>(y & 0xFFFFFFFF));
      }
    }
    return true;
  }

  std::vector<Outline> outlines_;
  double cell_ = 1.0;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> wide_;
  mutable std::vector<std::uint32_t> seen_;  // by contour: the query that last looked at it
  mutable std::uint32_t stamp_ = 0;
  mutable std::vector<Vec> meetings_;
};

// Whether p lies inside the closed run of pieces: the crossings of a ray from
// p towards +x, each piece's ends taken half-open (lower end counted, upper not).
bool Inside(const std::vector<Segment>& closed, Vec p) {
  bool inside = false;
  const auto crossesAt = [&](Vec a, Vec b) {
    // The straight piece a-b crosses the ray.
    if ((a.y > p.y) == (b.y > p.y)) return;
    const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (x > p.x) inside = !inside;
  };
  for (const Segment& s : closed) {
    if (!s.arc) {
      crossesAt(s.start, s.end);
      continue;
    }
    const double r = geom::Radius(s);
    const double dy = p.y - s.centre.y;
    const double h2 = r * r - dy * dy;
    if (h2 <= 0.0) continue;  // a touch changes nothing
    const double h = std::sqrt(h2);
    for (const double x : {s.centre.x - h, s.centre.x + h}) {
      const Vec q{x, p.y};
      if (x <= p.x || !OnArc(s, q)) continue;
      // At an end of the arc, as for a line: counted where the arc leaves the ray upwards.
      if (geom::Length(q - s.start) < 1e-9 * r && !(StartTangent(s).y > 0.0)) continue;
      if (geom::Length(q - s.end) < 1e-9 * r && !(EndTangent(s).y < 0.0)) continue;
      inside = !inside;
    }
  }
  return inside;
}

// How far from the join a meeting is still the join itself.
double JoinSlack(double length) { return std::max(1e-6, 1e-4 * length); }

// The contour's own path from at, on past it by the overcut.
std::vector<Segment> Body(const std::vector<Segment>& closed, double at, double overcut) {
  std::vector<Segment> body = StartedAt(closed, at);
  if (overcut > 0.0) {
    const std::vector<Segment> again = FirstLength(body, std::min(overcut, Perimeter(closed)));
    body.insert(body.end(), again.begin(), again.end());
  }
  return body;
}

struct Fitted {
  double at = 0.0;
  std::optional<Segment> in;
  std::optional<Segment> out;
};

// Where along the contour the lead-in and lead-out go and how long they are.
class ContourLeads {
 public:
  ContourLeads(const LeadFitter& fitter, const std::vector<Segment>& closed, bool hole, bool wasteLeft,
               const LeadRule& rule)
      : fitter_(fitter), closed_(closed), hole_(hole), wasteLeft_(wasteLeft), rule_(rule), perimeter_(Perimeter(closed)) {}

  Fitted Fit() const {
    constexpr std::array<double, 3> kScales = {1.0, 0.5, 0.25};
    const double size = std::max(rule_.leadIn, rule_.leadOut);
    // Moved first, shortened after: a full lead a little further on hides the mark as well.
    std::vector<std::pair<double, double>> tries;  // (at, scale)
    for (const double scale : kScales) {
      const double step = std::min(size * scale, perimeter_ / 8.0);
      tries.emplace_back(0.0, scale);
      for (int k = 1; k <= 4 && step > 0.0; ++k) {
        tries.emplace_back(Wrapped(k * step), scale);
        tries.emplace_back(Wrapped(-k * step), scale);
      }
    }
    for (const auto& [at, scale] : tries) {
      const std::optional<Segment> in = In(at, scale);
      const std::optional<Segment> out = Out(at, scale);
      if ((rule_.leadIn == 0.0 || in) && (rule_.leadOut == 0.0 || out)) {
        // Where both fit, each as long as it fits there.
        Fitted fitted{at, in, out};
        for (const double longer : kScales) {
          if (longer <= scale) break;
          if (std::optional<Segment> longest = In(at, longer)) {
            fitted.in = longest;
            break;
          }
        }
        for (const double longer : kScales) {
          if (longer <= scale) break;
          if (std::optional<Segment> longest = Out(at, longer)) {
            fitted.out = longest;
            break;
          }
        }
        return fitted;
      }
    }
    // No room for both: the lead-in, which keeps the pierce off the part, first.
    Fitted fitted;
    if (rule_.leadIn > 0.0) {
      for (const auto& [at, scale] : tries) {
        if (std::optional<Segment> in = In(at, scale)) {
          fitted.at = at;
          fitted.in = in;
          break;
        }
      }
    }
    for (const double scale : kScales) {
      if (rule_.leadOut == 0.0) break;
      if (std::optional<Segment> out = Out(fitted.at, scale)) {
        fitted.out = out;
        break;
      }
    }
    return fitted;
  }

 private:
  double Wrapped(double at) const {
    double w = std::fmod(at, perimeter_);
    if (w < 0.0) w += perimeter_;
    return w;
  }

  // A lead that meets its contour only where it joins lies wholly on one side:
  // an arc tangent to a tighter curve lies on the material's.
  bool OnWasteSide(const Segment& lead) const { return Inside(closed_, geom::PointOnSegment(lead, 0.5)) == hole_; }

  Vec Waste(Vec tangent) const { return wasteLeft_ ? geom::Perp(tangent) : -geom::Perp(tangent); }

  std::optional<Segment> In(double at, double scale) const {
    if (rule_.leadIn == 0.0) return std::nullopt;
    const std::vector<Segment> body = StartedAt(closed_, at);
    const Vec join = body.front().start;
    const Vec tangent = StartTangent(body.front());
    if (geom::Length(tangent) < 0.5) return std::nullopt;  // a piece of no length has no direction to join
    const double length = rule_.leadIn * scale;
    const Segment lead = LeadInAt(join, tangent, Waste(tangent), length, rule_.kind);
    if (!OnWasteSide(lead) || !fitter_.Clear(lead, join, JoinSlack(length))) return std::nullopt;
    return lead;
  }

  std::optional<Segment> Out(double at, double scale) const {
    if (rule_.leadOut == 0.0) return std::nullopt;
    const std::vector<Segment> body = Body(closed_, at, rule_.overcut);
    const Vec join = body.back().end;
    const Vec tangent = EndTangent(body.back());
    if (geom::Length(tangent) < 0.5) return std::nullopt;  // a piece of no length has no direction to join
    const double length = rule_.leadOut * scale;
    const Segment lead = LeadOutAt(join, tangent, Waste(tangent), length, rule_.kind);
    if (!OnWasteSide(lead) || !fitter_.Clear(lead, join, JoinSlack(length))) return std::nullopt;
    return lead;
  }

  const LeadFitter& fitter_;
  const std::vector<Segment>& closed_;
  bool hole_;
  bool wasteLeft_;
  const LeadRule& rule_;
  double perimeter_;
};

}  // namespace

double HoleSize(const std::vector<Segment>& closed) {
  if (closed.empty()) return 0.0;
  const Segment& first = closed.front();
  const bool round = std::all_of(closed.begin(), closed.end(), [&](const Segment& s) {
    const double r = geom::Radius(first);
    return s.arc && first.arc && geom::Length(s.centre - first.centre) <= 1e-9 * r &&
           std::abs(geom::Radius(s) - r) <= 1e-9 * r;
  });
  if (round) return 2.0 * geom::Radius(first);
  Box box;
  for (const Segment& s : closed) box.Add(BoxOf(s));
  return std::min(box.x1 - box.x0, box.y1 - box.y0);
}

Segment LeadInAt(Vec at, Vec tangent, Vec waste, double length, LeadKind kind) {
  if (kind == LeadKind::Line) return geom::LineSegment(at + length * waste, at);
  // A quarter circle about a centre on the waste side, ending along the contour.
  const Vec centre = at + length * waste;
  const bool ccw = geom::Cross(tangent, waste) > 0.0;
  return geom::ArcSegment(centre - length * tangent, at, centre, ccw);
}

Segment LeadOutAt(Vec at, Vec tangent, Vec waste, double length, LeadKind kind) {
  if (kind == LeadKind::Line) return geom::LineSegment(at, at + length * waste);
  const Vec centre = at + length * waste;
  const bool ccw = geom::Cross(tangent, waste) > 0.0;
  return geom::ArcSegment(at, centre + length * tangent, centre, ccw);
}

bool LeadClear(const Segment& lead, Vec join, const std::vector<Segment>& pieces) {
  Outline outline;
  outline.pieces = pieces;
  for (const Segment& s : pieces) {
    outline.boxes.push_back(BoxOf(s));
    outline.box.Add(outline.boxes.back());
  }
  std::vector<Outline> one;
  one.push_back(std::move(outline));
  return LeadFitter(std::move(one)).Clear(lead, join, JoinSlack(geom::SegmentLength(lead)));
}

namespace {

// Appends the steps of one closed contour with its leads and overcut as fitted, and
// records them on contour.
void AddLeadSteps(Drawing& drawing, const std::vector<Segment>& closed, const Entity& like, const LeadRule& rule,
                  const Fitted& fitted, PlannedContour& contour, std::vector<PlanStep>& steps) {
  if (fitted.in) {
    const PlanStep step = AddPathStep(drawing, like, {*fitted.in}, false);
    contour.leadIn = step.entity;
    steps.push_back(step);
  }
  steps.push_back(AddPathStep(drawing, like, Body(closed, fitted.at, rule.overcut), rule.overcut == 0.0));
  contour.overcut = rule.overcut > 0.0 ? std::min(rule.overcut, Perimeter(closed)) : 0.0;
  if (fitted.out) {
    const PlanStep step = AddPathStep(drawing, like, {*fitted.out}, false);
    contour.leadOut = step.entity;
    steps.push_back(step);
  }
  const Vec start = fitted.in ? fitted.in->start : StartedAt(closed, fitted.at).front().start;
  contour.startX = start.x;
  contour.startY = start.y;
}

bool SamePieces(const std::vector<Segment>& a, const std::vector<Segment>& b) {
  const auto same = [](Vec p, Vec q) { return p.x == q.x && p.y == q.y; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const Segment& s, const Segment& t) {
    return s.arc == t.arc && same(s.start, t.start) && same(s.end, t.end) && (!s.arc || (same(s.centre, t.centre) && s.ccw == t.ccw));
  });
}

}  // namespace

Planned AddLeads(Drawing& drawing, CuttingPlan plan, const LeadOptions& options, const Reports& reports) {
  std::vector<Outline> outlines(plan.contours.size());
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    Outline& o = outlines[c];
    o.pieces = ContourSegments(drawing, plan, plan.contours[c]);
    for (const Segment& s : o.pieces) {
      o.boxes.push_back(BoxOf(s));
      o.box.Add(o.boxes.back());
    }
  }
  // What the kerf left out still stands: leads keep off it as off any contour.
  for (const PlanStep& step : plan.leftOut) {
    Outline& o = outlines.emplace_back();
    AppendStepSegments(drawing, step, o.pieces);
    for (const Segment& s : o.pieces) {
      o.boxes.push_back(BoxOf(s));
      o.box.Add(o.boxes.back());
    }
  }
  LeadFitter fitter(std::move(outlines));

  Planned out;
  out.plan.contours.reserve(plan.contours.size());
  std::size_t leftOut = 0;
  ProblemPlace firstLeftOut;
  std::size_t byController = 0;
  ProblemPlace firstByController;
  std::optional<Fitted> before;  // of the contour before, when it got leads
  for (std::size_t c = 0; c < plan.contours.size(); ++c) {
    PlannedContour contour = plan.contours[c];
    const auto first = static_cast<std::uint32_t>(out.plan.steps.size());
    const std::vector<Segment>& closed = fitter[static_cast<std::uint32_t>(c)].pieces;
    const LeadRule rule = contour.layerName < options.byLayer.size() ? options.byLayer[contour.layerName] : LeadRule{};
    const bool wanted = contour.closed && !closed.empty() && (rule.leadIn > 0.0 || rule.leadOut > 0.0 || rule.overcut > 0.0);
    // The controller takes its compensation up on the lead-on the kerf stage made: that is this contour's lead.
    const bool compensated = c < plan.compensation.size() && plan.compensation[c].side != Compensation::Off;
    if (wanted && compensated && byController++ == 0) firstByController = ProblemPlace::At(contour.startX, contour.startY);
    const bool leads = wanted && !compensated;
    const double smallHole = rule.smallHole.value_or(options.smallHole);
    if (contour.closed && contour.side == ContourSide::Hole && rule.smallHoles && smallHole > 0.0 &&
        !closed.empty() && HoleSize(closed) + rule.kerf < smallHole) {
      contour.feedShare = rule.smallHoleShare.value_or(options.smallHoleShare);
    }
    if (leads) {
      const Entity like = drawing[plan.steps[contour.firstStep].entity];  // by value: AddPath may move the table
      // A layer's later passes of a contour follow it, the same pieces: the same leads.
      const bool again = before && c > 0 && plan.contours[c - 1].layerName == contour.layerName &&
                         SamePieces(closed, fitter[static_cast<std::uint32_t>(c - 1)].pieces);
      if (!again) {
        const bool hole = contour.side == ContourSide::Hole;
        // The material is left of a counter-clockwise outline and right of a counter-clockwise hole.
        const bool ccw = TwiceArea(closed) > 0.0;
        before = ContourLeads(fitter, closed, hole, ccw == hole, rule).Fit();
        if (((rule.leadIn > 0.0 && !before->in) || (rule.leadOut > 0.0 && !before->out)) && leftOut++ == 0) {
          firstLeftOut = ProblemPlace::At(contour.startX, contour.startY);
        }
      }
      // A copy: the leads taken join the fitter, whose table may move.
      const std::vector<Segment> pieces = closed;
      if (!again && before->in) fitter.Add(*before->in);
      if (!again && before->out) fitter.Add(*before->out);
      AddLeadSteps(drawing, pieces, like, rule, *before, contour, out.plan.steps);
    } else {
      before.reset();
      out.plan.steps.insert(out.plan.steps.end(), plan.steps.begin() + contour.firstStep,
                            plan.steps.begin() + contour.endStep);
    }
    contour.firstStep = first;
    contour.endStep = static_cast<std::uint32_t>(out.plan.steps.size());
    out.plan.contours.push_back(contour);
  }
  out.plan.compensation = std::move(plan.compensation);
  out.plan.endX = plan.endX;
  out.plan.endY = plan.endY;
  if (!out.plan.steps.empty()) {
    const Entity& last = drawing[out.plan.steps.back().entity];
    out.plan.endX = out.plan.steps.back().reversed ? last.x0 : last.x1;
    out.plan.endY = out.plan.steps.back().reversed ? last.y0 : last.y1;
  }
  if (leftOut > 0) {
    const std::string text = "Note: " + std::to_string(leftOut) +
                             (leftOut == 1 ? " contour is" : " contours are") +
                             " cut without a lead: there is no room for it beside the contour (the first at " +
                             Fixed1(firstLeftOut.x) + "/" + Fixed1(firstLeftOut.y) + ")";
    reports.ScreenLine(text);
    out.findings |= reports.Note(ProblemKind::LeadLeftOut, firstLeftOut, text, text);
  }
  if (byController > 0) {
    const std::string text = "Note: " + std::to_string(byController) +
                             (byController == 1 ? " contour is" : " contours are") +
                             " entered on the controller's lead-on, not on a lead: its compensation starts there";
    reports.ScreenLine(text);
    out.findings |= reports.Note(ProblemKind::LeadLeftOut, firstByController, text, text);
  }
  return out;
}

}  // namespace dxfcut
