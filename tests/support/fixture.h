// Helpers for tests that feed small DXF texts through the core.
#pragma once

#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "log/reports.h"
#include "log/text_out.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

// Joins group-code/value pairs into DXF text with LF line ends.
std::string Dxf(std::initializer_list<std::pair<int, std::string>> pairs);

// A run log in memory; text() is what the file would hold, CR LF included.
class CapturedRunLog {
 public:
  CapturedRunLog() = default;
  CapturedRunLog(const CapturedRunLog&) = delete;
  CapturedRunLog& operator=(const CapturedRunLog&) = delete;
  std::ostream& stream() { return out_; }
  std::string text();

 private:
  TextStringOut out_;
};

// Both report sinks of one run, recorded.
struct RecordedReports {
  CapturedRunLog log;
  RecordingUi ui;
  Reports reports() { return {log.stream(), ui}; }
};

// The text with every LF written as CR LF, as a file holds it.
std::string CrLf(const std::string& lf);

// The text with every CR LF turned back into LF, for readable expectations.
std::string Lf(const std::string& crlf);

// Reads a whole file as bytes.
std::string ReadFileBytes(const std::string& path);

}  // namespace dxfcut::test
