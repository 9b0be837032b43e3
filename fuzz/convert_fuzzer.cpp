// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The length's parity picks the run-log mode, so the bytes the reader sees
  // stay exactly the input.
  dxfcut::fuzz::ConvertInMemory({reinterpret_cast<const char*>(data), size}, size % 2 == 1);
  return 0;
}
