// SPDX-License-Identifier: MIT
// Opening the run log so that it never blocks, never truncates another run's
// log, and never writes into something that is not a plain file.
#pragma once

#include <memory>
#include <streambuf>
#include <string>

#include "io/fd_out.h"

namespace dxfcut {

// An open run log holding an advisory lock (flock) until it is closed.
class LockedLogFile {
 public:
  explicit LockedLogFile(int fd) : fd_(fd), buffer_(fd, 8192) {}
  // Flushes and closes, releasing the lock.
  ~LockedLogFile();
  LockedLogFile(const LockedLogFile&) = delete;
  LockedLogFile& operator=(const LockedLogFile&) = delete;

  std::streambuf* Buffer() { return fd_ >= 0 ? &buffer_ : nullptr; }
  int Fd() const { return fd_; }
  // Flushes and closes; false when something written was lost.
  [[nodiscard]] bool Close();

 private:
  int fd_;
  FdOutBuf buffer_;
};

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
