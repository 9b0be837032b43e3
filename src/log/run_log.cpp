#include "log/run_log.h"

namespace dxfcut {

RunLogFile::RunLogFile() {
  UseClassicNumbers(stream_);
  stream_.setstate(std::ios::badbit);
}

RunLogFile::~RunLogFile() { Close(); }

bool RunLogFile::Open(const std::string& path) {
  Close();
  if (!file_.open(path)) return false;
  stream_.rdbuf(file_.rdbuf());
  return true;
}

void RunLogFile::Close() {
  stream_.flush();
  stream_.rdbuf(nullptr);
  stream_.setstate(std::ios::badbit);
  file_.close();
}

}  // namespace dxfcut
