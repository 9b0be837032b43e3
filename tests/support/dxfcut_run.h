// SPDX-License-Identifier: MIT
// Runs the dxfcut binary as a child process with an argument vector (no
// shell), and tells a clean exit from a crash, a hang or a sanitizer report.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace dxfcut::test {

struct CliRun {
  int exitStatus = -1;  // -1 unless the process exited by itself
  int signal = 0;
  bool timedOut = false;
  std::string out;  // empty when standard output went to a file
  std::string err;

  std::vector<std::string> ErrLines() const;
  bool HasErrLine(const std::string& line) const;
  // A line of standard error that begins with prefix; empty when none.
  std::string ErrLineStartingWith(const std::string& prefix) const;
};

struct RunOptions {
  std::string stdoutPath;     // standard output goes here; captured when empty
  bool appendStdout = false;  // to the end of stdoutPath, as ">>" does
  long fileSizeLimit = 0;     // bytes any file may grow to, as on a full disk; 0: none
  std::string stdinPath{};    // standard input comes from here; /dev/null when empty
  std::vector<int> closedDescriptors{};  // closed in the child just before it starts
  long descriptorLimit = 0;  // then the child's RLIMIT_NOFILE: opens at or above it fail; 0: none
  int stderrFd = -1;  // when set, standard error is this descriptor (a terminal) and err stays empty
  std::function<void(pid_t)> whileRunning{};  // called in the parent once the child is started
};

// Runs dxfcut with args, in dir. DXFCUT_TEST_RUNNER (e.g. a valgrind
// command) is put in front of the binary; DXFCUT_TEST_TIMEOUT sets the
// seconds after which the run is killed as hung (default 120).
CliRun RunDxfcut(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options = {});

// Why the run counts as a crash (signal, hang, sanitizer or valgrind
// report); empty when it ended by itself and cleanly.
std::string CrashReport(const CliRun& run);

}  // namespace dxfcut::test
