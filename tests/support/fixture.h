// SPDX-License-Identifier: MIT
// Helpers shared by the suites: recorded reports, line ends, files and scratch folders.
#pragma once

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "log/reports.h"
#include "log/text_out.h"
#include "support/recording_ui.h"

namespace dxfcut::test {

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

// Both report sinks of one run, recorded, and the problems a picture would show.
struct RecordedReports {
  CapturedRunLog log;
  RecordingUi ui;
  std::vector<Problem> problems;
  Reports reports() { return {log.stream(), ui, &problems}; }
};

// The text with every LF written as CR LF, as a file holds it.
std::string CrLf(const std::string& lf);

// The text with every CR LF turned back into LF, for readable expectations.
std::string Lf(const std::string& crlf);

// Reads a whole file as bytes.
std::string ReadFileBytes(const std::string& path);

// Writes bytes to path, making the folders it needs; returns the path.
std::string WriteBytes(const std::string& path, const std::string& bytes);

// True when something stands at path, a dangling link included.
bool PathExists(const std::string& path);

// A fresh folder (mkdtemp), removed with everything in it at the end of its
// life, read-only folders inside included.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names in the folder, sorted, without "." and "..".
  std::vector<std::string> Names() const { return NamesIn(path_); }
  static std::vector<std::string> NamesIn(const std::string& folder);

 private:
  std::string path_;
};

// A FIFO made at path, whose writer waits in open() for a reader and then
// closes at once: whoever opens it reads an empty file instead of waiting for
// ever. The end of its life releases a writer that no reader met.
class WaitingFifo {
 public:
  explicit WaitingFifo(std::string path);
  ~WaitingFifo();
  WaitingFifo(const WaitingFifo&) = delete;
  WaitingFifo& operator=(const WaitingFifo&) = delete;
  const std::string& path() const { return path_; }
  // Someone opened it for reading.
  bool opened() const { return opened_; }

 private:
  std::string path_;
  std::atomic<bool> opened_{false};
  std::atomic<bool> releasing_{false};
  std::thread writer_;
};

}  // namespace dxfcut::test
