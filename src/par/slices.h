// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

namespace dxfcut::par {

// The cores this machine offers, at least 1.
[[nodiscard]] unsigned Cores();

// Threads worth starting for count items when at least leastPerThread items
// each pay for one: 1 up to threads.
[[nodiscard]] unsigned ThreadsFor(std::size_t count, unsigned threads, std::size_t leastPerThread);

// Runs work(begin, end, slice) over [0, count) cut into `slices` contiguous
// slices in order (slice 0 from 0), each on its own thread, the caller's
// taking slice 0, and returns when all are done. A slice writes only what
// belongs to its items or to its own slot. A thread that cannot be started
// leaves its slice to the caller, so the work is always done.
void ForSlices(std::size_t count, unsigned slices,
               const std::function<void(std::size_t begin, std::size_t end, unsigned slice)>& work);

// The bounds of slice k of `slices` over count items, as ForSlices cuts them.
[[nodiscard]] std::size_t SliceBegin(std::size_t count, unsigned slices, unsigned k);

}  // namespace dxfcut::par
