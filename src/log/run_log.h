// The run log file: the detailed record of a run, written as a CR LF text
// file. Its stream discards everything while no file is open.
#pragma once

#include <ostream>
#include <string>

#include "log/text_out.h"

namespace dxfcut {

class RunLogFile {
 public:
  RunLogFile();
  ~RunLogFile();
  RunLogFile(const RunLogFile&) = delete;
  RunLogFile& operator=(const RunLogFile&) = delete;

  // Creates or truncates the log file. Nothing is reported on failure: the
  // run goes on without a log.
  bool Open(const std::string& path);
  // Writes out what is buffered and closes the log.
  void Close();

  std::ostream& stream() { return stream_; }

 private:
  TextFileOut file_;
  std::ostream stream_{nullptr};  // failed until a file is open
};

}  // namespace dxfcut
