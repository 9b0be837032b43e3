// SPDX-License-Identifier: MIT
// The words of a program refused for its size, shared by the stages that count it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace dxfcut {

inline constexpr std::uint64_t kDefaultMaxMoves = 10'000'000;

// `partial`: counting stopped at `lines`, past the limit; the program has at least as many.
inline std::string MoveLimitText(std::uint64_t lines, bool partial, std::uint64_t maxMoves) {
  constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
  const std::string count = lines == kSaturated ? "more than " + std::to_string(kSaturated)
                            : partial           ? "at least " + std::to_string(lines)
                                                : std::to_string(lines);
  return "**ERROR** The program would have " + count + " move lines, more than the limit of " +
         std::to_string(maxMoves);
}

// Block copies are placed (and, in the classic program, each announced by a
// line of its own) however little they hold: their number is bounded by the
// move limit too.
inline std::string PlacementLimitText(std::uint64_t maxMoves) {
  return "**ERROR** The program would place its blocks more than " + std::to_string(maxMoves) +
         " times, more than the move limit allows";
}

}  // namespace dxfcut
