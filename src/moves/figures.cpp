// SPDX-License-Identifier: MIT
#include "moves/figures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

namespace dxfcut {

namespace {

// An arc move's circle and its sweep in radians, signed by its sense.
struct ArcGeometry {
  double cx = 0.0;
  double cy = 0.0;
  double r = 0.0;
  double start = 0.0;  // angle of its start
  double sweep = 0.0;
};

ArcGeometry GeometryOf(const Move& move) {
  ArcGeometry arc;
  arc.cx = move.from.x + move.centreOffset.x;
  arc.cy = move.from.y + move.centreOffset.y;
  arc.r = std::hypot(move.centreOffset.x, move.centreOffset.y);
  arc.start = std::atan2(move.from.y - arc.cy, move.from.x - arc.cx);
  arc.sweep = std::atan2(move.to.y - arc.cy, move.to.x - arc.cx) - arc.start;
  if (move.kind == MoveKind::CounterClockwiseArc) {
    if (arc.sweep <= 0.0) arc.sweep += 2 * std::numbers::pi;
  } else {
    if (arc.sweep >= 0.0) arc.sweep -= 2 * std::numbers::pi;
  }
  return arc;
}

// The cosine and sine of the four axis directions as the library gives
// them (cos(pi/2) is not quite 0), worked out once.
struct Axes {
  std::array<double, 4> cos{};
  std::array<double, 4> sin{};
};

const Axes& AxisDirections() {
  static const Axes axes = [] {
    Axes made;
    for (int quarter = 0; quarter < 4; ++quarter) {
      const double angle = quarter * std::numbers::pi / 2;
      made.cos[static_cast<std::size_t>(quarter)] = std::cos(angle);
      made.sin[static_cast<std::size_t>(quarter)] = std::sin(angle);
    }
    return made;
  }();
  return axes;
}

std::string Fixed1(double v) {
  char buffer[400];  // the integer digits of any double (309)
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

void Include(ProgramFigures& figures, MovePoint p) {
  if (!figures.cuts) {
    figures.cuts = true;
    figures.low = p;
    figures.high = p;
    return;
  }
  figures.low = {std::min(figures.low.x, p.x), std::min(figures.low.y, p.y)};
  figures.high = {std::max(figures.high.x, p.x), std::max(figures.high.y, p.y)};
}

// The ends of a cut and, for an arc, the points of its circle at the four
// axis directions that it sweeps over.
void IncludeCut(ProgramFigures& figures, const Move& move, const ArcGeometry& arc) {
  Include(figures, move.from);
  Include(figures, move.to);
  if (!IsArc(move.kind)) return;
  const bool ccw = move.kind == MoveKind::CounterClockwiseArc;
  const Axes& axes = AxisDirections();
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double angle = quarter * std::numbers::pi / 2;
    // How far along the sweep, in its own sense, the axis direction lies.
    double along = ccw ? angle - arc.start : arc.start - angle;
    along = std::fmod(along, 2 * std::numbers::pi);
    if (along < 0.0) along += 2 * std::numbers::pi;
    if (along < std::fabs(arc.sweep)) {
      const auto k = static_cast<std::size_t>(quarter);
      Include(figures, {arc.cx + arc.r * axes.cos[k], arc.cy + arc.r * axes.sin[k]});
    }
  }
}

}  // namespace

void FiguresSink::Moved(const Move& move) {
  if (move.reason != MoveReason::Entry && move.reason != MoveReason::Travel) ++figures_.moveLines;
  const ArcGeometry arc = IsArc(move.kind) ? GeometryOf(move) : ArcGeometry{};
  const double length =
      IsArc(move.kind) ? arc.r * std::fabs(arc.sweep) : std::hypot(move.to.x - move.from.x, move.to.y - move.from.y);
  if (move.contour != last_) {
    last_ = move.contour;
    if (last_ != kNoContour) ++figures_.contours;
  }
  if (move.reason == MoveReason::Tab && tabs_.insert({move.from.x, move.from.y, move.to.x, move.to.y}).second) {
    ++figures_.tabs;
  }
  if (move.kind == MoveKind::Rapid) {
    figures_.travelLength += length;
    if (rapidRate_ > 0.0) figures_.minutes += length / rapidRate_;
    return;
  }
  figures_.cutLength += length;
  IncludeCut(figures_, move, arc);
  if (move.feed > 0.0) figures_.minutes += length / move.feed;
}

void FiguresSink::Dwell(double seconds) {
  if (!(seconds > 0.0)) return;
  figures_.dwellSeconds += seconds;
  figures_.minutes += seconds / 60.0;
}

void FiguresSink::ToolHeight(double z) {
  const double rate = z < height_ ? z_.plungeFeed : z_.zRate;
  if (rate > 0.0) figures_.minutes += std::fabs(z - height_) / rate;
  height_ = z;
}

std::string FiguresText(const ProgramFigures& figures) {
  // A feed near 0 or a length near the largest double makes the time
  // infinite, and llround of that is anything, negative too.
  constexpr double kLongest = 1e15;  // s: some 30 million years
  const double exact = figures.minutes * 60.0;
  const long long seconds = exact > 0.0 ? std::llround(std::min(exact, kLongest)) : 0;
  std::string time;
  if (seconds >= 3600) time = std::to_string(seconds / 3600) + " h ";
  if (seconds >= 60) time += std::to_string(seconds / 60 % 60) + " min ";
  time += std::to_string(seconds % 60) + " s";
  const std::string tabs = figures.tabs == 0 ? ""
                           : ", " + std::to_string(figures.tabs) + (figures.tabs == 1 ? " tab" : " tabs");
  return "Contours: " + std::to_string(figures.contours) + tabs + "; cutting " + Fixed1(figures.cutLength) + " mm, travel " +
         Fixed1(figures.travelLength) + " mm; about " + time;
}

std::string SizeText(const ProgramFigures& figures) {
  const double width = figures.cuts ? figures.high.x - figures.low.x : 0.0;
  const double height = figures.cuts ? figures.high.y - figures.low.y : 0.0;
  return "Size: " + Fixed1(width) + " x " + Fixed1(height) + " mm";
}

}  // namespace dxfcut
