// SPDX-License-Identifier: MIT
// Standard descriptors that are closed at start would be taken by the first
// files opened, and a program meant for standard output would go into them.
#pragma once

namespace dxfcut {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed; call it
// before anything else is opened. Standard input is opened write-only and the
// outputs read-only, so using one fails (EBADF) instead of passing silently.
// False when one could not be opened.
[[nodiscard]] bool EnsureStandardDescriptors();

}  // namespace dxfcut
