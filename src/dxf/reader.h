// Reads a DXF drawing (text form) into the drawing model.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string_view>

#include "model/drawing.h"

namespace dxfcut {

// Longest value line; the rest of a longer line is read as the next line.
inline constexpr std::size_t kMaxValueLength = 2047;

// Layer stored for a group 8 integer that does not fit in 32 bits, so that it
// can never pass for a layer with a feed rate.
inline constexpr std::uint32_t kOutOfRangeLayer = 0xFFFFFFFFu;

// Reads the whole input into state, which ResetDrawing has just emptied.
// Echoes every accepted record to the run log. Returns true when an error was
// flagged: an unsupported entity, reading stopped by a line that is not a
// group code, a layer without a feed rate, or a length (coordinate, radius,
// arc endpoint) that is not finite or does not round to a whole millimetre
// within 32 bits. A record with such a length is left out of every list
// (state.unlisted still owns it), so no later stage converts it.
bool ReadDrawing(ConversionState& state, std::istream& input);

// Completes an ARC whose record has ended: the centre moves to cx/cy and
// x0/y0, x1/y1 become the points at the start and end angles.
void FinishArc(Curve& curve);

// The real number at the start of value (0 when there is none), in inches,
// as millimetres rounded half up to 0.01.
double InchesToMm(std::string_view value);

// The real number at the start of value: blanks, sign, digits with an
// optional point, optional exponent. 0 when value holds no number ("inf",
// "nan" and hexadecimal forms hold none); beyond the range of double,
// +-infinity when too large and +-0 when too small.
double ReadReal(std::string_view value);

// The integer at the start of value, after blanks and line ends, its base
// chosen by a 0x or 0 prefix; nothing when value does not start with one.
// Saturates at the limits of int64.
std::optional<std::int64_t> ReadInteger(std::string_view value);

}  // namespace dxfcut
