// SPDX-License-Identifier: MIT
#include "log/run_log.h"

#include <system_error>
#include <utility>

namespace dxfcut {

RunLogFile::RunLogFile() {
  UseClassicNumbers(stream_);
  stream_.setstate(std::ios::badbit);
}

RunLogFile::~RunLogFile() { static_cast<void>(Close()); }

LogOpenStatus RunLogFile::Open(const std::string& path) {
  // An earlier log is closed first, so opening the same path again does not meet this object's own
  // lock, and a failed open leaves the stream discarding.
  static_cast<void>(Close());
  LogOpenResult opened = OpenRunLogFile(path);
  reason_ = opened.reason;
  if (opened.status != LogOpenStatus::Opened) return opened.status;
  file_ = std::move(opened.file);
  stream_.rdbuf(file_->Buffer(LineEnds::CrLf));  // also clears the state
  return LogOpenStatus::Opened;
}

bool RunLogFile::Close() {
  stream_.flush();
  // The stream lets go of the buffer before file_.reset() below destroys it, as the buffer lives
  // inside the file object.
  stream_.rdbuf(nullptr);
  stream_.setstate(std::ios::badbit);
  if (file_ == nullptr) return true;
  const bool whole = file_->Close();
  if (!whole) {
    reason_ = file_->Error() != 0 ? std::system_category().message(file_->Error()) : "the writing failed";
  }
  file_.reset();
  return whole;
}

}  // namespace dxfcut
