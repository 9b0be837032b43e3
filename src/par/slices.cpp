// SPDX-License-Identifier: MIT
#include "par/slices.h"

#include <pthread.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace dxfcut::par {
namespace {

// Carries one slice's arguments through the single pointer a pthread start routine takes; work is
// borrowed from the caller of ForSlices.
struct SliceJob {
  const std::function<void(std::size_t, std::size_t, unsigned)>* work = nullptr;
  std::size_t begin = 0;
  std::size_t end = 0;
  unsigned slice = 0;
};

void* RunSlice(void* data) {
  const SliceJob& job = *static_cast<const SliceJob*>(data);
  (*job.work)(job.begin, job.end, job.slice);
  return nullptr;
}

}  // namespace

// hardware_concurrency may return 0 when the count is unknown.
unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned ThreadsFor(std::size_t count, unsigned threads, std::size_t leastPerThread) {
  // Rounds down: 2500 items at 1000 per thread are worth 2 threads.
  const std::size_t worth = count / std::max<std::size_t>(leastPerThread, 1);
  return static_cast<unsigned>(std::clamp<std::size_t>(worth, 1, std::max(threads, 1u)));
}

// Spreads the remainder over the slices: 10 items in 4 slices give the bounds 0, 2, 5, 7, 10.
std::size_t SliceBegin(std::size_t count, unsigned slices, unsigned k) {
  slices = std::max(slices, 1u);
  // count * k / slices without overflow for any count a vector holds.
  return count / slices * k + count % slices * k / slices;
}

void ForSlices(std::size_t count, unsigned slices,
               const std::function<void(std::size_t, std::size_t, unsigned)>& work) {
  // No slice is empty unless count is 0, which still calls work once, with (0, 0, 0).
  slices = static_cast<unsigned>(std::clamp<std::size_t>(count, 1, std::max(slices, 1u)));
  if (slices == 1) {
    work(0, count, 0);
    return;
  }
  // pthread_create reports failure by value: the core throws nothing.
  std::vector<SliceJob> jobs(slices);
  std::vector<pthread_t> started(slices);
  std::vector<bool> running(slices, false);
  // The threads keep pointers into jobs, so it must not be resized once they start.
  for (unsigned k = 0; k < slices; ++k) {
    jobs[k] = {&work, SliceBegin(count, slices, k), SliceBegin(count, slices, k + 1), k};
  }
  for (unsigned k = 1; k < slices; ++k) {
    running[k] = pthread_create(&started[k], nullptr, RunSlice, &jobs[k]) == 0;
  }
  RunSlice(&jobs[0]);
  for (unsigned k = 1; k < slices; ++k) {
    if (running[k]) {
      // Joining keeps jobs and work alive until their last use; started[k] is valid only if
      // creation succeeded.
      pthread_join(started[k], nullptr);
    } else {
      RunSlice(&jobs[k]);
    }
  }
}

}  // namespace dxfcut::par
