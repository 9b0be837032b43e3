// SPDX-License-Identifier: MIT
// Collects the moves of a program with the numbers of their G-code lines,
// for the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "moves/move.h"
#include "picture/picture.h"

namespace dxfcut {

// Passes every call on to forward (when given) first, then records the move
// with lineOfMove(): the number of the G-code line that holds the move just
// written. Fed from the G-code formatter's line count, the numbers are
// those of the file.
class PictureRecorder : public MoveSink {
 public:
  explicit PictureRecorder(std::function<std::int64_t()> lineOfMove, MoveSink* forward = nullptr)
      : lineOfMove_(std::move(lineOfMove)), forward_(forward) {}

  void ProgramStart() override;
  void BlockStart(const Insert& insert) override;
  void BlockEnd() override;
  void ToolChange(bool cutting) override;
  void ContourStart(const PlannedContour& contour, std::uint32_t index) override;
  void ContourEnd(const PlannedContour& contour, std::uint32_t index) override;
  void Dwell(double seconds) override;
  void ToolHeight(double z) override;
  void CutterCompensation(Compensation side, double diameter) override;
  void Moved(const Move& move) override;
  void ProgramEnd() override;
  bool Stopped() const override;

  const std::vector<NumberedMove>& moves() const { return moves_; }
  [[nodiscard]] std::vector<NumberedMove> TakeMoves() { return std::move(moves_); }

 private:
  std::function<std::int64_t()> lineOfMove_;
  MoveSink* forward_;
  std::vector<NumberedMove> moves_;
};

}  // namespace dxfcut
