// SPDX-License-Identifier: MIT
// The classic G-code dialect: "G21", then one line per move with two
// decimals at most, F words only where the walk says the feed changed.
// Copy this consumer to write another dialect.
#pragma once

#include <ostream>
#include <string>

#include "log/reports.h"
#include "moves/move.h"

namespace dxfcut {

class ClassicGCode final : public MoveSink {
 public:
  // Program lines go to out, one run-log line per move to log.
  ClassicGCode(std::ostream& out, const Reports& reports);

  void ProgramStart() override { Header(); }
  void BlockStart(const Insert&) override { Header(); }
  void Moved(const Move& move) override;
  bool Stopped() const override { return out_.fail(); }

  // Lines written so far: the number of the line last written.
  long long lines() const { return lines_; }

 private:
  void Header() {
    out_ << "G21\n";
    ++lines_;
  }

  // Coordinates on the 0.01 mm grid, fixed-point: exponents and the six
  // significant digits of a stream would break long coordinates.
  static constexpr int kDecimals = 2;

  std::ostream& out_;
  const Reports& reports_;
  long long lines_ = 0;
};

}  // namespace dxfcut
