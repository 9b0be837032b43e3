// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>

#include "conversion.h"

// Feeds the fuzzer's bytes to the drawing reader alone, without planning or G-code.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dxfcut::fuzz::ReadOnly({reinterpret_cast<const char*>(data), size});
  return 0;
}
