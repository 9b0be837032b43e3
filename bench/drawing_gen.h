// SPDX-License-Identifier: MIT
// Large drawings as DXF text (lengths in inches), for the benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace dxfcut::bench {

// One long connected cutting line of lines, arcs and polylines, laid out in
// rows (serpentine) so that no junction has a second candidate near it, and
// listed in shuffled order. Starts at the origin.
std::string ChainDxf(std::size_t entities, std::uint64_t seed);
// The same chain of LINEs alone.
std::string LineChainDxf(std::size_t entities, std::uint64_t seed);

// Short line segments scattered over a square, none touching another: every
// placement after the first is a discontinuity.
std::string ScatterDxf(std::size_t entities, std::uint64_t seed);

// A drawing of today as ezdxf writes it (R2013, millimetres, handles, owner
// and subclass markers, Z values): parts in a grid, each a closed LWPOLYLINE
// outline with rounded corners (bulges), four CIRCLE holes and a slot (a
// closed LWPOLYLINE of two lines and two half circles). About `entities`
// entities, six per part.
std::string PartsDxf(std::size_t entities, std::uint64_t seed);

}  // namespace dxfcut::bench
