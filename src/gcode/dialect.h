// SPDX-License-Identifier: MIT
// The G-code of a machine profile: "G21", the profile's header, moves with
// its decimals, its tool lines or Z moves at every change between travel and
// cutting, its footer and program end. The decisions (where, at what feed)
// are the walk's; this only writes them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "model/machine.h"
#include "log/reports.h"
#include "moves/move.h"

namespace dxfcut {


struct DialectOptions {
  int decimals = 3;
  std::vector<std::string> header;
  std::vector<std::string> footer;
  std::string programEnd;  // "", "M2", "M30"
  ToolMode tool = ToolMode::None;
  std::vector<std::string> toolOn;
  std::vector<std::string> toolOff;
  double safeZ = 5.0;
  double cutZ = -1.0;
  double plungeFeed = 100.0;
};

class ProfileGCode final : public MoveSink {
 public:
  // Program lines go to out, one run-log line per move to the reports.
  ProfileGCode(std::ostream& out, const Reports& reports, DialectOptions options);

  void ProgramStart() override;
  void ToolChange(bool cutting) override;
  // G4 P in seconds, as LinuxCNC and GRBL read it.
  void Dwell(double seconds) override;
  // Z mode: down at the plunge feed, up by rapid.
  void ToolHeight(double z) override;
  void CutterCompensation(Compensation side, double diameter) override;
  void Moved(const Move& move) override;
  void ProgramEnd() override;
  bool Stopped() const override { return out_.fail(); }

  // Lines written so far: the number of the line last written.
  long long lines() const { return lines_; }

 private:
  void Line(const std::string& text);
  std::string Number(double v) const;
  void LogMove(const Move& move);

  std::ostream& out_;
  const Reports& reports_;
  DialectOptions options_;
  double z_ = 0.0;                // where the last Z word left the tool
  bool feedAfterPlunge_ = false;  // the plunge's F is in force: the next cut names its own
  double powerWritten_ = -1.0;    // the S word last written by a cut; negative: none since the tool went on
  long long lines_ = 0;
};

}  // namespace dxfcut
