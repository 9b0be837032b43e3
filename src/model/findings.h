// SPDX-License-Identifier: MIT
// What a stage that checks the drawing found. Ignoring it would lose an
// error, hence [[nodiscard]].
#pragma once

namespace dxfcut {

enum class [[nodiscard]] Findings : bool { Clean = false, Errors = true };

constexpr Findings operator|(Findings a, Findings b) {
  return a == Findings::Errors || b == Findings::Errors ? Findings::Errors : Findings::Clean;
}
inline Findings& operator|=(Findings& a, Findings b) { return a = a | b; }
constexpr bool HasErrors(Findings findings) { return findings == Findings::Errors; }

}  // namespace dxfcut
