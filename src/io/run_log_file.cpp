// SPDX-License-Identifier: MIT
#include "io/run_log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "io/live_temporaries.h"

namespace dxfcut {

namespace {

LogOpenResult Failure(LogOpenStatus status, int error_number) {
  return {status, nullptr, error_number, std::system_category().message(error_number)};
}

LogOpenResult NotRegular() { return {LogOpenStatus::NotRegular, nullptr, 0, "Not a regular file"}; }

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

static_assert(std::atomic<const FdOutBuf*>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the signal handler reads the slots");

// Run logs a handler writes out; a handful at most are ever open at once.
struct SignalSlot {
  // Null marks a free slot; an owner left over from an earlier log then means nothing.
  std::atomic<const FdOutBuf*> buffer{nullptr};
  std::atomic<pid_t> owner{0};
};
std::array<SignalSlot, 8> g_signal_logs;

int RegisterForSignals(const FdOutBuf* buffer) {
  for (std::size_t i = 0; i < g_signal_logs.size(); ++i) {
    SignalSlot& slot = g_signal_logs[i];
    // Set afresh for each slot, because a failed exchange overwrites it with the pointer of the
    // log that holds the slot.
    const FdOutBuf* expected = nullptr;
    if (!slot.buffer.compare_exchange_strong(expected, buffer, std::memory_order_acq_rel)) continue;
    slot.owner.store(::getpid(), std::memory_order_release);
    return static_cast<int>(i);
  }
  // A ninth log open at once gets no slot: it is written as usual, but WriteRunLogsOnSignal does
  // not know of it.
  return -1;
}

}  // namespace

// The array keeps the address of the member buffer_, so the object must stay where it was built.
// Signals are held back in this thread until the slot, its owner and the buffer's own setting
// agree.
LockedLogFile::LockedLogFile(int fd) : fd_(fd), buffer_(fd, 64 * 1024) {
  const CleanupSignalsBlocked blocked;
  slot_ = RegisterForSignals(&buffer_);
  buffer_.HoldSignalsWhileFlushing(slot_ >= 0);
}

LockedLogFile::~LockedLogFile() { static_cast<void>(Close()); }

void WriteRunLogsOnSignal() {
  const pid_t self = ::getpid();
  for (const SignalSlot& slot : g_signal_logs) {
    const FdOutBuf* buffer = slot.buffer.load(std::memory_order_acquire);
    if (buffer != nullptr && slot.owner.load(std::memory_order_acquire) == self) buffer->WriteLinesOnSignal();
  }
}

// A repeated call returns true even when the first one failed; Error() still holds the cause.
bool LockedLogFile::Close() {
  if (fd_ < 0) return true;
  if (slot_ >= 0) {
    const CleanupSignalsBlocked blocked;
    // Taken out before the descriptor is closed, since the system may give its number to another
    // file, which a handler must not write to.
    g_signal_logs[static_cast<std::size_t>(slot_)].buffer.store(nullptr, std::memory_order_release);
    slot_ = -1;
  }
  bool ok = buffer_.Flush();
  error_ = buffer_.Error();
  // On Linux the descriptor is gone even when close reports EINTR, so that is no failure and close
  // is not tried again.
  if (::close(fd_) != 0 && errno != EINTR) {
    // The first error wins: a full disk met by the flush is not replaced by what close reports.
    if (error_ == 0) error_ = errno;
    ok = false;
  }
  fd_ = -1;
  buffer_.Reset(-1);
  return ok;
}

LogOpenResult OpenRunLogFile(const std::string& path) {
  // O_TRUNC is left out because it would empty the file before the lock is tried. O_NOCTTY keeps a
  // terminal at this path from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    // A FIFO without a reader refuses a non-blocking writer.
    if (error == ENXIO && !IsRegularFile(path)) return NotRegular();
    return Failure(LogOpenStatus::CannotOpen, error);
  }
  // The result passed in is built, errno included, before close runs, so close cannot change the
  // reported error. Closing also gives up a lock already taken.
  const auto fail = [fd](LogOpenResult result) {
    ::close(fd);
    return result;
  };

  struct stat status {};
  // Asked of the descriptor rather than the path, so the answer is about the file really opened
  // even if the name has changed hands.
  if (::fstat(fd, &status) != 0) return fail(Failure(LogOpenStatus::CannotOpen, errno));
  if (!S_ISREG(status.st_mode)) return fail(NotRegular());
  // A file system without locks (ENOLCK, EINVAL) still gets its log, unlocked.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    return fail(Failure(LogOpenStatus::Locked, errno));
  }
  if (::ftruncate(fd, 0) != 0) return fail(Failure(LogOpenStatus::CannotOpen, errno));
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(Failure(LogOpenStatus::CannotOpen, errno));
  }
  return {LogOpenStatus::Opened, std::make_unique<LockedLogFile>(fd), 0, ""};
}

}  // namespace dxfcut
