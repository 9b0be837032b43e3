// SPDX-License-Identifier: MIT
#include "dxf/reserve.h"

#include <ios>
#include <streambuf>

namespace dxfcut {

// Measures what is left in a stream by seeking its buffer to the end and back: with 10 of 100
// bytes read, it gives 90.
std::size_t BytesLeft(std::istream& input) {
  std::streambuf* bytes = input.rdbuf();
  if (bytes == nullptr) return 0;
  const std::streampos here = bytes->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here == std::streampos(-1)) return 0;
  const std::streampos end = bytes->pubseekoff(0, std::ios::end, std::ios::in);
  // Restored even when the end could not be found, so that reading still starts here.
  bytes->pubseekpos(here, std::ios::in);
  if (end == std::streampos(-1) || end <= here) return 0;
  return static_cast<std::size_t>(end - here);
}

}  // namespace dxfcut
