// Where the stages of a conversion report: the run-log stream and the
// operator's screen. Passed to every stage, so no stage reaches for a global.
#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "log/ui.h"
#include "log/problem.h"
#include "log/screen_tags.h"

namespace dxfcut {

struct Reports {
  std::ostream& log;  // a failed stream discards: the run goes on without a log
  Ui& screen;
  // Every problem also goes here, with its place in the drawing, for a
  // picture; null: nobody draws one.
  std::vector<Problem>* problems = nullptr;
  // Told which entity the screen's lines are about; null: nobody asks.
  ScreenTags* tags = nullptr;

  void Add(Problem problem) const {
    if (problems == nullptr) return;
    if (tags != nullptr) tags->NoteProblem(problems->size(), problem.message);
    problems->push_back(std::move(problem));
  }
  // The line just shown is about entity (or the contour it starts).
  void Tag(std::uint32_t entity, bool contour = false) const {
    if (tags != nullptr) tags->TagLast(entity, contour);
  }
};

// A run-log stream that discards everything written to it.
class NullLog final : public std::ostream {
 public:
  NullLog() : std::ostream(nullptr) { setstate(std::ios::badbit); }
};

}  // namespace dxfcut
