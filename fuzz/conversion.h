// SPDX-License-Identifier: MIT
// Conversions of raw bytes in memory, shared by the fuzz targets and the test
// that replays the corpus and the saved findings under the normal build.
#pragma once

#include <string_view>

namespace dxfcut::fuzz {

// Reads data into a fresh drawing and releases it again.
void ReadOnly(std::string_view data);

// Reads, builds the cutting line and writes the G-code, as Open and Save do,
// with the run log in memory or off. Nothing reaches the terminal.
void ConvertInMemory(std::string_view data, bool withRunLog);

// The whole conversion for a machine of today, as the command-line converter
// runs it with the bundled grbl profile (with contours, or without when
// contours is false): today's reading, blocks placed, contours ordered, the
// profile's program and the picture. data is written to a scratch file of
// this process first, since a conversion opens its drawing by path.
void ConvertForMachine(std::string_view data, bool contours);

}  // namespace dxfcut::fuzz
