// SPDX-License-Identifier: MIT
// Pieces of SVG text: numbers without a locale, colours, character data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture/picture.h"

namespace dxfcut::svg {

// Coordinates: fixed, four decimals, trailing zeros cut; a non-finite value
// would make the document invalid, so it is written as 0.
void AppendNumber(std::string& out, double value);
// Sizes (widths, radii): as coordinates, but with significant digits below
// 0.01, so that a tiny drawing's pens do not round to 0.
void AppendLength(std::string& out, double value);
// Shortest text that reads back as the same double: the drawing's scale.
void AppendExact(std::string& out, double value);
void AppendInt(std::string& out, std::int64_t value);
void AppendColour(std::string& out, std::uint32_t colour);  // "#rrggbb"
void AppendPoint(std::string& out, const PathPoint& p);

// name="value" with a leading space.
void Attribute(std::string& out, const char* name, double value);
void LengthAttribute(std::string& out, const char* name, double value);
void ColourAttribute(std::string& out, const char* name, std::uint32_t colour);

// A drawing's text as UTF-8 XML character data: UTF-8 where it is well-formed
// (today's reading), else Windows-1252 (the classic reading's bytes); markup
// characters escaped, control characters dropped.
void AppendXmlText(std::string& out, std::string_view text);

}  // namespace dxfcut::svg
