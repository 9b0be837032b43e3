// The run log: the detailed record of a run, written as a CR LF text file.
#pragma once

#include <ostream>
#include <string>

namespace dxfcut {

// The run-log stream. Until OpenRunLog succeeds, and after CloseRunLog, it is
// in a failed state and discards everything written to it.
std::ostream& RunLog();

// Creates or truncates the log file. Nothing is reported on failure: the run
// goes on without a log.
bool OpenRunLog(const std::string& path);

// Redirects the run log into a caller's stream (tests, fuzzing, in-memory runs).
void AttachRunLog(std::ostream& target);

// Writes out what is buffered and closes the log.
void CloseRunLog();

}  // namespace dxfcut
