// Helpers for tests that feed small DXF texts through the core.
#pragma once

#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "log/text_out.h"

namespace dxfcut::test {

// Joins group-code/value pairs into DXF text with LF line ends.
std::string Dxf(std::initializer_list<std::pair<int, std::string>> pairs);

// Sends the run log into memory for the lifetime of the object; text() is
// what the file would hold, CR LF included.
class CapturedRunLog {
 public:
  CapturedRunLog();
  ~CapturedRunLog();
  CapturedRunLog(const CapturedRunLog&) = delete;
  CapturedRunLog& operator=(const CapturedRunLog&) = delete;
  std::string text();

 private:
  TextStringOut out_;
};

// The text with every LF written as CR LF, as a file holds it.
std::string CrLf(const std::string& lf);

// The text with every CR LF turned back into LF, for readable expectations.
std::string Lf(const std::string& crlf);

// Reads a whole file as bytes.
std::string ReadFileBytes(const std::string& path);

}  // namespace dxfcut::test
