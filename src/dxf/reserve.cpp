// SPDX-License-Identifier: MIT
#include "dxf/reserve.h"

#include <cstdint>
#include <ios>
#include <streambuf>

#include <sys/mman.h>

namespace dxfcut {

std::size_t BytesLeft(std::istream& input) {
  std::streambuf* bytes = input.rdbuf();
  if (bytes == nullptr) return 0;
  const std::streampos here = bytes->pubseekoff(0, std::ios::cur, std::ios::in);
  if (here == std::streampos(-1)) return 0;
  const std::streampos end = bytes->pubseekoff(0, std::ios::end, std::ios::in);
  bytes->pubseekpos(here, std::ios::in);
  if (end == std::streampos(-1) || end <= here) return 0;
  return static_cast<std::size_t>(end - here);
}

void AdviseHugePages(const void* begin, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  const auto from = (reinterpret_cast<std::uintptr_t>(begin) + kHuge - 1) & ~(kHuge - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kHuge - 1);
  if (to > from) (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)begin;
  (void)bytes;
#endif
}

}  // namespace dxfcut
