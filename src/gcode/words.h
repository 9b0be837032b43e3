// The G-code words every dialect writes the same way.
#pragma once

#include "moves/move.h"

namespace dxfcut {

inline const char* GWord(MoveKind kind) {
  switch (kind) {
    case MoveKind::Rapid:
      return "G0";
    case MoveKind::Straight:
      return "G1";
    case MoveKind::ClockwiseArc:
      return "G2";
    case MoveKind::CounterClockwiseArc:
      return "G3";
  }
  return "G1";
}

}  // namespace dxfcut
