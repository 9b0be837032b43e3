#include "gcode/writer.h"

#include "gcode/classic.h"
#include "moves/walk.h"

namespace dxfcut {

void WriteGCode(ConversionState& state, const Line* start, std::ostream& out, const Reports& reports) {
  ClassicGCode dialect(out, reports.log);
  WalkMoves(state, start, dialect, reports);
}

}  // namespace dxfcut
