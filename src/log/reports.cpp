// SPDX-License-Identifier: MIT
#include "log/reports.h"

namespace dxfcut {

// The problem list gets text, the screen's wording; logText goes to the run log alone.
Findings Reports::Error(ProblemKind kind, const ProblemPlace& place, const std::string& text,
                        const std::string& logText) const {
  screen.AddLogLine(text);
  Add(kind, place, text, true, true);
  log << logText << '\n';
  return Findings::Errors;
}

// Differs from Error in the false flag and the result: Clean, so a caller does not count it as an
// error.
Findings Reports::Warning(ProblemKind kind, const ProblemPlace& place, const std::string& text) const {
  screen.AddLogLine(text);
  Add(kind, place, text, false, true);
  log << text << '\n';
  return Findings::Clean;
}

Findings Reports::Note(ProblemKind kind, const ProblemPlace& place, const std::string& text) const {
  Add(kind, place, text, false, false);
  return Findings::Clean;
}

void Reports::Add(ProblemKind kind, const ProblemPlace& place, const std::string& text, bool error,
                  bool shown) const {
  if (problems == nullptr) return;
  if (tags != nullptr && shown) tags->LinkLast(problems->size());
  // The values follow the order of Problem's fields. A place from Between(1, 2, 4, 6) gives x = 1,
  // y = 2, x2 = 4, y2 = 6.
  problems->push_back({kind, text, place.placed, place.x, place.y, place.placedTwice, place.x2, place.y2, error});
}

}  // namespace dxfcut
