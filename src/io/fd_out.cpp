// SPDX-License-Identifier: MIT
#include "io/fd_out.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/live_temporaries.h"

namespace dxfcut {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads whether a flush is under way");

// Whole, as write() may take part of it; errno of the failure, or 0.
int WriteAll(int fd, const char* data, std::size_t size) {
  if (fd < 0) return EBADF;
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // not expected from a file; avoids spinning
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Through block, which a signal handler has on its stack: no allocation.
int WriteCrLf(int fd, const char* data, std::size_t size, char* block, std::size_t blockSize) {
  std::size_t used = 0;
  const char* const end = data + size;
  while (data < end) {
    const void* found = std::memchr(data, '\n', static_cast<std::size_t>(end - data));
    const char* stop = found != nullptr ? static_cast<const char*>(found) : end;
    while (data < stop) {
      if (used == blockSize) {
        if (const int error = WriteAll(fd, block, used); error != 0) return error;
        used = 0;
      }
      const std::size_t chunk = std::min(static_cast<std::size_t>(stop - data), blockSize - used);
      std::memcpy(block + used, data, chunk);
      used += chunk;
      data += chunk;
    }
    if (stop == end) break;
    if (blockSize - used < 2) {
      if (const int error = WriteAll(fd, block, used); error != 0) return error;
      used = 0;
    }
    block[used++] = '\r';
    block[used++] = '\n';
    ++data;
  }
  return WriteAll(fd, block, used);
}

constexpr std::size_t kSignalBlock = 8192;

}  // namespace

// At least one byte of capacity, because overflow stores its character right after a flush.
FdOutBuf::FdOutBuf(int fd, std::size_t capacity) : fd_(fd), buffer_(std::max<std::size_t>(capacity, 1)) {
  ResetPutArea();
}

void FdOutBuf::Reset(int fd) {
  fd_ = fd;
  error_ = 0;
  ResetPutArea();
}

bool FdOutBuf::SetLineEnds(LineEnds ends) {
  const bool flushed = Flush();
  ends_ = ends;
  return flushed;
}

void FdOutBuf::ResetPutArea() {
  if (error_ != 0) {
    setp(nullptr, nullptr);  // every write goes to overflow, which refuses it
    return;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool FdOutBuf::WriteOut(const char* data, std::size_t size) {
  if (error_ != 0) return false;
  if (ends_ == LineEnds::AsWritten) {
    error_ = WriteAll(fd_, data, size);
    return error_ == 0;
  }
  // As large as the buffer: a flush of whole lines in a write or two, not one every 8 KiB.
  if (block_.empty()) block_.resize(std::max<std::size_t>(buffer_.size() + buffer_.size() / 8, kSignalBlock));
  error_ = WriteCrLf(fd_, data, size, block_.data(), block_.size());
  return error_ == 0;
}

bool FdOutBuf::FlushBuffered() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  const bool ok = size == 0 ? error_ == 0 : WriteOut(pbase(), size);
  ResetPutArea();
  return ok;
}

bool FdOutBuf::Flush() {
  if (!holdSignals_) return FlushBuffered();
  const CleanupSignalsBlocked blocked;
  flushing_.store(true, std::memory_order_seq_cst);
  const bool flushed = FlushBuffered();
  flushing_.store(false, std::memory_order_release);
  return flushed;
}

void FdOutBuf::WriteLinesOnSignal() const {
  if (flushing_.load(std::memory_order_acquire) || error_ != 0 || pbase() == nullptr) return;
  const char* end = pptr();
  while (end > pbase() && end[-1] != '\n') --end;
  const std::size_t size = static_cast<std::size_t>(end - pbase());
  if (size == 0) return;
  char block[kSignalBlock];
  (void)(ends_ == LineEnds::CrLf ? WriteCrLf(fd_, pbase(), size, block, sizeof block) : WriteAll(fd_, pbase(), size));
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
  if (!holdSignals_) return WriteOut(text, size) ? count : 0;
  // Not buffered, so a handler could not write it: the text goes out whole or the signal waits.
  const CleanupSignalsBlocked blocked;
  flushing_.store(true, std::memory_order_seq_cst);
  const bool written = WriteOut(text, size);
  flushing_.store(false, std::memory_order_release);
  return written ? count : 0;
}

int FdOutBuf::sync() { return Flush() ? 0 : -1; }

}  // namespace dxfcut
