// SPDX-License-Identifier: MIT
// What a program will take: its lengths and an estimate of its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <array>
#include <set>

#include "moves/move.h"

namespace dxfcut {

struct ProgramFigures {
  std::size_t contours = 0;  // contours of the plan that move the tool
  double cutLength = 0.0;     // mm, along arcs as cut
  double travelLength = 0.0;  // mm, rapid moves
  double minutes = 0.0;       // cuts at their feeds, rapids at the rapid rate, Z moves, dwells
  std::size_t tabs = 0;       // bridges left standing
  // Move lines of its entities (as the move limit counts them: no travel,
  // entry or Z moves), every pass, up to where the walk stopped.
  std::uint64_t moveLines = 0;
  double dwellSeconds = 0.0;
  // The box of the cutting moves, arcs by their extremes; empty while there is none.
  bool cuts = false;
  MovePoint low;
  MovePoint high;
};

// The time of the tool's Z moves: from safeZ at the start, down at the
// plunge feed, up at zRate (mm/min; a machine's Z is slower than its X and Y).
struct ZTimes {
  double safeZ = 5.0;
  double plungeFeed = 100.0;
  double zRate = 5000.0;
};

// Sums the moves, Z moves and dwells it is handed.
class FiguresSink final : public MoveSink {
 public:
  // Stops the walk once past `moveLimit` move lines: a program refused for its size is not figured out whole.
  explicit FiguresSink(double rapidRate, ZTimes z = {},
                       std::uint64_t moveLimit = std::numeric_limits<std::uint64_t>::max())
      : rapidRate_(rapidRate), z_(z), height_(z.safeZ), moveLimit_(moveLimit) {}
  void Moved(const Move& move) override;
  void Dwell(double seconds) override;
  void ToolHeight(double z) override;
  bool Stopped() const override { return figures_.moveLines > moveLimit_; }
  const ProgramFigures& figures() const { return figures_; }

 private:
  double rapidRate_;
  ZTimes z_;
  double height_;
  std::uint64_t moveLimit_;
  ProgramFigures figures_;
  std::uint32_t last_ = kNoContour;
  // By where they lie: a tab gone over in several passes, or in a layer's
  // repeats of its contour, is one tab.
  std::set<std::array<double, 4>> tabs_;
};

// "Contours: 5; cutting 523.6 mm, travel 210.3 mm; about 1 min 12 s";
// with tabs "Contours: 5, 8 tabs; ..."
std::string FiguresText(const ProgramFigures& figures);

// "Size: 90.0 x 50.0 mm", the box of the cuts (0 x 0 without any)
std::string SizeText(const ProgramFigures& figures);

}  // namespace dxfcut
