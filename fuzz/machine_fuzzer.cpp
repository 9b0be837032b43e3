// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The length's parity picks contours or one cutting line, so the bytes the
  // reader sees stay exactly the input.
  dxfcut::fuzz::ConvertForMachine({reinterpret_cast<const char*>(data), size}, size % 2 == 0);
  return 0;
}
