// SPDX-License-Identifier: MIT
#include "picture/svg.h"

#include "picture/svg_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace dxfcut {

namespace {

using namespace svg;

// Writes one path as an absolute move followed by a line or by arcs. Because it begins with its
// own M, several paths can be appended to one another in a single d attribute, as Drawn does.
void AppendPathData(std::string& out, const PicturePath& path) {
  out += 'M';
  AppendPoint(out, path.from);
  if (!path.arc) {
    out += 'L';
    AppendPoint(out, path.to);
    return;
  }
  const ArcAngles arc = AnglesOf(path);
  // The path data are in Y-up coordinates, so "positive angle" (sweep 1) is
  // counter-clockwise as in the program; the group's flip keeps it so on screen.
  const char* sweep = path.ccw ? " 0 0 1 " : " 0 0 0 ";
  // The flags are rotation 0, large arc 0 and the direction. Large arc may stay 0 because no arc
  // written here exceeds half a turn; longer ones are split below.
  const auto arcTo = [&](const PathPoint& to) {
    out += 'A';
    AppendLength(out, arc.radius);
    out += ' ';
    AppendLength(out, arc.radius);
    out += sweep;
    AppendPoint(out, to);
  };
  // Two halves beyond half a turn: a whole circle's ends coincide and a
  // near-whole one's may print as one point, and SVG drops such an arc.
  if (std::abs(arc.sweep) > std::numbers::pi) {
    // A point on the curve halfway through the sweep. A counter-clockwise circle from (10, 0)
    // round the origin goes through (-10, 0) and then back to its start.
    const double middle = arc.start + 0.5 * arc.sweep;
    arcTo({path.centre.x + arc.radius * std::cos(middle), path.centre.y + arc.radius * std::sin(middle)});
  }
  arcTo(path.to);
}

// One problem as the lists need it.
struct ProblemEntry {
  // Points into the picture's marker or list entry, so the picture must outlive it. Null when
  // neither names this problem; the lists then skip it.
  const std::string* message = nullptr;
  bool error = true;
  bool placed = false;
};

// Gathers problems from the markers and the unplaced list back into one table in problem order, so
// that position plus one is the number shown to the reader.
std::vector<ProblemEntry> ProblemsOf(const Picture& picture) {
  std::vector<ProblemEntry> entries(static_cast<std::size_t>(std::max(picture.problemCount, 0)));
  const auto entry = [&](int index) -> ProblemEntry* {
    // Markers for starts, arrows and entries hold index -1 and are dropped here.
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return nullptr;
    return &entries[static_cast<std::size_t>(index)];
  };
  for (const PictureMarker& marker : picture.markers) {
    ProblemEntry* e = entry(marker.problemIndex);
    if (e == nullptr) continue;
    // A problem with two places comes by twice and writes the same values again.
    e->message = &marker.message;
    e->error = marker.kind != MarkerKind::Note;
    e->placed = true;
  }
  for (const ListedProblem& listed : picture.unplaced) {
    ProblemEntry* e = entry(listed.problemIndex);
    if (e == nullptr) continue;
    e->message = &listed.message;
    e->error = listed.error;
  }
  return entries;
}

// One entry of the key under the drawing.
enum class KeyKind : std::uint8_t { Feed, Drawn, Travel, Entry, ArcAsStraight, Tab, Start, Direction, Problem, Note };
// The kind selects the sample drawn by KeySample; the label also decides how much room the item
// takes.
struct KeyItem {
  KeyKind kind = KeyKind::Feed;
  std::uint32_t colour = 0;
  std::string label;
};

// Lists only what occurs in this picture, in the order the key shows it: feeds first, then lines
// and markers.
std::vector<KeyItem> KeyOf(const Picture& picture) {
  std::vector<KeyItem> items;
  for (const FeedColour& feed : picture.feedColours) items.push_back({KeyKind::Feed, feed.colour, feed.label});
  const PictureStyles& s = picture.styles;
  const auto anyPath = [&](auto test) { return std::any_of(picture.paths.begin(), picture.paths.end(), test); };
  const auto anyMarker = [&](MarkerKind kind) {
    return std::any_of(picture.markers.begin(), picture.markers.end(),
                       [kind](const PictureMarker& m) { return m.kind == kind; });
  };
  if (!picture.drawn.empty()) items.push_back({KeyKind::Drawn, s.drawn.colour, "drawn line"});
  if (anyPath([](const PicturePath& p) { return !p.cut; })) items.push_back({KeyKind::Travel, s.travel.colour, "travel"});
  if (anyMarker(MarkerKind::Start)) items.push_back({KeyKind::Start, s.start.colour, "start"});
  if (anyMarker(MarkerKind::Direction)) items.push_back({KeyKind::Direction, s.direction.colour, "direction"});
  if (anyMarker(MarkerKind::Entry)) items.push_back({KeyKind::Entry, s.entry.colour, "entry move"});
  if (anyMarker(MarkerKind::ArcAsStraight)) {
    items.push_back({KeyKind::ArcAsStraight, s.arcAsStraight.colour, "arc written straight"});
  }
  if (anyPath([](const PicturePath& p) { return p.markedTab; })) items.push_back({KeyKind::Tab, s.tab.colour, "tab"});
  if (anyMarker(MarkerKind::Problem)) items.push_back({KeyKind::Problem, s.problem.colour, "problem"});
  if (anyMarker(MarkerKind::Note)) items.push_back({KeyKind::Note, s.note.colour, "note"});
  return items;
}

// A text colour that leaves the group's fill in force.
constexpr std::uint32_t kInherit = 0xFFFFFFFF;

// Key and lists: sizes in display pixels.
constexpr double kFont = 12.0;
constexpr double kLine = 17.0;
// Keeps texts and key items off the edges of the page.
constexpr double kPad = 8.0;
constexpr double kSample = 28.0;  // length of a key's sample line

// Rough advance of a sans-serif text, for laying out the key.
double TextWidth(std::string_view text) { return static_cast<double>(text.size()) * 0.6 * kFont; }

// Sample, gap of 6, text, and 16 before the next item. "travel" with six letters takes 28 + 6 + 16
// + 43.2 = 93.2 pixels.
double ItemWidth(const KeyItem& item) { return kSample + 6.0 + 16.0 + TextWidth(item.label); }

// The viewBox is in display pixels so that texts keep a font size renderers
// handle; the drawing group scales program millimetres into it.
struct Layout {
  PictureBox frame;    // what the drawing area shows, margins aside (mm)
  double margin = 0.0;  // mm
  double scale = 1.0;   // display pixels per mm
  double width = 0.0;   // px
  double height = 0.0;  // px
  double offsetX = 0.0;  // px, drawing area from the left edge
  double drawingTop = 0.0;     // px
  double drawingHeight = 0.0;  // px
};

// The extents, or a span-wide square round them when they have no size.
PictureBox FrameOf(const PictureBox& extents) {
  const double span = PictureSpan(extents);
  PictureBox frame = extents.empty ? PictureBox{false, 0.0, 0.0, 0.0, 0.0} : extents;
  if (frame.maxX - frame.minX < span && frame.maxY - frame.minY < span) {
    const double cx = 0.5 * (frame.minX + frame.maxX);
    const double cy = 0.5 * (frame.minY + frame.maxY);
    frame = {false, cx - 0.5 * span, cy - 0.5 * span, cx + 0.5 * span, cy + 0.5 * span};
  }
  return frame;
}

// Writes one picture as SVG text. Plan settles all sizes first, and the other steps only append to
// out_ from top to bottom of the document. Two coordinate systems are in use: inside the drawing
// group millimetres with Y up, where pixel sizes go through Mm, and outside it display pixels with
// Y down. Elements are painted in the order written, so later ones cover earlier ones.
class SvgWriter {
 public:
  SvgWriter(const Picture& picture, const SvgOptions& options)
      : picture_(picture), options_(options), problems_(ProblemsOf(picture)), key_(KeyOf(picture)) {}

  // Meant to be called once for each writer, since it gives its text away at the end.
  std::string Write() {
    Plan();
    // A rough estimate that spares repeated growth; a wrong one costs time or memory, not
    // correctness.
    out_.reserve(picture_.paths.size() * 110 + picture_.markers.size() * 80 + 4096);
    Header();
    Drawing();
    TopBand();
    BottomBand();
    out_ += "</svg>\n";
    return std::move(out_);
  }

 private:
  // A size given in display pixels, in the drawing's millimetres.
  double Mm(double pixels) const { return pixels / layout_.scale; }

  // Counts the lines TopBand will write, because the height of the band is fixed before it is
  // written. The two must follow the same conditions, or text would run into the drawing. With a
  // title, 2 unplaced and 12 placed problems and a maxListed of 10, it is 1 + 2 + 10 + 1 = 14
  // lines.
  std::size_t TopLines() const {
    std::size_t lines = 0;
    if (!options_.title.empty()) ++lines;
    if (picture_.paths.empty()) ++lines;
    std::size_t placed = 0;
    for (const ProblemEntry& e : problems_) {
      if (e.message == nullptr) continue;
      // Unplaced problems are listed without limit, as the drawing does not show them anywhere.
      if (!e.placed) {
        ++lines;
      } else if (placed++ < options_.maxListed) {
        ++lines;
      }
    }
    if (placed > options_.maxListed) ++lines;
    return lines;
  }

  // Each value builds on those before it: frame and margin give the scale, the scale gives the
  // width, the width decides how the key wraps, and the rows of the key complete the height.
  void Plan() {
    layout_.frame = FrameOf(picture_.extents);
    const PictureBox& f = layout_.frame;
    const double span = std::max(f.maxX - f.minX, f.maxY - f.minY);
    // Room for markers on the very edge of the extents, which reach beyond them by their radius,
    // plus 4% of air.
    layout_.margin = 0.04 * span + 2.0 * picture_.markerSize;
    const double drawW = f.maxX - f.minX + 2.0 * layout_.margin;
    const double drawH = f.maxY - f.minY + 2.0 * layout_.margin;
    // Nothing to draw needs no full-size area.
    const double nominal = options_.pixels > 0.0 ? options_.pixels : 1000.0;
    const double pixels = picture_.extents.empty ? std::min(nominal, 200.0) : nominal;
    // The longer side, margins included, fills the nominal size; the other follows in proportion.
    layout_.scale = pixels / std::max(drawW, drawH);
    // A narrow drawing still needs room for its texts. The page is then wider than the drawing,
    // and offsetX centres it.
    layout_.width = std::max(drawW * layout_.scale, options_.minWidth);
    layout_.offsetX = 0.5 * (layout_.width - drawW * layout_.scale);
    const std::size_t top = TopLines();
    // Two lines take 16 + 34 = 50 pixels; with none the drawing starts at the top edge.
    layout_.drawingTop = top == 0 ? 0.0 : 2.0 * kPad + static_cast<double>(top) * kLine;
    layout_.drawingHeight = drawH * layout_.scale;
    // Needs layout_.width, so it cannot move further up.
    places_ = KeyPlaces();
    // The scale bar's row, then the key's.
    const std::size_t rows = 1 + (places_.empty() ? 0 : places_.back().row + 1);
    layout_.height = layout_.drawingTop + layout_.drawingHeight + 2.0 * kPad + static_cast<double>(rows) * kLine;
  }

  // Left edge and row of one key item, with row 0 directly below the scale bar.
  struct KeyPlace {
    double x = 0.0;
    std::size_t row = 0;
  };

  // Fills rows from left to right and returns one place for each key item, in the same order.
  std::vector<KeyPlace> KeyPlaces() const {
    std::vector<KeyPlace> places;
    double x = kPad;
    std::size_t row = 0;
    for (const KeyItem& item : key_) {
      const double itemWidth = ItemWidth(item);
      // The first item of a row is placed even when it is wider than the page; breaking there
      // would only leave an empty row. At a width of 400, items of 93.2 begin at 8, 101.2, 194.4
      // and 287.6, and the fifth starts a new row, as 474 exceeds 392.
      if (x > kPad && x + itemWidth > layout_.width - kPad) {
        ++row;
        x = kPad;
      }
      places.push_back({x, row});
      x += itemWidth;
    }
    return places;
  }

  void Header() {
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    if (options_.trueScale) {
      out_ += " width=\"";
      // The page is laid out in pixels at scale pixels per millimetre, so dividing by the scale
      // gives a page on which one millimetre of the program measures one millimetre.
      AppendNumber(out_, layout_.width / layout_.scale);
      out_ += "mm\" height=\"";
      AppendNumber(out_, layout_.height / layout_.scale);
      out_ += "mm\"";
    } else {
      Attribute(out_, "width", layout_.width);
      Attribute(out_, "height", layout_.height);
    }
    out_ += " viewBox=\"0 0 ";
    AppendNumber(out_, layout_.width);
    out_ += ' ';
    AppendNumber(out_, layout_.height);
    out_ += "\">\n<title>";
    // The title element is written in any case, with a general text when none was given.
    AppendXmlText(out_, options_.title.empty() ? std::string_view("Cutting line") : options_.title);
    out_ += "</title>\n<desc>Cutting line drawn by dxfcut: path data in mm, Y up</desc>\n";
    // The drawn line beside a kerf's cut, thin: styled once for all its contours.
    if (!picture_.drawn.empty()) {
      out_ += "<style>path.drawn { stroke: ";
      AppendColour(out_, picture_.styles.drawn.colour);
      out_ += "; stroke-width: ";
      // The paths with this class lie inside the scaled group, so the pixel width is converted to
      // millimetres like the others.
      AppendLength(out_, Mm(picture_.styles.drawn.width));
      out_ += "; }</style>\n";
    }
    // SVG has no page colour of its own; this rectangle comes first so that everything else lies
    // on top of it.
    out_ += "<rect class=\"background\" x=\"0\" y=\"0\"";
    Attribute(out_, "width", layout_.width);
    Attribute(out_, "height", layout_.height);
    ColourAttribute(out_, "fill", picture_.styles.background);
    out_ += "/>\n";
  }

  // x' = s x + (offset + s (margin - minX)), y' = -s y + (top + s (margin + maxY)).
  void Drawing() {
    // With s = 5, a margin of 10, no offset and no top band, minX = 0 lands at x = 50. The highest
    // point, maxY = 80, lands at y = -400 + 5 * 90 = 50, so both keep the margin from the edge.
    const double s = layout_.scale;
    const PictureBox& f = layout_.frame;
    out_ += "<g class=\"drawing\" transform=\"matrix(";
    AppendExact(out_, s);
    out_ += " 0 0 ";
    AppendExact(out_, -s);
    out_ += ' ';
    AppendExact(out_, layout_.offsetX + s * (layout_.margin - f.minX));
    out_ += ' ';
    AppendExact(out_, layout_.drawingTop + s * (layout_.margin + f.maxY));
    out_ += ")\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
    // From bottom to top: halos, drawn contours, travel, cuts, arrows, markers and problems, so
    // that problems are not hidden by the moves they concern.
    Marks();
    Drawn();
    Travel();
    Cuts();
    Arrows();
    Markers();
    Problems();
    out_ += "</g>\n";
  }

  // Halos under entry moves, arcs written straight and tabs.
  void Marks() {
    const PictureStyles& s = picture_.styles;
    bool open = false;
    for (const PicturePath& path : picture_.paths) {
      if (!path.markedEntry && !path.markedArcAsStraight && !path.markedTab) continue;
      // The group is opened at the first marked path, so a picture without marks gets no empty
      // group.
      if (!open) {
        out_ += "<g class=\"marks\" stroke-opacity=\"0.5\">\n";
        open = true;
      }
      // One halo for each path; the order here must match that of the class names below.
      const PictureStyle& style = path.markedEntry ? s.entry : path.markedTab ? s.tab : s.arcAsStraight;
      out_ += path.markedEntry ? "<path class=\"entry-mark\""
              : path.markedTab ? "<path class=\"tab-mark\""
                               : "<path class=\"arc-as-straight-mark\"";
      ColourAttribute(out_, "stroke", style.colour);
      LengthAttribute(out_, "stroke-width", Mm(style.width));
      out_ += " d=\"";
      AppendPathData(out_, path);
      out_ += "\"/>\n";
    }
    if (open) out_ += "</g>\n";
  }

  // One path per drawn contour, under the moves.
  void Drawn() {
    if (picture_.drawn.empty()) return;
    out_ += "<g class=\"drawn-contours\">\n";
    for (const DrawnContour& contour : picture_.drawn) {
      out_ += "<path class=\"drawn\" d=\"";
      // The pieces share one path element, but each starts with its own move to its start point,
      // so a gap between two pieces stays a gap.
      for (const PicturePath& piece : contour.pieces) AppendPathData(out_, piece);
      out_ += "\"/>\n";
    }
    out_ += "</g>\n";
  }

  // The G-code line on the element ties it to the program text. A cut carries its own stroke, as
  // colours differ by feed; travel takes the stroke of its group.
  void MoveElement(const PicturePath& path) {
    out_ += path.cut ? "<path class=\"cut\"" : "<path class=\"travel\"";
    out_ += " data-gcode-line=\"";
    AppendInt(out_, path.gcodeLine);
    out_ += '"';
    // PathOf derives all three marks from the single reason of the move, so at most one is set and
    // the attribute is not repeated.
    if (path.markedEntry) out_ += " data-reason=\"entry\"";
    if (path.markedArcAsStraight) out_ += " data-reason=\"arc-as-straight\"";
    if (path.markedTab) out_ += " data-reason=\"tab\"";
    if (path.cut) ColourAttribute(out_, "stroke", path.colour);
    out_ += " d=\"";
    AppendPathData(out_, path);
    out_ += "\"/>\n";
  }

  // A dash of 6 and a gap of 4 units. Inside the drawing the unit is one pixel in millimetres, in
  // the key it is plainly 1, so both look alike.
  void Dashes(double unit) {
    out_ += " stroke-dasharray=\"";
    AppendLength(out_, 6.0 * unit);
    out_ += ' ';
    AppendLength(out_, 4.0 * unit);
    out_ += '"';
  }

  void Travel() {
    const PictureStyle& style = picture_.styles.travel;
    out_ += "<g class=\"travel-moves\"";
    ColourAttribute(out_, "stroke", style.colour);
    LengthAttribute(out_, "stroke-width", Mm(style.width));
    // Dashes are set once on the group and inherited by its moves.
    if (style.dashed) Dashes(Mm(1.0));
    out_ += ">\n";
    for (const PicturePath& path : picture_.paths) {
      if (!path.cut) MoveElement(path);
    }
    out_ += "</g>\n";
  }

  void Cuts() {
    const PictureStyle& style = picture_.styles.cut;
    out_ += "<g class=\"cut-moves\"";
    LengthAttribute(out_, "stroke-width", Mm(style.width));
    if (style.dashed) Dashes(Mm(1.0));
    out_ += ">\n";
    for (const PicturePath& path : picture_.paths) {
      if (path.cut) MoveElement(path);
    }
    out_ += "</g>\n";
  }

  // All arrows in one path: they are many and nobody selects them.
  void Arrows() {
    // Each arrow is a triangle centred on its marker: the tip half a length ahead, the two rear
    // corners half a length behind and a wing to either side. With arrowSize 2 at the origin and
    // angle 0 the corners are (1, 0), (-1, 0.7) and (-1, -0.7).
    const double half = 0.5 * picture_.arrowSize;
    const double wing = 0.35 * picture_.arrowSize;
    bool open = false;
    for (const PictureMarker& m : picture_.markers) {
      if (m.kind != MarkerKind::Direction) continue;
      if (!open) {
        out_ += "<path class=\"direction\"";
        ColourAttribute(out_, "fill", picture_.styles.direction.colour);
        out_ += " stroke=\"none\" d=\"";
        open = true;
      }
      const double dx = std::cos(m.angle);
      const double dy = std::sin(m.angle);
      out_ += 'M';
      AppendPoint(out_, {m.at.x + half * dx, m.at.y + half * dy});
      out_ += 'L';
      AppendPoint(out_, {m.at.x - half * dx - wing * dy, m.at.y - half * dy + wing * dx});
      out_ += 'L';
      AppendPoint(out_, {m.at.x - half * dx + wing * dy, m.at.y - half * dy - wing * dx});
      out_ += 'Z';
    }
    if (open) out_ += "\"/>\n";
  }

  // A disc when strokeWidth is 0, else a ring; sizes in the current units.
  void Circle(const char* cls, const PathPoint& at, double radius, std::uint32_t colour, double strokeWidth) {
    out_ += "<circle class=\"";
    out_ += cls;
    out_ += '"';
    Attribute(out_, "cx", at.x);
    Attribute(out_, "cy", at.y);
    LengthAttribute(out_, "r", radius);
    // Exactly 0 is the sign for a disc, passed as a literal by the callers, so the comparison is
    // not subject to rounding.
    if (strokeWidth == 0.0) {
      ColourAttribute(out_, "fill", colour);
      out_ += " stroke=\"none\"";
    } else {
      out_ += " fill=\"none\"";
      ColourAttribute(out_, "stroke", colour);
      LengthAttribute(out_, "stroke-width", strokeWidth);
    }
    out_ += "/>\n";
  }

  void Markers() {
    const PictureStyles& s = picture_.styles;
    const double size = picture_.markerSize;
    for (const PictureMarker& m : picture_.markers) {
      switch (m.kind) {
        case MarkerKind::Start:
          Circle("start", m.at, 0.7 * size, s.start.colour, 0.0);
          break;
        case MarkerKind::Entry:
          // Rings for entries and straightened arcs share the line width of the start style; the
          // widths of their own styles are those of the halos.
          Circle("entry", m.at, 0.6 * size, s.entry.colour, Mm(s.start.width));
          break;
        case MarkerKind::ArcAsStraight:
          Circle("arc-as-straight", m.at, 0.6 * size, s.arcAsStraight.colour, Mm(s.start.width));
          break;
        // Not forgotten: Arrows and Problems draw these. Listing them keeps the switch complete
        // for every kind.
        case MarkerKind::Direction:
        case MarkerKind::Problem:
        case MarkerKind::Note:
          break;
      }
    }
  }

  // One element per placed problem: its places, joined when there are two,
  // and its number, written upright and in display pixels inside the flipped group.
  void Problems() {
    const std::vector<PictureMarker>& markers = picture_.markers;
    for (std::size_t i = 0; i < markers.size();) {
      const PictureMarker& first = markers[i];
      if (first.kind != MarkerKind::Problem && first.kind != MarkerKind::Note) {
        ++i;
        continue;
      }
      std::size_t end = i + 1;
      // Collects neighbouring markers of the same problem. It relies on AddProblems storing the
      // two places of a problem one after the other; markers in between would split it into two
      // elements.
      while (end < markers.size() && markers[end].problemIndex == first.problemIndex &&
             markers[end].kind == first.kind) {
        ++end;
      }
      const PictureStyle& style =
          first.kind == MarkerKind::Problem ? picture_.styles.problem : picture_.styles.note;
      out_ += "<g class=\"problem\" data-problem=\"";
      AppendInt(out_, first.problemIndex);
      out_ += "\"><title>";
      AppendXmlText(out_, first.message);
      out_ += "</title>\n";
      // Only a problem with two places has a line between them.
      if (end - i == 2) {
        out_ += "<path class=\"gap\"";
        ColourAttribute(out_, "stroke", style.colour);
        LengthAttribute(out_, "stroke-width", Mm(1.0));
        out_ += " d=\"M";
        AppendPoint(out_, first.at);
        out_ += 'L';
        AppendPoint(out_, markers[i + 1].at);
        out_ += "\"/>\n";
      }
      for (std::size_t k = i; k < end; ++k) {
        Circle("place", markers[k].at, picture_.markerSize, style.colour, Mm(style.width));
      }
      out_ += "<text";
      ColourAttribute(out_, "fill", style.colour);
      out_ += " stroke=\"none\" font-family=\"sans-serif\"";
      LengthAttribute(out_, "font-size", kFont);
      out_ += " transform=\"matrix(";
      // Cancels the scale and the flip of the surrounding group. At 5 pixels per millimetre the
      // factors are 0.2 and -0.2, and multiplied by the group's 5 and -5 both give 1, so the text
      // stands upright at its size in pixels.
      AppendExact(out_, Mm(1.0));
      out_ += " 0 0 ";
      AppendExact(out_, -Mm(1.0));
      out_ += ' ';
      // Right and, as Y still points up here, above the first place by one marker radius, so that
      // the number clears the ring.
      AppendNumber(out_, first.at.x + picture_.markerSize);
      out_ += ' ';
      AppendNumber(out_, first.at.y + picture_.markerSize);
      out_ += ")\">";
      // Counted from 1, as TopBand numbers the same problem in its list.
      AppendInt(out_, first.problemIndex + 1);
      out_ += "</text>\n</g>\n";
      i = end;
    }
  }

  // Places text by its baseline in page pixels. The text passes through AppendXmlText, so callers
  // hand it over unescaped.
  void Text(double x, double y, std::string_view text, std::uint32_t colour, const char* cls = nullptr) {
    out_ += "<text";
    if (cls != nullptr) {
      out_ += " class=\"";
      out_ += cls;
      out_ += '"';
    }
    Attribute(out_, "x", x);
    Attribute(out_, "y", y);
    // Without a fill of its own the text takes the black that OpenTexts sets on the group.
    if (colour != kInherit) ColourAttribute(out_, "fill", colour);
    out_ += '>';
    AppendXmlText(out_, text);
    out_ += "</text>\n";
  }

  // Opens a group that the caller must close after its last text.
  void OpenTexts() {
    out_ += "<g class=\"key\" font-family=\"sans-serif\"";
    LengthAttribute(out_, "font-size", kFont);
    out_ += " fill=\"#000000\">\n";
  }

  // Title, a note for an empty program and the list of problems.
  void TopBand() {
    // Plan reserved no height in this case, and an empty group would be of no use.
    if (TopLines() == 0) return;
    OpenTexts();
    const double x = kPad;
    // y is the baseline of the current line: 0.8 of the line height below its top leaves room for
    // descenders.
    double y = kPad + kLine * 0.8;
    if (!options_.title.empty()) {
      Text(x, y, options_.title, kInherit, "title");
      y += kLine;
    }
    if (picture_.paths.empty()) {
      Text(x, y, "No moves: the program cuts nothing.", kInherit, "note");
      y += kLine;
    }
    std::size_t placed = 0;
    for (std::size_t i = 0; i < problems_.size(); ++i) {
      const ProblemEntry& e = problems_[i];
      if (e.message == nullptr) continue;
      // The count goes on past the limit, since the closing line needs the total. Unplaced
      // problems do not reach the increment and so do not use up the limit.
      if (e.placed && placed++ >= options_.maxListed) continue;
      std::string line;
      AppendInt(line, static_cast<std::int64_t>(i) + 1);
      line += "  ";
      line += *e.message;
      const std::uint32_t colour = e.error ? picture_.styles.problem.colour : picture_.styles.note.colour;
      if (e.placed) {
        Text(x, y, line, colour, "problem-key");
      } else {
        // A placed problem has its group with number and title in the drawing; an unplaced one
        // gets the equivalent here, round its line of text.
        out_ += "<g class=\"problem\" data-problem=\"";
        AppendInt(out_, static_cast<std::int64_t>(i));
        out_ += "\"><title>";
        AppendXmlText(out_, *e.message);
        out_ += "</title>";
        line += "  (no place in the drawing)";
        Text(x, y, line, colour, "unplaced");
        out_ += "</g>\n";
      }
      y += kLine;
    }
    // With 12 placed problems and a limit of 10 this reads "and 2 more".
    if (placed > options_.maxListed) {
      std::string more = "and ";
      AppendInt(more, static_cast<std::int64_t>(placed - options_.maxListed));
      more += " more placed problems in the log";
      Text(x, y, more, kInherit);
    }
    out_ += "</g>\n";
  }

  // Scale bar and extents, then the key.
  void BottomBand() {
    OpenTexts();
    // The same sums as in Plan, so the band begins right below the drawing.
    const double y = layout_.drawingTop + layout_.drawingHeight + kPad;
    const double x = kPad;
    // Lies outside the scaled group, so its length is converted by hand: 20 mm at 5 pixels per
    // millimetre are 100 pixels.
    const double bar = picture_.scaleBar.length * layout_.scale;
    const double barY = y + 0.5 * kLine;
    out_ += "<path class=\"scale-bar\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.5\" d=\"M";
    // Y points down here, so subtracting 4 makes the end ticks point up.
    AppendPoint(out_, {x, barY - 4.0});
    out_ += 'L';
    AppendPoint(out_, {x, barY});
    out_ += 'L';
    AppendPoint(out_, {x + bar, barY});
    out_ += 'L';
    AppendPoint(out_, {x + bar, barY - 4.0});
    out_ += "\"/>\n";
    const double textY = y + kLine * 0.8;
    Text(x + bar + 8.0, textY, picture_.scaleBar.label, kInherit, "scale");
    if (!picture_.extentsText.empty()) {
      const PictureBox& b = picture_.extents;
      const std::string extents = picture_.extentsText + "  (X " + MillimetreText(b.minX) + " to " +
                                  MillimetreText(b.maxX) + ", Y " + MillimetreText(b.minY) + " to " +
                                  MillimetreText(b.maxY) + ")";
      // Starts behind the estimated end of the scale label: 8 before the label and 16 after it.
      Text(x + bar + 24.0 + TextWidth(picture_.scaleBar.label), textY, extents, kInherit, "extents");
    }
    for (std::size_t i = 0; i < key_.size(); ++i) {
      // One row further down, as the scale bar occupies the first. places_ and key_ have the same
      // length and order, so one index serves both.
      const double rowY = y + static_cast<double>(places_[i].row + 1) * kLine;
      KeySample(key_[i], places_[i].x, rowY + 0.5 * kLine);
      Text(places_[i].x + kSample + 6.0, rowY + kLine * 0.8, key_[i].label, kInherit);
    }
    out_ += "</g>\n";
  }

  // Draws the sample of one item in page pixels, centred vertically on y, imitating how the
  // drawing shows that kind.
  void KeySample(const KeyItem& item, double x, double y) {
    const PictureStyles& s = picture_.styles;
    const PathPoint centre{x + 0.5 * kSample, y};
    // Widths are taken as pixels here without Mm, as the key is not scaled.
    const auto line = [&](const PictureStyle& style, double width, double opacity) {
      out_ += "<path fill=\"none\"";
      ColourAttribute(out_, "stroke", style.colour);
      LengthAttribute(out_, "stroke-width", width);
      if (style.dashed) Dashes(1.0);
      if (opacity < 1.0) LengthAttribute(out_, "stroke-opacity", opacity);
      out_ += " d=\"M";
      AppendPoint(out_, {x, y});
      out_ += 'L';
      AppendPoint(out_, {x + kSample, y});
      out_ += "\"/>\n";
    };
    const double r = 5.0;
    switch (item.kind) {
      case KeyKind::Feed:
        // The style is put together from the item's feed colour and the cut style, and drawn at
        // double width so that the colour is easy to tell.
        line({item.colour, s.cut.width, s.cut.dashed}, 2.0 * s.cut.width, 1.0);
        break;
      case KeyKind::Drawn:
        line(s.drawn, s.drawn.width, 1.0);
        break;
      case KeyKind::Travel:
        line(s.travel, s.travel.width, 1.0);
        break;
      case KeyKind::Entry:
      case KeyKind::ArcAsStraight: {
        const PictureStyle& style = item.kind == KeyKind::Entry ? s.entry : s.arcAsStraight;
        // Half opacity, as the halos have in the drawing, with the ring of the marker on top.
        line(style, style.width, 0.5);
        Circle("key", centre, 0.8 * r, style.colour, s.start.width);
        break;
      }
      case KeyKind::Tab:
        line(s.tab, s.tab.width, 0.5);
        break;
      case KeyKind::Start:
        Circle("key", centre, 0.7 * r, item.colour, 0.0);
        break;
      case KeyKind::Direction:
        out_ += "<path";
        ColourAttribute(out_, "fill", item.colour);
        out_ += " stroke=\"none\" d=\"M";
        // A triangle pointing right, the direction of angle 0.
        AppendPoint(out_, {centre.x + r, centre.y});
        out_ += 'L';
        AppendPoint(out_, {centre.x - r, centre.y - 0.7 * r});
        out_ += 'L';
        AppendPoint(out_, {centre.x - r, centre.y + 0.7 * r});
        out_ += "Z\"/>\n";
        break;
      case KeyKind::Problem:
        Circle("key", centre, r, item.colour, s.problem.width);
        break;
      case KeyKind::Note:
        Circle("key", centre, r, item.colour, s.note.width);
        break;
    }
  }

  // Held by reference, and problems_ points into the picture, so both arguments must outlive the
  // writer.
  const Picture& picture_;
  const SvgOptions& options_;
  std::vector<ProblemEntry> problems_;
  std::vector<KeyItem> key_;
  Layout layout_;
  // Parallel to key_; filled by Plan and read by BottomBand.
  std::vector<KeyPlace> places_;
  std::string out_;
};

}  // namespace

// The writer lives only for this call, so its references to the arguments stay valid, and the text
// is moved out of it before it is destroyed.
std::string PictureSvg(const Picture& picture, const SvgOptions& options) {
  return SvgWriter(picture, options).Write();
}

}  // namespace dxfcut
