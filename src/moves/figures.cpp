// SPDX-License-Identifier: MIT
#include "moves/figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace dxfcut {

namespace {

double LengthOf(const Move& move) {
  const double dx = move.to.x - move.from.x;
  const double dy = move.to.y - move.from.y;
  if (!IsArc(move.kind)) return std::hypot(dx, dy);
  const double cx = move.from.x + move.centreOffset.x;
  const double cy = move.from.y + move.centreOffset.y;
  const double r = std::hypot(move.centreOffset.x, move.centreOffset.y);
  double sweep = std::atan2(move.to.y - cy, move.to.x - cx) - std::atan2(move.from.y - cy, move.from.x - cx);
  if (move.kind == MoveKind::CounterClockwiseArc) {
    if (sweep <= 0.0) sweep += 2 * std::numbers::pi;
  } else {
    if (sweep >= 0.0) sweep -= 2 * std::numbers::pi;
  }
  return r * std::fabs(sweep);
}

std::string Fixed1(double v) {
  char buffer[400];  // the integer digits of any double (309)
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

}  // namespace

void FiguresSink::Moved(const Move& move) {
  const double length = LengthOf(move);
  if (move.contour != last_) {
    last_ = move.contour;
    if (last_ != kNoContour) ++figures_.contours;
  }
  if (move.kind == MoveKind::Rapid) {
    figures_.travelLength += length;
    if (rapidRate_ > 0.0) figures_.minutes += length / rapidRate_;
    return;
  }
  figures_.cutLength += length;
  if (move.feed > 0.0) figures_.minutes += length / move.feed;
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
  return "Contours: " + std::to_string(figures.contours) + "; cutting " + Fixed1(figures.cutLength) + " mm, travel " +
         Fixed1(figures.travelLength) + " mm; about " + time;
}

}  // namespace dxfcut
