// SPDX-License-Identifier: MIT
#include "io/run_log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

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

}  // namespace

LockedLogFile::~LockedLogFile() { static_cast<void>(Close()); }

bool LockedLogFile::Close() {
  if (fd_ < 0) return true;
  bool ok = buffer_.Flush();
  if (::close(fd_) != 0 && errno != EINTR) ok = false;
  fd_ = -1;
  buffer_.Reset(-1);
  return ok;
}

LogOpenResult OpenRunLogFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    // A FIFO without a reader refuses a non-blocking writer.
    if (error == ENXIO && !IsRegularFile(path)) return NotRegular();
    return Failure(LogOpenStatus::CannotOpen, error);
  }
  const auto fail = [fd](LogOpenResult result) {
    ::close(fd);
    return result;
  };

  struct stat status {};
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
