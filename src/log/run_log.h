// SPDX-License-Identifier: MIT
// The run log file: the detailed record of a run, written as a CR LF text
// file. Its stream discards everything while no file is open. What is
// written is buffered: a flush (at the end of a phase, before a message box)
// puts it on disk, and a clean-up signal writes out its whole lines.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "io/run_log_file.h"
#include "log/text_out.h"

namespace dxfcut {

class RunLogFile {
 public:
  RunLogFile();
  ~RunLogFile();
  RunLogFile(const RunLogFile&) = delete;
  RunLogFile& operator=(const RunLogFile&) = delete;

  // Creates or empties the log file, never blocking (a FIFO) and never
  // mixing into the log of a run that still has it open (Locked). On
  // failure the run goes on without a log; reason says why.
  LogOpenStatus Open(const std::string& path);
  bool is_open() const { return file_ != nullptr; }
  const std::string& reason() const { return reason_; }
  // Writes out what is buffered and closes the log; false when some of it
  // never reached the file (a full disk), and then reason() says why.
  [[nodiscard]] bool Close();

  std::ostream& stream() { return stream_; }

 private:
  std::unique_ptr<LockedLogFile> file_;
  std::ostream stream_{nullptr};  // failed until a file is open
  std::string reason_;
};

}  // namespace dxfcut
