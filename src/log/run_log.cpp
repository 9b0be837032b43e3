// SPDX-License-Identifier: MIT
#include "log/run_log.h"

#include <utility>

namespace dxfcut {

RunLogFile::RunLogFile() {
  UseClassicNumbers(stream_);
  stream_.setstate(std::ios::badbit);
}

RunLogFile::~RunLogFile() { Close(); }

LogOpenStatus RunLogFile::Open(const std::string& path) {
  Close();
  LogOpenResult opened = OpenRunLogFile(path);
  reason_ = opened.reason;
  if (opened.status != LogOpenStatus::Opened) return opened.status;
  file_ = std::move(opened.file);
  stream_.rdbuf(file_->Buffer(LineEnds::CrLf));  // also clears the state
  return LogOpenStatus::Opened;
}

void RunLogFile::Close() {
  stream_.flush();
  stream_.rdbuf(nullptr);
  stream_.setstate(std::ios::badbit);
  if (file_ != nullptr) {
    (void)file_->Close();
    file_.reset();
  }
}

}  // namespace dxfcut
