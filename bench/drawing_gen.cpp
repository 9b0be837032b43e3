// SPDX-License-Identifier: MIT
#include "drawing_gen.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <utility>
#include <string_view>
#include <vector>

namespace dxfcut::bench {

namespace {

// Writes benchmark drawings as DXF text that depends only on the entity count and the seed. The
// chain and scatter drawings are first laid out as Piece records, which Write shuffles and prints
// through DxfText in inches. PartsDxf prints its entities straight away, in order, through
// ModernDxfText in millimetres. Both writers open the file in their constructor and close it in
// Finish, so entities must be added between the two. One Rng drives a whole drawing, so adding,
// removing or reordering draws changes everything after them for a given seed.
struct Rng {
  std::uint64_t state;
  // Only the addition changes the state; the shifts and multiplications mix a copy. The step is
  // odd, so the state passes through all 2^64 values before it repeats, from any seed, 0 included.
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

// Coordinates are whole hundredths of a millimetre; the reader rounds to
// those, so every shared endpoint reads back as the same double.
using Cmm = std::int64_t;

enum class Kind { Line, Arc, Polyline };

struct Piece {
  Kind kind;
  Cmm ax, ay, bx, by;  // ends; an arc is the upper half circle over them
  int sign;            // polyline zigzag direction
};

class DxfText {
 public:
  explicit DxfText(std::size_t reserve) {
    text_.reserve(reserve);
    Add("0\nSECTION\n2\nENTITIES\n");
  }
  void Pair(int code, const char* value) {
    Code(code);
    Add(value);
    text_.push_back('\n');
  }
  // A length of cmm hundredths of a millimetre, written in inches.
  void Length(int code, Cmm cmm) {
    Code(code);
    char buffer[32];
    // Twelve significant digits, whatever the locale: 600 (6 mm) is written as 0.236220472441.
    // Ends that share a coordinate print the same text, as both come from the same integer.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(cmm) / 2540.0, std::chars_format::general, 12);
    text_.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
    text_.push_back('\n');
  }
  void Piece(const bench::Piece& piece) {
    switch (piece.kind) {
      case Kind::Line:
        Pair(0, "LINE");
        Pair(8, "1");
        Length(10, piece.ax);
        Length(20, piece.ay);
        Length(11, piece.bx);
        Length(21, piece.by);
        break;
      case Kind::Arc: {
        // From angle 0 at the right-hand end to 180 at the left-hand one.
        Pair(0, "ARC");
        Pair(8, "2");
        // DXF arcs run counter-clockwise, so this one goes from right to left even where the chain
        // runs to the right; a reader has to join it by either end. The sum and the difference
        // must be even for exact halves: ends at 0 and 600 give centre 300 and radius 300.
        Length(10, (piece.ax + piece.bx) / 2);
        Length(20, piece.ay);
        Length(40, std::abs(piece.bx - piece.ax) / 2);
        Pair(50, "0");
        Pair(51, "180");
        break;
      }
      case Kind::Polyline: {
        Pair(0, "POLYLINE");
        Pair(8, "3");
        Pair(66, "1");
        // A step of 600 gives vertices at 0, 200, 400 and 600, with the middle two 1 mm off the
        // row on opposite sides. The last vertex takes bx itself, so the chain stays joined even
        // if the step does not divide by three.
        const Cmm dx = (piece.bx - piece.ax) / 3;
        const Cmm xs[] = {piece.ax, piece.ax + dx, piece.ax + 2 * dx, piece.bx};
        const Cmm ys[] = {piece.ay, piece.ay + 100 * piece.sign, piece.ay - 100 * piece.sign, piece.by};
        for (int v = 0; v < 4; ++v) {
          Pair(0, "VERTEX");
          Pair(8, "3");
          Length(10, xs[v]);
          Length(20, ys[v]);
        }
        Pair(0, "SEQEND");
        break;
      }
    }
  }
  std::string Finish() {
    Add("0\nENDSEC\n0\nEOF\n");
    // Moves the text out, so this is the last call on the object.
    return std::move(text_);
  }

 private:
  // Appending through a length keeps g++ 12 from a false -Wrestrict on
  // operator+= with literals.
  void Add(std::string_view text) { text_.append(text.data(), text.size()); }
  void Code(int code) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, code);
    text_.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
    text_.push_back('\n');
  }
  std::string text_;
};

// Shuffles the caller's vector in place: each position, from the last down, swaps with a random
// one at or before it. The same rng continues from the layout. bytesEach only sizes the
// reservation; longer text still fits.
std::string Write(std::vector<Piece>& pieces, Rng& rng, std::size_t bytesEach) {
  for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[rng.Below(i)]);
  DxfText text(pieces.size() * bytesEach);
  for (const Piece& piece : pieces) text.Piece(piece);
  return text.Finish();
}

// The serpentine chain; lines only, or a mix of lines, arcs and polylines.
std::string Serpentine(std::size_t entities, std::uint64_t seed, bool linesOnly) {
  constexpr Cmm kStep = 600;    // 6 mm along a row
  // Arcs rise 3 mm above their row and zigzags stray 1 mm, so neighbouring rows stay clear of each
  // other.
  constexpr Cmm kPitch = 1000;  // 10 mm between rows
  // 10,000 entities give 200 per row, about 1200 mm wide and 50 rows high.
  const auto perRow = static_cast<std::size_t>(std::max(4.0, std::sqrt(static_cast<double>(entities)) * 2));
  Rng rng{seed};
  std::vector<Piece> pieces;
  pieces.reserve(entities);
  Cmm x = 0;
  Cmm y = 0;
  Cmm direction = 1;
  std::size_t inRow = 0;
  while (pieces.size() < entities) {
    // The link up to the next row is a plain line, counts as an entity and draws nothing from rng.
    if (inRow == perRow) {
      pieces.push_back({Kind::Line, x, y, x, y + kPitch, 1});
      y += kPitch;
      direction = -direction;
      inRow = 0;
      continue;
    }
    // Drawn even when linesOnly ignores it, as is the sign below. Both chains therefore use up the
    // same random numbers, and one seed gives them the same ends in the same shuffled order.
    const std::uint64_t roll = rng.Below(10);
    const Kind kind = linesOnly || roll < 6 ? Kind::Line : roll < 8 ? Kind::Arc : Kind::Polyline;
    const Cmm next = x + direction * kStep;
    pieces.push_back({kind, x, y, next, y, rng.Below(2) == 0 ? 1 : -1});
    x = next;
    ++inRow;
  }
  return Write(pieces, rng, 110);
}

}  // namespace

std::string ChainDxf(std::size_t entities, std::uint64_t seed) { return Serpentine(entities, seed, false); }

std::string LineChainDxf(std::size_t entities, std::uint64_t seed) { return Serpentine(entities, seed, true); }

std::string ScatterDxf(std::size_t entities, std::uint64_t seed) {
  // About one segment of 2 mm per 10 mm square.
  const auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(entities)) * 1000) + 1000;
  // For 10,000 entities side is 101,000, a square of 1010 mm.
  Rng rng{seed};
  std::vector<Piece> pieces;
  pieces.reserve(entities);
  for (std::size_t i = 0; i < entities; ++i) {
    const auto x = static_cast<Cmm>(rng.Below(side));
    const auto y = static_cast<Cmm>(rng.Below(side));
    const bool horizontal = rng.Below(2) == 0;
    pieces.push_back({Kind::Line, x, y, horizontal ? x + 200 : x, horizontal ? y : y + 200, 1});
  }
  return Write(pieces, rng, 90);
}


namespace {

// Group codes and values as ezdxf writes them: numbers in their shortest
// round-trip form, a handle for every entity.
class ModernDxfText {
 public:
  explicit ModernDxfText(std::size_t reserve) {
    text_.reserve(reserve);
    // Code 70 under $INSUNITS sets the unit, 4 for millimetres, so Number writes lengths
    // unconverted.
    Add("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  9\n$INSUNITS\n 70\n4\n"
        "  9\n$MEASUREMENT\n 70\n1\n  0\nENDSEC\n");
    // The table has the fixed handle 2, which Layer names as owner, and its code 70 counts the two
    // layers added next. A further layer needs that count raised.
    Add("  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n330\n0\n100\nAcDbSymbolTable\n 70\n2\n");
    Layer("0");
    Layer("CUT");
    Add("  0\nENDTAB\n  0\nENDSEC\n");
    Add("  0\nSECTION\n  2\nENTITIES\n");
  }
  // Writes what every entity starts with; the caller adds the data that belongs to the subclass
  // right after.
  void Head(const char* kind, const char* subclass) {
    Pair(0, kind);
    Handle();
    Pair(330, "1F");
    Pair(100, "AcDbEntity");
    Pair(8, "CUT");
    Pair(100, subclass);
  }
  void Pair(int code, std::string_view value) {
    Code(code);
    Add(value);
    text_.push_back('\n');
  }
  void Number(int code, double value) {
    Code(code);
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // Python's repr writes whole numbers with ".0".
    const bool whole = std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e' || c == 'n'; }) == end;
    text_.append(buffer, end);
    if (whole) text_.append(".0");
    text_.push_back('\n');
  }
  std::string Finish() {
    Add("  0\nENDSEC\n  0\nEOF\n");
    return std::move(text_);
  }

 private:
  void Layer(const char* name) {
    Pair(0, "LAYER");
    Handle();
    Pair(330, "2");
    Pair(100, "AcDbSymbolTableRecord");
    Pair(100, "AcDbLayerTableRecord");
    Pair(2, name);
    Pair(70, "0");
    Pair(62, "7");
    Pair(6, "Continuous");
  }
  void Handle() {
    char handle[20];
    const auto end = std::to_chars(handle, handle + sizeof handle, ++handle_, 16).ptr;
    // to_chars writes hexadecimal in lower case, so 3a is turned into 3A.
    for (char* c = handle; c < end; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    Pair(5, std::string_view(handle, static_cast<std::size_t>(end - handle)));
  }
  // Right-aligned in three columns, as ezdxf writes the codes.
  void Code(int code) {
    char buffer[8];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, code).ptr;
    const std::size_t length = static_cast<std::size_t>(end - buffer);
    if (length < 3) text_.append(3 - length, ' ');
    text_.append(buffer, length);
    text_.push_back('\n');
  }
  void Add(std::string_view text) { text_.append(text); }

  std::string text_;
  // Counts up before each use: the layers get 31 and 32, the first entity 33. It has its value
  // before the constructor body runs, which already needs handles.
  std::uint64_t handle_ = 0x30;
};

struct Vertex {
  // The bulge shapes the stretch from this vertex to the next: the tangent of a quarter of the
  // arc's angle, positive for counter-clockwise, 0 for a straight line.
  double x, y, bulge;
};

void Lwpolyline(ModernDxfText& text, const std::vector<Vertex>& vertices) {
  text.Head("LWPOLYLINE", "AcDbPolyline");
  text.Pair(90, std::to_string(vertices.size()));
  // Marks the polyline closed, so the last vertex's bulge bends the stretch back to the first.
  text.Pair(70, "1");
  text.Pair(43, "0.0");
  for (const Vertex& v : vertices) {
    text.Number(10, v.x);
    text.Number(20, v.y);
    if (v.bulge != 0) text.Number(42, v.bulge);
  }
}

void Circle(ModernDxfText& text, double x, double y, double r) {
  text.Head("CIRCLE", "AcDbCircle");
  text.Number(10, x);
  text.Number(20, y);
  text.Number(30, 0.0);
  text.Number(40, r);
}

// Thousandths of a millimetre, as a drawing's dimensions are given.
double Micrometres(std::int64_t um) { return static_cast<double>(um) / 1000.0; }

}  // namespace

std::string PartsDxf(std::size_t entities, std::uint64_t seed) {
  Rng rng{seed};
  // 1000 entities make 166 parts, 996 entities in fact; fewer than six still make one whole part.
  const std::size_t parts = std::max<std::size_t>(1, entities / 6);
  const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(parts))));
  ModernDxfText text(parts * 6 * 150);
  // tan(22.5 degrees): a quarter circle at each corner.
  constexpr double kQuarter = 0.41421356237309503;
  for (std::size_t part = 0; part < parts; ++part) {
    // A part of 40 to 50 by 30 to 40 mm in a cell of 60 mm.
    const auto jitter = [&rng] { return static_cast<std::int64_t>(rng.Below(2000)); };
    // The shift stays under 2 mm and the width under 50, so at least 8 mm remains to the next
    // cell.
    const std::int64_t x0 = static_cast<std::int64_t>(part % columns) * 60000 + jitter();
    const std::int64_t y0 = static_cast<std::int64_t>(part / columns) * 60000 + jitter();
    const std::int64_t w = 40000 + static_cast<std::int64_t>(rng.Below(10000));
    const std::int64_t h = 30000 + static_cast<std::int64_t>(rng.Below(10000));
    const std::int64_t r = 3000 + static_cast<std::int64_t>(rng.Below(2000));
    const auto at = [](std::int64_t x, std::int64_t y, double bulge) {
      return Vertex{Micrometres(x), Micrometres(y), bulge};
    };
    Lwpolyline(text, {at(x0 + r, y0, 0), at(x0 + w - r, y0, kQuarter), at(x0 + w, y0 + r, 0),
                      at(x0 + w, y0 + h - r, kQuarter), at(x0 + w - r, y0 + h, 0), at(x0 + r, y0 + h, kQuarter),
                      at(x0, y0 + h - r, 0), at(x0, y0 + r, kQuarter)});
    const std::int64_t hole = 1500 + static_cast<std::int64_t>(rng.Below(1000));
    // Centres lie 2r from the edges. With r under 5 mm and hole radii under 2.5, the lower holes
    // end below 12.5 mm, while the slot starts at 13 or higher.
    for (const auto& [cx, cy] : {std::pair{x0 + 2 * r, y0 + 2 * r}, std::pair{x0 + w - 2 * r, y0 + 2 * r},
                                 std::pair{x0 + w - 2 * r, y0 + h - 2 * r}, std::pair{x0 + 2 * r, y0 + h - 2 * r}}) {
      Circle(text, Micrometres(cx), Micrometres(cy), Micrometres(hole));
    }
    // A slot across the middle, 4 mm wide.
    const std::int64_t sy = y0 + h / 2;
    const std::int64_t sx0 = x0 + w / 3;
    const std::int64_t sx1 = x0 + 2 * w / 3;
    // A bulge of 1 is a half circle, here of radius 2 mm, so each end reaches 2 mm beyond sx0 or
    // sx1.
    Lwpolyline(text, {at(sx0, sy - 2000, 0), at(sx1, sy - 2000, 1.0), at(sx1, sy + 2000, 0), at(sx0, sy + 2000, 1.0)});
  }
  return text.Finish();
}

}  // namespace dxfcut::bench
