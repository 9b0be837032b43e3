// SPDX-License-Identifier: MIT
#include "drawing_gen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace dxfcut::bench {

namespace {

struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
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

std::string Write(std::vector<Piece>& pieces, Rng& rng, std::size_t bytesEach) {
  for (std::size_t i = pieces.size(); i > 1; --i) std::swap(pieces[i - 1], pieces[rng.Below(i)]);
  DxfText text(pieces.size() * bytesEach);
  for (const Piece& piece : pieces) text.Piece(piece);
  return text.Finish();
}

// The serpentine chain; lines only, or a mix of lines, arcs and polylines.
std::string Serpentine(std::size_t entities, std::uint64_t seed, bool linesOnly) {
  constexpr Cmm kStep = 600;    // 6 mm along a row
  constexpr Cmm kPitch = 1000;  // 10 mm between rows
  const auto perRow = static_cast<std::size_t>(std::max(4.0, std::sqrt(static_cast<double>(entities)) * 2));
  Rng rng{seed};
  std::vector<Piece> pieces;
  pieces.reserve(entities);
  Cmm x = 0;
  Cmm y = 0;
  Cmm direction = 1;
  std::size_t inRow = 0;
  while (pieces.size() < entities) {
    if (inRow == perRow) {
      pieces.push_back({Kind::Line, x, y, x, y + kPitch, 1});
      y += kPitch;
      direction = -direction;
      inRow = 0;
      continue;
    }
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

}  // namespace dxfcut::bench
