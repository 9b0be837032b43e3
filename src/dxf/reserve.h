// SPDX-License-Identifier: MIT
// Room for what a drawing's reading adds, sized by the input before it starts.
#pragma once

#include <cstddef>
#include <istream>

namespace dxfcut {

// The bytes of input from where it stands to its end, when its buffer can
// tell (a file's, a string's); 0 when it cannot.
std::size_t BytesLeft(std::istream& input);

}  // namespace dxfcut
