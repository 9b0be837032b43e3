// Where the stages of a conversion report: the run-log stream and the
// operator's screen. Passed to every stage, so no stage reaches for a global.
#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "log/ui.h"
#include "log/problem.h"

namespace dxfcut {

struct Reports {
  std::ostream& log;  // a failed stream discards: the run goes on without a log
  Ui& screen;
  // Every problem also goes here, with its place in the drawing, for a
  // picture; null: nobody draws one.
  std::vector<Problem>* problems = nullptr;

  void Add(Problem problem) const {
    if (problems != nullptr) problems->push_back(std::move(problem));
  }
};

// A run-log stream that discards everything written to it.
class NullLog final : public std::ostream {
 public:
  NullLog() : std::ostream(nullptr) { setstate(std::ios::badbit); }
};

}  // namespace dxfcut
