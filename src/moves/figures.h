// What a program will take: its lengths and an estimate of its time.
#pragma once

#include <cstddef>
#include <string>

#include "moves/move.h"

namespace dxfcut {

struct ProgramFigures {
  std::size_t contours = 0;  // contours of the plan that move the tool
  double cutLength = 0.0;     // mm, along arcs as cut
  double travelLength = 0.0;  // mm, rapid moves
  double minutes = 0.0;       // cuts at their feeds, rapids at the rapid rate
};

// Sums the moves it is handed.
class FiguresSink final : public MoveSink {
 public:
  explicit FiguresSink(double rapidRate) : rapidRate_(rapidRate) {}
  void Moved(const Move& move) override;
  const ProgramFigures& figures() const { return figures_; }

 private:
  double rapidRate_;
  ProgramFigures figures_;
  std::uint32_t last_ = kNoContour;
};

// "Contours: 5; cutting 523.6 mm, travel 210.3 mm; about 1 min 12 s"
std::string FiguresText(const ProgramFigures& figures);

}  // namespace dxfcut
