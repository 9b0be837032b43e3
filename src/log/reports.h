// SPDX-License-Identifier: MIT
// Where the stages of a conversion report: the run-log stream and the
// operator's screen. Passed to every stage, so no stage reaches for a global;
// and every line a stage reports goes through these calls, so that a problem
// is written once: its screen line, its run-log line and its place together.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "log/problem.h"
#include "log/screen_tags.h"
#include "log/text_out.h"
#include "log/ui.h"
#include "model/findings.h"

namespace dxfcut {

// Where a problem is in the drawing: nowhere, at a point, or between two (a gap).
struct ProblemPlace {
  bool placed = false;
  double x = 0.0;
  double y = 0.0;
  bool placedTwice = false;
  double x2 = 0.0;
  double y2 = 0.0;

  static ProblemPlace At(double x, double y) { return {true, x, y}; }
  static ProblemPlace Between(double x, double y, double x2, double y2) { return {true, x, y, true, x2, y2}; }
};

struct Reports {
  std::ostream& log;  // a failed stream discards: the run goes on without a log
  Ui& screen;
  // Every problem also goes here, with its place in the drawing, for a
  // picture; null: nobody draws one.
  std::vector<Problem>* problems = nullptr;
  // Told which entity the screen's lines are about and which line shows each
  // problem; null: nobody asks.
  ScreenTags* tags = nullptr;

  // An error: text as a line on screen and in the run log, and the problem
  // with its place, joined to that screen line. Returns Errors.
  Findings Error(ProblemKind kind, const ProblemPlace& place, const std::string& text) const {
    return Error(kind, place, text, text);
  }
  // The same where the run log words its line otherwise (logText).
  Findings Error(ProblemKind kind, const ProblemPlace& place, const std::string& text,
                 const std::string& logText) const;
  // A problem that is no error, shown as an error is. Returns Clean.
  Findings Warning(ProblemKind kind, const ProblemPlace& place, const std::string& text) const;
  // A note that is no error: in the problem list only, where lines would be
  // too many (a summary line counts them). Returns Clean.
  Findings Note(ProblemKind kind, const ProblemPlace& place, const std::string& text) const;
  // The same with logText as its run-log line.
  Findings Note(ProblemKind kind, const ProblemPlace& place, const std::string& text,
                const std::string& logText) const {
    log << logText << '\n';
    return Note(kind, place, text);
  }

  // A line that is no problem, on screen and in the run log.
  void Line(const std::string& text) const {
    screen.AddLogLine(text);
    log << text << '\n';
  }
  // A line for the screen alone (the run log words it otherwise, or not at all).
  void ScreenLine(const std::string& text) const { screen.AddLogLine(text); }
  // Run-log text that is no problem (a listing, a reading's echo), as given;
  // LogLine then ends its line. The commands flush the log at the end of
  // each phase, so no stage does.
  template <typename... Parts>
  void Log(const Parts&... parts) const {
    (log << ... << parts);
  }
  // Text made whole by the caller (a move's line): straight onto the buffer.
  void Log(const std::string& text) const { PutText(log, text); }
  void Log(std::string_view text) const { PutText(log, text); }
  template <typename... Parts>
  void LogLine(const Parts&... parts) const {
    (log << ... << parts) << '\n';
  }

  // A message box (a stage's, as the window shows them while it converts).
  void Box(const std::string& text, const std::string& caption, unsigned type) const {
    screen.MessageBox(text, caption, type);
  }

  // The line just shown is about entity (or the contour it starts).
  void Tag(std::uint32_t entity, bool contour = false) const {
    if (tags != nullptr) tags->TagLast(entity, contour);
  }

 private:
  // The problem, joined to the screen line just shown when shown is set.
  void Add(ProblemKind kind, const ProblemPlace& place, const std::string& text, bool error, bool shown) const;
};

// A run-log stream that discards everything written to it.
class NullLog final : public std::ostream {
 public:
  NullLog() : std::ostream(nullptr) { setstate(std::ios::badbit); }
};

}  // namespace dxfcut
