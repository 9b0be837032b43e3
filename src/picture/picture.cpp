// SPDX-License-Identifier: MIT
#include "picture/picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace dxfcut {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool Finite(const PathPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The first finite point replaces the whole box, so the zeros of an empty box never count as a
// place. A point with a NaN or infinite coordinate is dropped, since one of them would spoil every
// size derived from the extents.
void Include(PictureBox& box, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (box.empty) {
    box = {false, x, y, x, y};
    return;
  }
  box.minX = std::min(box.minX, x);
  box.minY = std::min(box.minY, y);
  box.maxX = std::max(box.maxX, x);
  box.maxY = std::max(box.maxY, y);
}

// Angle in [0, 2 pi).
double Normalised(double angle) {
  // fmod keeps the sign of its argument, so a negative remainder is lifted by one turn: -pi/2
  // becomes 3 pi/2.
  angle = std::fmod(angle, kTwoPi);
  if (angle < 0.0) angle += kTwoPi;
  return angle;
}

}  // namespace

// The sweep is the turn from start to end in the direction of the cut. From (1, 0) to (0, 1) round
// the origin it is pi/2 counter-clockwise, but -3 pi/2 clockwise. The radius comes from the start
// point alone; the end supplies only an angle.
ArcAngles AnglesOf(const PicturePath& path) {
  ArcAngles arc;
  const double sx = path.from.x - path.centre.x;
  const double sy = path.from.y - path.centre.y;
  arc.radius = std::hypot(sx, sy);
  arc.start = std::atan2(sy, sx);
  // With equal ends the difference of the angles is 0, which would make a whole circle vanish, so
  // the flag decides instead.
  if (path.fullCircle) {
    arc.sweep = path.ccw ? kTwoPi : -kTwoPi;
    return arc;
  }
  const double end = std::atan2(path.to.y - path.centre.y, path.to.x - path.centre.x);
  const double ccwSweep = Normalised(end - arc.start);
  arc.sweep = path.ccw ? ccwSweep : -Normalised(arc.start - end);
  return arc;
}

namespace {

// The sweep is signed by direction, hence the absolute value.
double LengthOf(const PicturePath& path) {
  if (!path.arc) return std::hypot(path.to.x - path.from.x, path.to.y - path.from.y);
  const ArcAngles arc = AnglesOf(path);
  return arc.radius * std::abs(arc.sweep);
}

// Point and direction of travel at fraction t of the path.
void PointAlong(const PicturePath& path, double t, PathPoint& at, double& angle) {
  if (!path.arc) {
    at = {path.from.x + (path.to.x - path.from.x) * t, path.from.y + (path.to.y - path.from.y) * t};
    angle = std::atan2(path.to.y - path.from.y, path.to.x - path.from.x);
    return;
  }
  const ArcAngles arc = AnglesOf(path);
  const double a = arc.start + arc.sweep * t;
  at = {path.centre.x + arc.radius * std::cos(a), path.centre.y + arc.radius * std::sin(a)};
  // Travel runs at right angles to the radius: a quarter turn ahead of it counter-clockwise, a
  // quarter turn behind it clockwise.
  angle = a + (path.ccw ? 0.5 : -0.5) * std::numbers::pi;
}

// Ends, plus every quadrant point the arc passes through.
void IncludeArc(PictureBox& box, const PicturePath& path) {
  Include(box, path.from.x, path.from.y);
  Include(box, path.to.x, path.to.y);
  const ArcAngles arc = AnglesOf(path);
  // Walked counter-clockwise from its lower angle, whichever way it is cut.
  const double low = arc.sweep >= 0.0 ? arc.start : arc.start + arc.sweep;
  const double sweep = std::abs(arc.sweep);
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const double axis = quadrant * 0.5 * std::numbers::pi;
    // An axis lies on the arc when the turn from low to it is no longer than the sweep. With low
    // at -pi/4 and a sweep of pi/2, axis 0 is pi/4 away and counts, while axis pi/2 is 3 pi/4 away
    // and does not.
    if (Normalised(axis - low) <= sweep) {
      Include(box, path.centre.x + arc.radius * std::cos(axis),
              path.centre.y + arc.radius * std::sin(axis));
    }
  }
}

// "F100", or "F100 to 150" for a range, composed in place (g++ 12 at -O3
// warns falsely on the same made with string concatenation).
std::string FeedLabel(double low, double high) {
  // to_chars without a precision writes the shortest form that reads back the same, at most 24
  // characters for a double, so two numbers and the text between them fit well.
  char buffer[128];
  char* end = buffer + sizeof(buffer);
  char* at = buffer;
  *at++ = 'F';
  at = std::to_chars(at, end, low).ptr;
  if (high != low) {
    for (const char ch : {' ', 't', 'o', ' '}) *at++ = ch;
    at = std::to_chars(at, end, high).ptr;
  }
  return {buffer, at};
}

// Feed as a sortable key: a NaN would break the ordering.
double FeedKey(double feed) { return std::isnan(feed) ? 0.0 : feed; }

// Distinct feeds of the cutting moves, slowest first, shared out over the
// palette in order: neighbours share a colour when there are more feeds.
struct FeedScale {
  // Sorted and without duplicates, as the binary search in IndexOf requires.
  std::vector<double> feeds;
  // How many palette entries are in use: the number of feeds, or the palette size when that is
  // smaller.
  std::size_t colours = 0;

  // Called for cut moves only, whose feeds ScaleOf has collected, so feeds is not empty and the
  // division is sound. Ten feeds over eight colours put ranks 0 and 1 on colour 0, rank 2 on
  // colour 1 and rank 9 on colour 7 (72 / 10). With no more feeds than colours, each rank is its
  // own index.
  int IndexOf(double feed) const {
    const auto it = std::lower_bound(feeds.begin(), feeds.end(), FeedKey(feed));
    const auto rank = static_cast<std::size_t>(it - feeds.begin());
    return static_cast<int>(rank * colours / feeds.size());
  }
};

FeedScale ScaleOf(const std::vector<NumberedMove>& moves, std::size_t paletteSize) {
  FeedScale scale;
  for (const NumberedMove& m : moves) {
    if (IsCut(m.move)) scale.feeds.push_back(FeedKey(m.move.feed));
  }
  std::sort(scale.feeds.begin(), scale.feeds.end());
  // unique removes neighbouring equals only, so it depends on the sort above.
  scale.feeds.erase(std::unique(scale.feeds.begin(), scale.feeds.end()), scale.feeds.end());
  scale.colours = std::min(scale.feeds.size(), paletteSize);
  return scale;
}

// Uses the same rank formula as IndexOf; the two must change together, or a path's colour would no
// longer match its legend entry. Since there are never more colours than feeds, every entry
// receives at least one rank.
std::vector<FeedColour> LegendOf(const FeedScale& scale, const PictureStyles& styles) {
  std::vector<FeedColour> legend(scale.colours);
  // Ranks fall on colours in order, so the first rank of a colour is its slowest.
  std::size_t previous = scale.colours;
  for (std::size_t rank = 0; rank < scale.feeds.size(); ++rank) {
    const std::size_t index = rank * scale.colours / scale.feeds.size();
    FeedColour& entry = legend[index];
    // previous starts at a value that is no valid index, so rank 0 also opens its entry. Later
    // ranks on the same colour only raise maxFeed.
    if (index != previous) {
      entry.minFeed = scale.feeds[rank];
      entry.colour = styles.feedPalette[index];
      previous = index;
    }
    entry.maxFeed = scale.feeds[rank];
  }
  for (FeedColour& entry : legend) entry.label = FeedLabel(entry.minFeed, entry.maxFeed);
  return legend;
}

// Turns a move into a path without colour; DrawPicture adds that, as it depends on the feeds of
// the whole program.
PicturePath PathOf(const NumberedMove& numbered, int index) {
  const Move& move = numbered.move;
  PicturePath path;
  path.from = move.from;
  path.to = move.to;
  path.arc = IsArc(move.kind);
  path.ccw = move.kind == MoveKind::CounterClockwiseArc;
  if (path.arc) {
    // The centre offset counts from the start of the move, so it is added to from.
    path.centre = {move.from.x + move.centreOffset.x, move.from.y + move.centreOffset.y};
    // The same rule as the machine's: equal ends on an arc line are a whole circle.
    path.fullCircle = move.from.x == move.to.x && move.from.y == move.to.y;
    // No radius: the machine cannot cut it as an arc; show where it goes.
    if (move.centreOffset.x == 0.0 && move.centreOffset.y == 0.0) {
      path.arc = false;
      path.fullCircle = false;
    }
  }
  path.cut = IsCut(move);
  path.markedEntry = move.reason == MoveReason::Entry;
  path.markedArcAsStraight = move.reason == MoveReason::ArcAsStraight;
  path.markedTab = move.reason == MoveReason::Tab;
  path.moveIndex = index;
  path.gcodeLine = numbered.gcodeLine;
  return path;
}

// What the choice of arrows needs to know of one cut move: length ranks it when arrows are scarce,
// and moveIndex finds its path again and settles ties.
struct ArrowCandidate {
  double length = 0.0;
  int moveIndex = 0;
  std::size_t count = 0;
};

// First counts the arrows every long enough cut would like, then drops the shortest moves if the
// total is too high, and only then creates markers. span is the size of the picture, from which
// the fractions in the options become millimetres.
void AddArrows(Picture& picture, const PictureOptions& options, double span) {
  std::vector<ArrowCandidate> candidates;
  std::size_t total = 0;
  const double spacing = options.arrowSpacing * span;
  for (const PicturePath& path : picture.paths) {
    if (!path.cut) continue;
    const double length = LengthOf(path);
    // Negated so that a NaN length is left out as well.
    if (!(length >= options.minArrowMove * span)) continue;
    // Whole spacings that fit in the move. At a span of 100 and a spacing of 0.25, a cut of 60 mm
    // gets floor(60 / 25) = 2 arrows. Without a positive spacing there is one arrow for each move.
    const double perSpacing = spacing > 0.0 ? std::floor(length / spacing) : 1.0;
    // Clamped while still a double, so that a huge ratio is cut down before the conversion to an
    // integer.
    const std::size_t count =
        static_cast<std::size_t>(std::clamp(perSpacing, 1.0, static_cast<double>(options.maxArrows)));
    candidates.push_back({length, path.moveIndex, count});
    total += count;
  }
  if (total > options.maxArrows) {
    // Longest first, with ties broken by program order so that the same input gives the same
    // picture.
    std::sort(candidates.begin(), candidates.end(),
              [](const ArrowCandidate& a, const ArrowCandidate& b) {
                return a.length != b.length ? a.length > b.length : a.moveIndex < b.moveIndex;
              });
    std::size_t kept = 0;
    std::size_t arrows = 0;
    // Stops at the first move whose arrows do not all fit, even if a shorter one after it would,
    // so no move has arrows while a longer one goes without. With room for 2000, counts of 1500,
    // 600 and 10 keep only the first.
    while (kept < candidates.size() && arrows + candidates[kept].count <= options.maxArrows) {
      arrows += candidates[kept].count;
      ++kept;
    }
    candidates.resize(kept);
    // Back to program order for the markers.
    std::sort(candidates.begin(), candidates.end(),
              [](const ArrowCandidate& a, const ArrowCandidate& b) { return a.moveIndex < b.moveIndex; });
  }
  for (const ArrowCandidate& c : candidates) {
    // The move index serves as path index because DrawPicture adds one path for each move, in
    // order.
    const PicturePath& path = picture.paths[static_cast<std::size_t>(c.moveIndex)];
    for (std::size_t i = 0; i < c.count; ++i) {
      PictureMarker arrow;
      arrow.kind = MarkerKind::Direction;
      arrow.moveIndex = c.moveIndex;
      // Arrows sit in the middle of equal parts of the move: two of them at fractions 0.25 and
      // 0.75, clear of both ends.
      PointAlong(path, (static_cast<double>(i) + 0.5) / static_cast<double>(c.count), arrow.at,
                 arrow.angle);
      picture.markers.push_back(arrow);
    }
  }
}

// Where a problem may stand and still be drawn at its place: round the
// moves, at most 100 times their size or 10 m away. A place beyond (an
// INSERT at 1e300) would shrink the drawing to a dot under a scale bar of
// 300 digits; such a problem is listed instead.
PictureBox PlaceableBox(const PictureBox& moves) {
  constexpr double kLeastReach = 10'000.0;  // mm
  // Moves spanning 50 mm give 5000 mm, so the minimum of 10 m applies; moves spanning 200 mm reach
  // 20 m.
  const double reach = std::max(100.0 * PictureSpan(moves), kLeastReach);
  // Without moves the area lies round the origin.
  const PictureBox core = moves.empty ? PictureBox{false, 0.0, 0.0, 0.0, 0.0} : moves;
  return {false, core.minX - reach, core.minY - reach, core.maxX + reach, core.maxY + reach};
}

bool Inside(const PictureBox& box, PathPoint p) {
  return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
}

void AddProblems(Picture& picture, const std::vector<Problem>& problems) {
  // Taken once, before the loop, because the loop widens the extents: otherwise each placed
  // problem would push the limit outwards for the next.
  const PictureBox placeable = PlaceableBox(picture.extents);
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const Problem& problem = problems[i];
    const int index = static_cast<int>(i);
    const PathPoint first{problem.x, problem.y};
    const PathPoint second{problem.x2, problem.y2};
    const bool placed = problem.placed && Finite(first) && Inside(placeable, first);
    // A problem goes to exactly one of the two collections, markers or unplaced, and the SVG lists
    // rely on that to tell them apart.
    if (!placed) {
      picture.unplaced.push_back({index, problem.error, problem.message});
      continue;
    }
    PictureMarker marker;
    marker.kind = problem.error ? MarkerKind::Problem : MarkerKind::Note;
    marker.problemIndex = index;
    marker.message = problem.message;
    marker.at = first;
    picture.markers.push_back(marker);
    Include(picture.extents, first.x, first.y);
    // The second marker follows the first directly and has the same index and kind; the SVG writer
    // recognises the pair by this. When only the second place is unusable, the problem keeps its
    // single marker.
    if (problem.placedTwice && Finite(second) && Inside(placeable, second)) {
      marker.at = second;
      picture.markers.push_back(marker);
      Include(picture.extents, second.x, second.y);
    }
  }
}

// 10^n exactly where a double holds it, so that 0.05 prints as 0.05.
double Decade(double mantissa, int exponent) {
  // Powers of ten up to 10^22 are exact in a double, while negative ones are not. Dividing 5 by
  // the exact 100 therefore rounds once, where multiplying by an inexact 0.01 would round twice.
  if (exponent >= 0 && exponent <= 22) return mantissa * std::pow(10.0, exponent);
  if (exponent < 0 && exponent >= -22) return mantissa / std::pow(10.0, -exponent);
  return mantissa * std::pow(10.0, exponent);
}

}  // namespace

double PictureSpan(const PictureBox& box) {
  if (box.empty) return 10.0;
  const double span = std::max(box.maxX - box.minX, box.maxY - box.minY);
  // A single point has no size, and extreme coordinates can overflow to infinity; both fall back
  // to 10.
  return span > 0.0 && std::isfinite(span) ? span : 10.0;
}

// Finds the largest power of ten within limit, then tries 5 and 2 times it. For 30 the power is
// 10; 50 is too long, 20 fits. For 15 neither fits and 10 is returned. A limit that is zero,
// negative or not finite gives 1.
double RoundScaleLength(double limit) {
  if (!(limit > 0.0) || !std::isfinite(limit)) return 1.0;
  int exponent = static_cast<int>(std::floor(std::log10(limit)));
  // log10 may land a hair off for exact powers of ten.
  if (Decade(1.0, exponent + 1) <= limit) ++exponent;
  if (Decade(1.0, exponent) > limit) --exponent;
  for (const double mantissa : {5.0, 2.0}) {
    if (Decade(mantissa, exponent) <= limit) return Decade(mantissa, exponent);
  }
  return Decade(1.0, exponent);
}

std::string MillimetreText(double value) {
  if (!std::isfinite(value)) return "0";
  // The largest double has 309 digits before the point; with a sign, the point and four decimals
  // it still fits.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 4);
  std::string text(buffer, result.ptr);
  while (!text.empty() && text.back() == '0') text.pop_back();
  // The four decimals guarantee a point, so stripping zeros stops there at the latest: 120.0000
  // becomes "120." and then "120", not "12".
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  // A length that rounds to nothing at four decimals is printed in shortest form instead: 0.00001
  // becomes "1e-05". A true zero, also a negative one, stays "0".
  if (text == "0" && value != 0.0) {
    result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    text.assign(buffer, result.ptr);
  }
  return text;
}

namespace {

// Adds the drawn contours beside the paths, not among them, so they get no arrows, start marker or
// G-code line. They do widen the extents, and must therefore be added before sizes are taken from
// these.
void AddDrawn(Picture& picture, std::span<const std::vector<geom::Segment>> drawn) {
  picture.drawn.reserve(drawn.size());
  for (const std::vector<geom::Segment>& contour : drawn) {
    DrawnContour out;
    out.pieces.reserve(contour.size());
    for (const geom::Segment& s : contour) {
      PicturePath path;
      path.from = {s.start.x, s.start.y};
      path.to = {s.end.x, s.end.y};
      path.centre = {s.centre.x, s.centre.y};
      path.arc = s.arc;
      path.ccw = s.ccw;
      // Paths count as cuts by default, so this has to be cleared.
      path.cut = false;
      path.colour = picture.styles.drawn.colour;
      path.moveIndex = -1;
      if (path.arc) {
        IncludeArc(picture.extents, path);
      } else {
        Include(picture.extents, path.from.x, path.from.y);
        Include(picture.extents, path.to.x, path.to.y);
      }
      out.pieces.push_back(path);
    }
    picture.drawn.push_back(std::move(out));
  }
}

}  // namespace

// The order of the steps matters. The legend comes first, since cut paths take their colour from
// it; moves, drawn contours and placed problems then widen the extents; and only after that is the
// span taken, from which marker, arrow and scale bar sizes follow.
Picture DrawPicture(const std::vector<NumberedMove>& moves, const std::vector<Problem>& problems,
                    const PictureOptions& options, std::span<const std::vector<geom::Segment>> drawn) {
  Picture picture;
  picture.styles = options.styles;
  picture.problemCount = static_cast<int>(problems.size());

  const FeedScale scale = ScaleOf(moves, picture.styles.feedPalette.size());
  picture.feedColours = LegendOf(scale, picture.styles);

  picture.paths.reserve(moves.size());
  for (std::size_t i = 0; i < moves.size(); ++i) {
    PicturePath path = PathOf(moves[i], static_cast<int>(i));
    if (path.cut) {
      path.feedIndex = scale.IndexOf(moves[i].move.feed);
      path.colour = picture.feedColours[static_cast<std::size_t>(path.feedIndex)].colour;
    } else {
      path.colour = picture.styles.travel.colour;
    }
    if (path.arc) {
      IncludeArc(picture.extents, path);
    } else {
      Include(picture.extents, path.from.x, path.from.y);
      Include(picture.extents, path.to.x, path.to.y);
    }
    picture.paths.push_back(path);
  }
  AddDrawn(picture, drawn);

  AddProblems(picture, problems);

  const double span = PictureSpan(picture.extents);
  picture.markerSize = options.markerSize * span;
  picture.arrowSize = options.arrowSize * span;

  // Only the first cut move in program order gets a start marker; a program of travel alone has
  // none.
  for (const PicturePath& path : picture.paths) {
    if (!path.cut) continue;
    PictureMarker start;
    start.kind = MarkerKind::Start;
    start.at = path.from;
    start.moveIndex = path.moveIndex;
    picture.markers.push_back(start);
    break;
  }
  for (const PicturePath& path : picture.paths) {
    if (!path.markedEntry && !path.markedArcAsStraight) continue;
    PictureMarker mark;
    mark.kind = path.markedEntry ? MarkerKind::Entry : MarkerKind::ArcAsStraight;
    mark.moveIndex = path.moveIndex;
    // Fraction 0.5 of an arc is a point on the curve, not on its chord.
    PointAlong(path, 0.5, mark.at, mark.angle);
    picture.markers.push_back(mark);
  }
  AddArrows(picture, options, span);

  if (!picture.extents.empty) {
    picture.extentsText = MillimetreText(picture.extents.maxX - picture.extents.minX) + " x " +
                          MillimetreText(picture.extents.maxY - picture.extents.minY) + " mm";
  }
  // At most a quarter of the span: 100 mm allows 25 and gives a bar of 20 mm.
  picture.scaleBar.length = RoundScaleLength(span / 4.0);
  picture.scaleBar.label = MillimetreText(picture.scaleBar.length) + " mm";
  return picture;
}

}  // namespace dxfcut
