// SPDX-License-Identifier: MIT
#include "path/start.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "path/contour_segments.h"

namespace dxfcut {
namespace {

// Radians: a turn smaller than this is no corner, and lines meeting so are one edge.
constexpr double kStraight = 1e-6;

// Signed turn from the end of `in` to the start of `out`, in (-pi, pi].
double Turn(const geom::Segment& in, const geom::Segment& out) {
  const geom::Vec a = EndTangent(in);
  const geom::Vec b = StartTangent(out);
  // Only the ratio and signs of the two values matter, so the tangents need not be of unit length.
  // A left turn of 90 degrees has a positive cross product and a dot product of 0, which gives
  // pi/2.
  return std::atan2(geom::Cross(a, b), geom::Dot(a, b));
}

// The angle inside a corner is pi minus the turn, so the largest inward turn is the sharpest
// corner.
double CornerDistance(const std::vector<geom::Segment>& closed) {
  // The inside is left of a counter-clockwise contour: a corner turns towards it.
  const double inward = TwiceArea(closed) >= 0.0 ? 1.0 : -1.0;
  double best = kStraight;
  double at = 0.0;
  double walked = 0.0;
  for (std::size_t i = 0; i < closed.size(); ++i) {
    const double turn = inward * Turn(closed[(i + closed.size() - 1) % closed.size()], closed[i]);
    // The margin lets the first of nearly equal corners win despite rounding: a square stays at 0,
    // its own start, if that is a corner.
    if (turn > best + kStraight) {
      best = turn;
      at = walked;
    }
    walked += geom::SegmentLength(closed[i]);
  }
  return at;
}

double LongEdgeDistance(const std::vector<geom::Segment>& closed) {
  const std::size_t n = closed.size();
  // Begin a run at a piece that does not go straight on from the one before,
  // so that no edge is split across the contour's own start.
  std::size_t first = 0;
  // Only two lines meeting straight are stepped over; an arc on either side ends the edge.
  while (first < n && !closed[first].arc && !closed[(first + n - 1) % n].arc &&
         std::abs(Turn(closed[(first + n - 1) % n], closed[first])) < kStraight) {
    ++first;
  }
  if (first == n) first = 0;
  double offset = 0.0;  // distance from the contour's start to piece `first`
  for (std::size_t i = 0; i < first; ++i) offset += geom::SegmentLength(closed[i]);
  double total = 0.0;
  for (const geom::Segment& s : closed) total += geom::SegmentLength(s);

  double best = 0.0;
  double at = 0.0;
  double walked = offset;
  double runStart = 0.0;
  double runLength = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (first + k) % n;
    const geom::Segment& s = closed[i];
    const double length = geom::SegmentLength(s);
    if (s.arc) {
      // An arc breaks the run, so the next line begins a new one.
      runLength = 0.0;
    } else {
      const bool continues = k > 0 && runLength > 0.0 && !closed[(i + n - 1) % n].arc &&
                             std::abs(Turn(closed[(i + n - 1) % n], s)) < kStraight;
      if (!continues) {
        runStart = walked;
        runLength = 0.0;
      }
      runLength += length;
      // The middle is worked out again as the run grows, and the factor keeps the first of equally
      // long edges. Take a triangle started halfway along its 50 side, with pieces 25, 30, 40, 25:
      // the walk begins at the 30, and the last run starts at 95 and grows to 50. Its middle is 95
      // + 25 = 120, which fmod by the total of 120 turns into 0.
      if (runLength > best * (1.0 + 1e-9)) {
        best = runLength;
        at = std::fmod(runStart + runLength / 2.0, total);
      }
    }
    walked += length;
  }
  return at;
}

}  // namespace

double StartDistance(const std::vector<geom::Segment>& closed, StartRule rule) {
  // PlaceStarts relies on this: it passes no pieces for an open or empty contour, which is then
  // kept.
  if (closed.empty()) return 0.0;
  switch (rule) {
    case StartRule::Corner:
      return CornerDistance(closed);
    case StartRule::LongEdge:
      return LongEdgeDistance(closed);
    case StartRule::Nearest:
      break;
  }
  return 0.0;
}

std::optional<geom::Vec> RuledStart(const Drawing& drawing, const CuttingPlan& plan, const PlannedContour& contour,
                                      StartRule rule) {
  if (rule == StartRule::Nearest || !contour.closed || contour.firstStep == contour.endStep) return std::nullopt;
  const std::vector<geom::Segment> pieces = ContourSegments(drawing, plan, contour);
  const double at = StartDistance(pieces, rule);
  // 0 means the contour's own start, so there is nothing to move.
  if (at <= 0.0) return std::nullopt;
  return StartedAt(pieces, at).front().start;
}

CuttingPlan PlaceStarts(Drawing& drawing, CuttingPlan plan, StartRule rule) {
  if (rule == StartRule::Nearest) return plan;
  CuttingPlan out;
  out.contours.reserve(plan.contours.size());
  // A copy, whose step range still refers to plan.steps until it is set to the new range in
  // out.steps below.
  for (PlannedContour contour : plan.contours) {
    const auto first = static_cast<std::uint32_t>(out.steps.size());
    std::vector<geom::Segment> pieces;
    if (contour.closed && contour.firstStep != contour.endStep) pieces = ContourSegments(drawing, plan, contour);
    const double at = StartDistance(pieces, rule);
    if (at > 0.0) {
      std::vector<geom::Segment> started = StartedAt(pieces, at);
      const Entity& head = drawing[plan.steps[contour.firstStep].entity];
      // The start is read before started is moved into the new step.
      contour.startX = started.front().start.x;
      contour.startY = started.front().start.y;
      out.steps.push_back(AddPathStep(drawing, head, std::move(started), true));
    } else {
      out.steps.insert(out.steps.end(), plan.steps.begin() + contour.firstStep, plan.steps.begin() + contour.endStep);
    }
    // A moved contour now has one step and a kept one as many as before, so the ranges of later
    // contours shift and have to be set anew.
    contour.firstStep = first;
    contour.endStep = static_cast<std::uint32_t>(out.steps.size());
    out.contours.push_back(contour);
  }
  out.endX = plan.endX;
  out.endY = plan.endY;
  if (!out.steps.empty() && !out.contours.empty()) {
    const PlannedContour& last = out.contours.back();
    // A closed contour ends where it starts, so if the last one was moved, the plan's end moves
    // with it.
    if (last.closed) {
      out.endX = last.startX;
      out.endY = last.startY;
    }
  }
  return out;
}

}  // namespace dxfcut
