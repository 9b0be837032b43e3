// Writes a cutting line as a G-code program: the walk over the cutting line
// feeding the classic dialect or a machine profile's.
#pragma once

#include <functional>
#include <ostream>

#include "gcode/dialect.h"
#include "log/reports.h"
#include "model/drawing.h"
#include "moves/walk.h"

namespace dxfcut {

struct ProgramOptions {
  bool classic = true;     // the classic dialect; else `dialect`
  WalkOptions walk;        // the classic walk by default
  DialectOptions dialect;  // for classic = false
};

// Sees every move after it is written, with the number of its line in the
// program (a picture that points at the G-code, say).
using MoveObserver = std::function<void(const Move& move, long long gcodeLine)>;

// Writes the program of the plan to out, expanding each INSERT by its
// block, and records each move in the run log.
// Stops before the next entity once out has failed. A missing or
// self-referring block is shown in a message box and skipped.
void WriteGCode(const Drawing& drawing, const CuttingPlan& plan, std::ostream& out, const Reports& reports,
                const ProgramOptions& options = {}, const MoveObserver& observer = {});

}  // namespace dxfcut
