#include "log/run_log.h"

#include "log/text_out.h"

namespace dxfcut {

namespace {

struct RunLogStreams {
  TextFileOut file;
  std::ostream stream{nullptr};  // failed until a target is attached
  RunLogStreams() {
    UseClassicNumbers(stream);
    stream.setstate(std::ios::badbit);
  }
};

RunLogStreams& Streams() {
  // Built on first use so the log can be opened during static initialisation
  // of a front end, and never destroyed so it outlives every writer.
  static auto* streams = new RunLogStreams;
  return *streams;
}

}  // namespace

std::ostream& RunLog() { return Streams().stream; }

bool OpenRunLog(const std::string& path) {
  RunLogStreams& streams = Streams();
  CloseRunLog();
  if (!streams.file.open(path)) return false;
  streams.stream.rdbuf(streams.file.rdbuf());
  return true;
}

void AttachRunLog(std::ostream& target) {
  RunLogStreams& streams = Streams();
  CloseRunLog();
  streams.stream.rdbuf(target.rdbuf());
}

void CloseRunLog() {
  RunLogStreams& streams = Streams();
  streams.stream.flush();
  streams.stream.rdbuf(nullptr);
  streams.stream.setstate(std::ios::badbit);
  streams.file.close();
}

}  // namespace dxfcut
