// SPDX-License-Identifier: MIT
#include "par/slices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace dxfcut::par {
namespace {

// Checks how a number of items is cut into contiguous half-open ranges and how many threads an
// amount of work is worth. ForSlices passes each range and its slice number to a callback, and
// SliceBegin computes the bounds between slices. The callback counts its calls atomically and
// writes to places picked by slice or item, so calls may run at the same time.
TEST(ForSlices, EveryItemOnceInContiguousSlicesInOrder) {
  struct Case {
    std::size_t count;
    unsigned slices;
    unsigned expectedSlices;
  };
  // No items still mean one call, with an empty range; 0 slices count as one; 3 items in 8 slices
  // make 3.
  const Case cases[] = {{0, 4, 1}, {1, 4, 1}, {3, 8, 3}, {10, 1, 1}, {10, 3, 3}, {10, 0, 1}, {1000, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items in " << c.slices << " slices");
    std::vector<int> seen(c.count, 0);
    std::vector<std::size_t> begins(c.expectedSlices + 1, 0);
    std::vector<std::size_t> ends(c.expectedSlices + 1, 0);
    std::atomic<unsigned> calls{0};
    ForSlices(c.count, c.slices, [&](std::size_t begin, std::size_t end, unsigned slice) {
      ++calls;
      ASSERT_LT(slice, begins.size());
      begins[slice] = begin;
      ends[slice] = end;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    EXPECT_EQ(calls.load(), c.expectedSlices);
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << "item " << i;
    EXPECT_EQ(begins[0], 0u);
    for (unsigned k = 1; k < c.expectedSlices; ++k) EXPECT_EQ(begins[k], ends[k - 1]) << "slice " << k;
    EXPECT_EQ(ends[c.expectedSlices - 1], c.count);
  }
}

TEST(ForSlices, SlicesAreEvenWithinOneItem) {
  // 10 in 4: 2, 3, 2, 3 (or any cut whose sizes differ by at most one).
  for (unsigned k = 0; k < 4; ++k) {
    const std::size_t size = SliceBegin(10, 4, k + 1) - SliceBegin(10, 4, k);
    EXPECT_TRUE(size == 2 || size == 3) << "slice " << k << " holds " << size;
  }
  EXPECT_EQ(SliceBegin(10, 4, 4), 10u);
  // No overflow near the top of size_t.
  const std::size_t huge = ~std::size_t{0} / 2;
  EXPECT_EQ(SliceBegin(huge, 3, 3), huge);
  EXPECT_LE(SliceBegin(huge, 3, 1), SliceBegin(huge, 3, 2));
}

// Work divided by the least share per thread, kept between 1 and the core count: 3000 / 1000 = 3,
// while 999 / 1000 = 0 becomes 1. A least share of 0 acts as 1.
TEST(ThreadsFor, OneUnlessEachThreadGetsEnoughWork) {
  EXPECT_EQ(ThreadsFor(0, 8, 1000), 1u);
  EXPECT_EQ(ThreadsFor(999, 8, 1000), 1u);
  EXPECT_EQ(ThreadsFor(3000, 8, 1000), 3u);
  EXPECT_EQ(ThreadsFor(1'000'000, 8, 1000), 8u);
  EXPECT_EQ(ThreadsFor(1'000'000, 0, 1000), 1u);
  EXPECT_EQ(ThreadsFor(5, 8, 0), 5u);
  EXPECT_GE(Cores(), 1u);
}

}  // namespace
}  // namespace dxfcut::par
