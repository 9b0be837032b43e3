// SPDX-License-Identifier: MIT
#include "gcode/writer.h"

#include "gcode/classic.h"

namespace dxfcut {

namespace {

// Hands every event to the dialect, and each move, once written, to the observer.
template <typename Dialect>
class Observed final : public MoveSink {
 public:
  // Keeps references only, so the dialect and the observer must outlive the walk; both do, as they
  // belong to the WriteGCode call around it.
  Observed(Dialect& dialect, const MoveObserver& observer) : dialect_(dialect), observer_(observer) {}
  void ProgramStart() override { dialect_.ProgramStart(); }
  // ProfileGCode has no override for the block and contour events, so with it these calls reach
  // the versions it inherits from MoveSink.
  void BlockStart(const Insert& insert) override { dialect_.BlockStart(insert); }
  void BlockEnd() override { dialect_.BlockEnd(); }
  void ToolChange(bool cutting) override { dialect_.ToolChange(cutting); }
  void ContourStart(const PlannedContour& contour, std::uint32_t index) override {
    dialect_.ContourStart(contour, index);
  }
  void ContourEnd(const PlannedContour& contour, std::uint32_t index) override { dialect_.ContourEnd(contour, index); }
  void Dwell(double seconds) override { dialect_.Dwell(seconds); }
  void ToolHeight(double z) override { dialect_.ToolHeight(z); }
  void CutterCompensation(Compensation side, double diameter) override { dialect_.CutterCompensation(side, diameter); }
  void Moved(const Move& move) override {
    dialect_.Moved(move);
    // Must follow the write: lines() gives the line last written, so asked earlier it would name
    // the line before this move's.
    observer_(move, dialect_.lines());
  }
  void ProgramEnd() override { dialect_.ProgramEnd(); }
  // Passes on the dialect's answer, so that a failed stream ends an observed walk just as it ends
  // a plain one.
  bool Stopped() const override { return dialect_.Stopped(); }

 private:
  Dialect& dialect_;
  const MoveObserver& observer_;
};

template <typename Dialect>
void Walk(Dialect& dialect, const Drawing& drawing, const CuttingPlan& plan, const Reports& reports,
          const ProgramOptions& options, const MoveObserver& observer) {
  // An empty std::function throws when called, so without an observer the dialect itself is the
  // walk's sink.
  if (!observer) {
    WalkMoves(drawing, plan, dialect, reports, options.walk);
    return;
  }
  Observed<Dialect> observed(dialect, observer);
  WalkMoves(drawing, plan, observed, reports, options.walk);
}

}  // namespace

void WriteGCode(const Drawing& drawing, const CuttingPlan& plan, std::ostream& out, const Reports& reports,
                const ProgramOptions& options, const MoveObserver& observer) {
  if (options.classic) {
    ClassicGCode dialect(out, reports);
    Walk(dialect, drawing, plan, reports, options, observer);
  } else {
    // A new dialect for each call counts its lines from 0, so observers get numbers relative to
    // this program, whatever out already held.
    ProfileGCode dialect(out, reports, options.dialect);
    Walk(dialect, drawing, plan, reports, options, observer);
  }
}

}  // namespace dxfcut
