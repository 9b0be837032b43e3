// SPDX-License-Identifier: MIT
#include "support/dxfcut_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/fixture.h"

namespace dxfcut::test {

namespace {

// Runs the dxfcut binary as a child process and gathers its exit status or signal and its output
// for a test to check. RunDxfcut builds the command, forks, points the child's streams at files
// and polls until the child ends or its time is up. CrashReport then turns the result into a
// reason for failure, or an empty string when it finds none. The environment can set the time
// limit and a command to run the binary under, which is split here at white space, with no
// quoting.
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  if (text == nullptr) return words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int TimeoutSeconds() {
  const char* text = std::getenv("DXFCUT_TEST_TIMEOUT");
  if (text != nullptr) {
    // atoi gives 0 for text that does not start with a number, so such a value falls back to 120,
    // as zero and negative ones do.
    const int seconds = std::atoi(text);
    if (seconds > 0) return seconds;
  }
  return 120;
}

}  // namespace

std::vector<std::string> CliRun::ErrLines() const {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool CliRun::HasErrLine(const std::string& line) const {
  for (const std::string& each : ErrLines()) {
    if (each == line) return true;
  }
  return false;
}

std::string CliRun::ErrLineStartingWith(const std::string& prefix) const {
  for (const std::string& each : ErrLines()) {
    // Searching backwards from position 0 can match only at the start of the line.
    if (each.rfind(prefix, 0) == 0) return each;
  }
  return {};
}

CliRun RunDxfcut(const std::vector<std::string>& args, const std::string& dir, const RunOptions& options) {
  const std::string& stdoutPath = options.stdoutPath;
  std::vector<std::string> command = Words(std::getenv("DXFCUT_TEST_RUNNER"));
  command.push_back(DXFCUT_BINARY);
  command.insert(command.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of command, so command must not change before the exec.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Kept apart from dir, so that nothing the run writes lands beside them.
  const ScratchDir streams;
  const std::string outPath = stdoutPath.empty() ? streams / "stdout" : stdoutPath;
  const std::string errPath = streams / "stderr";

  CliRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    // The files are opened before chdir, so a relative path in options is taken from the caller's
    // directory, not from dir.
    const int in = open(options.stdinPath.empty() ? "/dev/null" : options.stdinPath.c_str(), O_RDONLY);
    const int mode = options.appendStdout ? O_APPEND : O_TRUNC;
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | mode, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves out the exit handlers and stdio buffers that the child inherited from the test.
    // CrashReport reads 126 and 127 as a failed start.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(options.stderrFd >= 0 ? options.stderrFd : err, 2);
    if (options.fileSizeLimit > 0) {
      // Writes beyond the limit then fail with EFBIG instead of a signal.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Closing comes after dup2, so that 0, 1 and 2 can be among the descriptors closed.
    for (const int fd : options.closedDescriptors) close(fd);
    if (options.descriptorLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.descriptorLimit), static_cast<rlim_t>(options.descriptorLimit)};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0) {
    run.err = "fork failed";
    return run;
  }
  if (options.whileRunning) options.whileRunning(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds());
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leads on to the deadline check and a
    // short sleep.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child. Its SIGKILL is not recorded in run.signal, since timedOut already
      // tells why it ended.
      waitpid(pid, &status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!run.timedOut && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (!run.timedOut && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // Output sent to a path of the caller's stays there, and run.out is left empty.
  if (stdoutPath.empty()) run.out = ReadFileBytes(outPath);
  run.err = ReadFileBytes(errPath);
  return run;
}

std::string CrashReport(const CliRun& run) {
  if (run.timedOut) return "killed after " + std::to_string(TimeoutSeconds()) + " s: hung";
  if (run.signal != 0) return "killed by signal " + std::to_string(run.signal);
  if (run.exitStatus == 126 || run.exitStatus == 127) return "could not start " DXFCUT_BINARY;
  // The status valgrind.sh has memcheck give on an error or a leak.
  if (run.exitStatus == 99) return "memcheck reported an error or a leak";
  // An ordinary failure, such as exit status 1 with none of these marks on stderr, is not a crash
  // and gives an empty report.
  for (const char* mark : {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "ThreadSanitizer",
                           "runtime error:", "Invalid read", "Invalid write", "uninitialised",
                           "definitely lost"}) {
    if (run.err.find(mark) != std::string::npos) return std::string("report on stderr: ") + mark;
  }
  return {};
}

}  // namespace dxfcut::test
