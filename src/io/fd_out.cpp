// SPDX-License-Identifier: MIT
#include "io/fd_out.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace dxfcut {

FdOutBuf::FdOutBuf(int fd, std::size_t capacity) : fd_(fd), buffer_(std::max<std::size_t>(capacity, 1)) {
  ResetPutArea();
}

void FdOutBuf::Reset(int fd) {
  fd_ = fd;
  error_ = 0;
  ResetPutArea();
}

void FdOutBuf::ResetPutArea() {
  if (error_ != 0) {
    setp(nullptr, nullptr);  // every write goes to overflow, which refuses it
    return;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FdOutBuf::WriteAll(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  if (fd_ < 0) {
    error_ = EBADF;
    return false;
  }
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    if (written == 0) {  // not expected from a file; avoids spinning
      error_ = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FdOutBuf::Flush() {
  const char* begin = pbase();
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  const bool ok = size == 0 ? error_ == 0 : WriteAll(begin, size);
  ResetPutArea();
  return ok;
}

FdOutBuf::int_type FdOutBuf::overflow(int_type ch) {
  if (!Flush()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize FdOutBuf::xsputn(const char* text, std::streamsize count) {
  if (error_ != 0 || count <= 0) return 0;
  const std::size_t size = static_cast<std::size_t>(count);
  const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
    return count;
  }
  // Larger than the room left: what is buffered, then the text itself.
  if (!Flush()) return 0;
  if (size < buffer_.size()) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
    return count;
  }
  return WriteAll(text, size) ? count : 0;
}

int FdOutBuf::sync() { return Flush() ? 0 : -1; }

}  // namespace dxfcut
