// SPDX-License-Identifier: MIT
// Room for what a drawing's reading adds, sized by the input before it starts.
#pragma once

#include <cstddef>
#include <istream>

namespace dxfcut {

// The bytes of input from where it stands to its end, when its buffer can
// tell (a file's, a string's); 0 when it cannot.
std::size_t BytesLeft(std::istream& input);

// Asks the system to back [begin, begin + bytes) with huge pages where it
// does so on request: a table filled front to back then takes one page fault
// per 2 MiB instead of one per 4 KiB. At most one partly used huge page more
// is mapped in; nothing changes where the system has no such pages.
void AdviseHugePages(const void* begin, std::size_t bytes);

}  // namespace dxfcut
