// SPDX-License-Identifier: MIT
// Buffered output to a file descriptor the caller owns.
#pragma once

#include <atomic>
#include <cstddef>
#include <streambuf>
#include <vector>

namespace dxfcut {

enum class LineEnds {
  AsWritten,
  CrLf,  // every '\n' reaches the descriptor as CR LF
};

// Keeps the first write error, so a failure is still known after later
// flushes, and refuses every write after it: nothing past a hole reaches the file.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd = -1, std::size_t capacity = 64 * 1024);
  FdOutBuf(const FdOutBuf&) = delete;
  FdOutBuf& operator=(const FdOutBuf&) = delete;
  // Does not flush: the owner flushes before closing the descriptor.
  ~FdOutBuf() override = default;

  // Starts over on another descriptor, dropping what is buffered and any error.
  void Reset(int fd);
  // Applies from the next flush on; what is buffered is flushed first.
  [[nodiscard]] bool SetLineEnds(LineEnds ends);
  // A flush then holds back the clean-up signals in its thread, and tells
  // WriteLinesOnSignal in another, so that no bytes are written twice.
  void HoldSignalsWhileFlushing(bool hold) { holdSignals_ = hold; }
  // Writes out what is buffered; false when some of it was refused.
  [[nodiscard]] bool Flush();
  // errno of the first failed write, 0 when none failed.
  int Error() const { return error_; }
  int Fd() const { return fd_; }

  // For a signal handler: the whole lines buffered, as a flush would write
  // them; a line not yet ended stays out, and so does everything while a
  // flush on another thread is under way. Async-signal-safe; the buffer is
  // left as it was, for a process about to end.
  void WriteLinesOnSignal() const;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool WriteOut(const char* data, std::size_t size);
  bool FlushBuffered();
  void ResetPutArea();

  int fd_;
  int error_ = 0;
  LineEnds ends_ = LineEnds::AsWritten;
  bool holdSignals_ = false;
  std::atomic<bool> flushing_{false};  // what the buffer holds is being written
  std::vector<char> buffer_;
  std::vector<char> block_;  // CR LF text on its way out, made on the first such flush
};

}  // namespace dxfcut
