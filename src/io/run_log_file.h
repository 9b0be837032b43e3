// SPDX-License-Identifier: MIT
// Opening the run log so that it never blocks, never truncates another run's
// log, and never writes into something that is not a plain file.
#pragma once

#include <memory>
#include <streambuf>
#include <string>

#include "io/fd_out.h"

namespace dxfcut {

// An open run log holding an advisory lock (flock) until it is closed. Its
// whole lines buffered reach the file also when a clean-up signal or a
// failed allocation ends the process (WriteRunLogsOnSignal).
class LockedLogFile {
 public:
  explicit LockedLogFile(int fd);
  // Flushes and closes, releasing the lock.
  ~LockedLogFile();
  LockedLogFile(const LockedLogFile&) = delete;
  LockedLogFile& operator=(const LockedLogFile&) = delete;

  // Written out when full, flushed or closed. A change of line ends first
  // writes out what is buffered, with the ends it was written for.
  std::streambuf* Buffer(LineEnds ends = LineEnds::AsWritten) {
    if (fd_ < 0) return nullptr;
    (void)buffer_.SetLineEnds(ends);  // a failure stays in the buffer's error
    return &buffer_;
  }
  int Fd() const { return fd_; }
  // Flushes and closes; false when something written was lost, and then
  // Error() says why (0: not known).
  [[nodiscard]] bool Close();
  int Error() const { return error_; }

 private:
  int fd_;
  FdOutBuf buffer_;
  int slot_ = -1;
  int error_ = 0;
};

// The whole lines buffered for every run log open in this process (a forked
// child leaves its parent's alone); for the clean-up handlers. Async-signal-safe.
void WriteRunLogsOnSignal();

enum class LogOpenStatus {
  Opened,
  CannotOpen,  // reason says why
  Locked,      // another run has it open
  NotRegular,  // a FIFO, a device or a socket (a directory is CannotOpen)
};

struct LogOpenResult {
  LogOpenStatus status = LogOpenStatus::CannotOpen;
  std::unique_ptr<LockedLogFile> file;  // set when Opened
  int error_number = 0;
  std::string reason;
};

// Opened without blocking (a FIFO with no reader does not hang), locked, and
// only then emptied, so a log in use by another run keeps its content.
[[nodiscard]] LogOpenResult OpenRunLogFile(const std::string& path);

}  // namespace dxfcut
