// SPDX-License-Identifier: MIT
// The picture of one program: what the G-code will do, as plain drawing
// primitives in program coordinates (mm, Y up). The SVG writer and the
// window both draw from it.
#pragma once

#include <array>
#include <span>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geom/segment.h"
#include "log/problem.h"
#include "moves/move.h"

namespace dxfcut {

// A move with the number of its line in the G-code file (1-based).
struct NumberedMove {
  Move move;
  std::int64_t gcodeLine = 0;
};

using PathPoint = MovePoint;

// Colours are 0xRRGGBB.
struct PictureStyle {
  std::uint32_t colour = 0;
  double width = 1.0;  // display pixels when the drawing fills the nominal picture size
  bool dashed = false;
};

struct PictureStyles {
  // Ordered by feed, slowest first; no red (problems) and no grey (travel).
  std::array<std::uint32_t, 8> feedPalette = {0x1f3a93, 0x1f77b4, 0x17becf, 0x2ca02c,
                                              0xbcbd22, 0xff7f0e, 0x8c564b, 0x9467bd};
  PictureStyle cut{0x000000, 1.5, false};  // colour comes from the palette
  PictureStyle drawn{0x000000, 0.5, false};  // the drawn line of a contour the kerf moved the cut off
  PictureStyle travel{0x808080, 1.0, true};
  PictureStyle entry{0xe040e0, 6.0, false};          // halo under entry moves
  PictureStyle arcAsStraight{0xffb000, 6.0, false};  // halo under arcs written straight
  // Halo under tabs: in Z the tool passes over them raised, drawn over the
  // passes that cut through.
  PictureStyle tab{0x20b050, 6.0, false};
  PictureStyle start{0x00a000, 1.5, false};
  PictureStyle direction{0x303030, 0.0, false};
  PictureStyle problem{0xe00000, 2.0, false};
  PictureStyle note{0x0060ff, 1.5, false};
  std::uint32_t background = 0xffffff;
};

struct PictureOptions {
  PictureStyles styles;
  double markerSize = 0.012;    // marker radius, a fraction of the larger extent
  double arrowSize = 0.015;     // arrow length, a fraction of the larger extent
  double arrowSpacing = 0.25;   // a cut move this long gets one arrow per length
  double minArrowMove = 0.05;   // shorter cut moves get no arrow
  std::size_t maxArrows = 2000;  // the longest moves keep theirs beyond this
};

// One move as drawn: a straight line or a true circular arc.
struct PicturePath {
  PathPoint from;
  PathPoint to;
  PathPoint centre;  // arcs only
  bool arc = false;
  bool ccw = false;
  bool fullCircle = false;  // an arc whose ends coincide: the machine goes all the way round
  bool cut = true;          // false for travel (rapid) moves
  bool markedEntry = false;
  bool markedArcAsStraight = false;
  bool markedTab = false;
  std::uint32_t colour = 0;
  int feedIndex = -1;  // into Picture::feedColours; -1 for travel
  int moveIndex = 0;
  std::int64_t gcodeLine = 0;
};

enum class MarkerKind : std::uint8_t {
  Start,          // where cutting begins
  Direction,      // an arrow pointing the way the tool cuts
  Entry,          // middle of an entry move
  ArcAsStraight,  // middle of an arc written straight
  Problem,        // a placed error
  Note,           // a placed note
};

struct PictureMarker {
  MarkerKind kind = MarkerKind::Start;
  PathPoint at;
  double angle = 0.0;   // radians, counter-clockwise from +X; Direction only
  int moveIndex = -1;   // the move it belongs to, or -1
  int problemIndex = -1;
  std::string message;  // problems and notes: as the logs show it (Windows-1252)
};

// A problem with no place in the drawing, for the corner list.
struct ListedProblem {
  int problemIndex = 0;
  bool error = true;
  std::string message;
};

struct PictureBox {
  bool empty = true;
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
};

struct ScaleBar {
  double length = 0.0;  // mm: 1, 2 or 5 times a power of ten
  std::string label;    // e.g. "20 mm"
};

// One entry of the feed legend: feeds minFeed..maxFeed share colour.
struct FeedColour {
  double minFeed = 0.0;
  double maxFeed = 0.0;
  std::uint32_t colour = 0;
  std::string label;  // e.g. "F100" or "F100 to 150"
};

// The drawn line of one contour that the cut runs beside (a kerf's offset).
struct DrawnContour {
  std::vector<PicturePath> pieces;  // in the contour's order; cut = false, colour the drawn style's
};

struct Picture {
  std::vector<PicturePath> paths;  // one per move, in program order
  std::vector<DrawnContour> drawn;  // empty unless a kerf moved the cut off the drawn line
  std::vector<PictureMarker> markers;
  std::vector<ListedProblem> unplaced;
  std::vector<FeedColour> feedColours;  // slowest first
  PictureBox extents;  // of every move and every placed problem
  std::string extentsText;  // e.g. "120 x 80 mm"; empty when nothing is drawn
  ScaleBar scaleBar;
  double markerSize = 0.0;  // mm
  double arrowSize = 0.0;   // mm
  int problemCount = 0;
  PictureStyles styles;
};

// An arc path as angles (radians): sweep is positive counter-clockwise and
// is +-2 pi for a whole circle; radius is the distance of from to the centre.
struct ArcAngles {
  double start = 0.0;
  double sweep = 0.0;
  double radius = 0.0;
};
[[nodiscard]] ArcAngles AnglesOf(const PicturePath& arc);

// drawn: the pieces of each contour as drawn, where the cut runs beside it.
[[nodiscard]] Picture DrawPicture(const std::vector<NumberedMove>& moves,
                                  const std::vector<Problem>& problems,
                                  const PictureOptions& options = {},
                                  std::span<const std::vector<geom::Segment>> drawn = {});

// The larger side of a box, or 10 mm when it has no size, so that markers
// and widths sized from it stay drawable.
[[nodiscard]] double PictureSpan(const PictureBox& box);

// The longest 1, 2 or 5 times 10^n mm that is at most limit.
[[nodiscard]] double RoundScaleLength(double limit);

// Length in mm as the picture prints it: at most four decimals, no trailing
// zeros; shortest form for lengths too small for that.
[[nodiscard]] std::string MillimetreText(double value);

}  // namespace dxfcut
