// SPDX-License-Identifier: MIT
// Nothing half-written and nothing claimed that did not happen, end to end
// through dxfcut: saves cut off by signals and full disks, symlinked and
// shared outputs, run logs that block or are in use, closed descriptors,
// terminals, runaway and broken block structures, long numbers and inputs
// that are no files.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;

// ---- drawings -------------------------------------------------------------

std::string LineEntity(const std::string& layer, const std::string& x0, const std::string& y0, const std::string& x1,
                       const std::string& y1) {
  return "0\nLINE\n8\n" + layer + "\n10\n" + x0 + "\n20\n" + y0 + "\n11\n" + x1 + "\n21\n" + y1 + "\n";
}

std::string InsertEntity(const std::string& block) { return "0\nINSERT\n8\n1\n2\n" + block + "\n10\n0\n20\n0\n"; }

std::string BlockDef(const std::string& name, const std::string& body) {
  return "0\nBLOCK\n5\n" + name + "\n" + body + "0\nENDBLK\n";
}

std::string Drawing(const std::string& blocks, const std::string& entities) {
  std::string text;
  if (!blocks.empty()) text += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return text + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A zigzag POLYLINE of `lines` lines on layer 1, at height y inches.
std::string Zigzag(int lines, double y) {
  std::string text = "0\nPOLYLINE\n8\n1\n";
  for (int i = 0; i <= lines; ++i) {
    text += "0\nVERTEX\n10\n" + std::to_string(i % 2) + "\n20\n" + std::to_string(y + i * 0.01) + "\n";
  }
  return text + "0\nSEQEND\n";
}

// A block of leaf entities, then `levels` blocks each inserting the one
// below `fanout` times, the top one inserted once: leaf lines x fanout^levels
// move lines from a drawing of a few kilobytes.
std::string Nested(const std::string& leaf, int levels, int fanout) {
  std::string blocks = BlockDef("L0", leaf);
  for (int level = 1; level <= levels; ++level) {
    blocks += BlockDef("L" + std::to_string(level), Repeat(InsertEntity("L" + std::to_string(level - 1)), fanout));
  }
  return Drawing(blocks, InsertEntity("L" + std::to_string(levels)));
}

// 10^6 move lines: a save that takes seconds.
std::string MillionMoves() { return Nested(Zigzag(100, 0), 4, 10); }

// Two LINEs on layer 1: (0,0)-(1,0) and (1,0)-(1,1) inches.
const std::string kTwoLines = Drawing("", LineEntity("1", "0", "0", "1", "0") + LineEntity("1", "1", "0", "1", "1"));
const std::string kTwoLinesGcode = "G21\r\nG1 X25.4 Y0 F10\r\nG1 X25.4 Y25.4\r\n";
const std::string kOldProgram = "G21\r\nG1 X1 Y1 F10\r\n";

// ---- files ------------------------------------------------------------------

// Temporary files of a save: ".NAME.XXXXXX.tmp".
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

std::size_t TemporariesOf(const std::string& dir, const std::string& name) {
  std::size_t count = 0;
  for (const std::string& each : Temporaries(dir)) count += each.starts_with("." + name + ".") ? 1 : 0;
  return count;
}

bool WaitFor(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

std::size_t CountLines(const std::string& text, const std::string& line) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string each = text.substr(start, end - start);
    if (each.ends_with('\r')) each.pop_back();
    count += each == line ? 1 : 0;
    start = end + 1;
  }
  return count;
}

// Lines of G-code that move the tool.
std::size_t MoveLines(const std::string& gcode) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < gcode.size();) {
    if (gcode.compare(at, 1, "G") == 0 && at + 2 < gcode.size() && gcode[at + 1] >= '0' && gcode[at + 1] <= '3' &&
        gcode[at + 2] == ' ') {
      ++count;
    }
    const std::size_t end = gcode.find('\n', at);
    at = end == std::string::npos ? gcode.size() : end + 1;
  }
  return count;
}

// Sets an environment variable for a scope unless it is set already.
class DefaultEnv {
 public:
  DefaultEnv(const char* name, const char* value) : name_(name), set_(std::getenv(name) == nullptr) {
    if (set_) setenv(name, value, 1);
  }
  ~DefaultEnv() {
    if (set_) unsetenv(name_);
  }
  DefaultEnv(const DefaultEnv&) = delete;
  DefaultEnv& operator=(const DefaultEnv&) = delete;

 private:
  const char* name_;
  bool set_;
};

// An ignored signal stays ignored across exec (a test run under nohup, or in
// a background job): the child must get the default action to install its own.
class DefaultAction {
 public:
  explicit DefaultAction(int signal_number) : signal_(signal_number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal_, &action, &previous_);
  }
  ~DefaultAction() { sigaction(signal_, &previous_, nullptr); }
  DefaultAction(const DefaultAction&) = delete;
  DefaultAction& operator=(const DefaultAction&) = delete;

 private:
  int signal_;
  struct sigaction previous_ {};
};

// Each table row is named by its record's name.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& row) {
  return row.param.name;
}

// ---- point 1: saves that are cut off -----------------------------------------

struct SignalCase {
  const char* name;
  int signal;
  bool oldFile;  // out.txt holds an older program before the run
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalDuringSave : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringSave, LeavesNoTemporaryAndTheOldFileAsItWas) {
  const SignalCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "big.dxf", MillionMoves());
  const DefaultAction defaultAction(c.signal);
  bool seen = false;
  bool signalled = false;
  RunOptions options;
  options.whileRunning = [&](pid_t pid) {
    // The temporary exists from the save's start to its rename.
    seen = WaitFor([&] { return TemporariesOf(dir.path(), "out.txt") > 0; }, 20);
    if (!seen) return;
    // Held still, so that the save cannot end between the look and the signal.
    kill(pid, SIGSTOP);
    signalled = TemporariesOf(dir.path(), "out.txt") > 0;
    if (signalled) kill(pid, c.signal);
    kill(pid, SIGCONT);
  };
  CliRun run;
  // A save that put its file in place just before the stop is run once more.
  for (int attempt = 0; attempt < 3 && !signalled; ++attempt) {
    std::error_code ignored;
    if (c.oldFile) {
      WriteBytes(dir / "out.txt", kOldProgram);
    } else {
      fs::remove(dir / "out.txt", ignored);
    }
    run = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "big.dxf"}, dir.path(), options);
    ASSERT_TRUE(seen) << "no temporary file appeared: " << run.err;
  }
  ASSERT_TRUE(signalled) << "every save ended before the stop";
  ASSERT_FALSE(run.timedOut);
  // The handler removes the temporary, then ends the run as the signal would.
  EXPECT_EQ(run.signal, c.signal) << "exit status " << run.exitStatus << "\n" << run.err;
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
  if (c.oldFile) {
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), kOldProgram);
  } else {
    EXPECT_FALSE(PathExists(dir / "out.txt"));
  }
}

// Stopped once the save has written its first block, with lines of both files
// still buffered: the handler writes out the run log's whole lines, so the log
// ends at a line end and has logged every move whose G-code reached the disk
// (the last of them maybe only in part).
TEST_P(SignalDuringSave, LeavesARunLogEndingAtAWholeLineAsFarAsTheProgramGot) {
  const SignalCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "big.dxf", MillionMoves());
  const DefaultAction defaultAction(c.signal);
  std::size_t movesOnDisk = 0;
  std::size_t logAtStop = 0;
  bool signalled = false;
  RunOptions options;
  options.whileRunning = [&](pid_t pid) {
    std::string temporary;
    const bool written = WaitFor(
        [&] {
          const std::vector<std::string> found = Temporaries(dir.path());
          if (found.empty()) return false;
          temporary = dir / found.front();
          std::error_code error;
          return fs::file_size(temporary, error) > 0 && !error;
        },
        20);
    if (!written) return;
    // Held still while its program is counted, so the save cannot end first.
    kill(pid, SIGSTOP);
    signalled = PathExists(temporary);
    if (signalled) {
      movesOnDisk = MoveLines(ReadFileBytes(temporary));
      logAtStop = ReadFileBytes(dir / "log.txt").size();
      kill(pid, c.signal);
    }
    kill(pid, SIGCONT);
  };
  std::string log;
  // The stop may fall just after the log's buffer was written out, before a
  // whole line is in it again: then there is nothing left to write, and the
  // run is made once more. Without the handler no run would ever show more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    signalled = false;
    std::error_code ignored;
    fs::remove(dir / "log.txt", ignored);
    fs::remove(dir / "out.txt", ignored);
    const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "big.dxf"}, dir.path(), options);
    ASSERT_TRUE(signalled) << "the save did not get far: " << run.err;
    ASSERT_EQ(run.signal, c.signal) << "exit status " << run.exitStatus << "\n" << run.err;
    ASSERT_GT(movesOnDisk, 0u);
    log = ReadFileBytes(dir / "log.txt");
    if (log.size() > logAtStop) break;
  }
  EXPECT_GT(log.size(), logAtStop) << "the lines still buffered were lost";
  ASSERT_TRUE(log.ends_with("\r\n")) << "ends in: " << log.substr(log.size() - std::min<std::size_t>(log.size(), 40));
  const std::size_t save = log.find("\r\nSave to out.txt\r\n");
  ASSERT_NE(save, std::string::npos);
  std::size_t movesLogged = 0;
  for (std::size_t at = log.find("\r\n", save + 2) + 2; at < log.size();) {
    const std::size_t end = log.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = log.substr(at, end - at);
    ASSERT_TRUE(line.starts_with("Vertex at ") || line.starts_with("Line to ") || line.starts_with("Arc to "))
        << "not a whole move line: " << line;
    ASSERT_EQ(line.find('\n'), std::string::npos) << line;
    ++movesLogged;
    at = end + 2;
  }
  EXPECT_GE(movesLogged + 1, movesOnDisk);
}

INSTANTIATE_TEST_SUITE_P(Table, SignalDuringSave,
                         testing::Values(SignalCase{"TermOverOldFile", SIGTERM, true},
                                         SignalCase{"TermNoOldFile", SIGTERM, false},
                                         SignalCase{"IntOverOldFile", SIGINT, true},
                                         SignalCase{"IntNoOldFile", SIGINT, false},
                                         SignalCase{"HupOverOldFile", SIGHUP, true},
                                         SignalCase{"HupNoOldFile", SIGHUP, false}),
                         CaseName<SignalCase>);

// 10^4 lines of G-code are about 200 kB: the limit stops the save a third of the way.
TEST(FileSizeLimitDuringSave, FailsAndLeavesTheOldFileAsItWas) {
  for (const bool oldFile : {true, false}) {
    SCOPED_TRACE(oldFile ? "over an old file" : "no old file");
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", Nested(Zigzag(100, 0), 2, 10));
    if (oldFile) WriteBytes(dir / "out.txt", kOldProgram);
    RunOptions options;
    options.fileSizeLimit = 64 * 1024;
    const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path(), options);
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_TRUE(run.HasErrLine("Can't write file: out.txt")) << run.err;
    EXPECT_FALSE(run.HasErrLine("Saved to:")) << run.err;
    EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
    if (oldFile) {
      EXPECT_EQ(ReadFileBytes(dir / "out.txt"), kOldProgram);
    } else {
      EXPECT_FALSE(PathExists(dir / "out.txt"));
    }
  }
}

// A run log cut short by a full disk once ended its run with status 0 and
// not a word.
TEST(FileSizeLimitOnTheRunLog, IsAFailedWrite) {
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", Nested(Zigzag(100, 0), 2, 10));
  RunOptions options;
  options.fileSizeLimit = 64 * 1024;
  const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "-", "in.dxf"}, dir.path(), options);
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("dxfcut: cannot write the run log log.txt: File too large")) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "log.txt").size(), std::size_t{64 * 1024});
}

struct LinkCase {
  const char* name;
  bool oldTarget;  // the link's target exists before the run
  bool failing;    // the save runs into a file-size limit
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class SymlinkOutput : public testing::TestWithParam<LinkCase> {};

TEST_P(SymlinkOutput, ReplacesTheTargetAndKeepsTheLink) {
  const LinkCase& c = GetParam();
  const ScratchDir dir;
  fs::create_directory(dir / "real");
  WriteBytes(dir / "in.dxf", c.failing ? Nested(Zigzag(100, 0), 2, 10) : kTwoLines);
  if (c.oldTarget) WriteBytes(dir / "real/prog.txt", kOldProgram);
  fs::create_symlink("real/prog.txt", dir / "link.txt");
  RunOptions options;
  if (c.failing) options.fileSizeLimit = 64 * 1024;
  const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "link.txt", "in.dxf"}, dir.path(), options);
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, c.failing ? 2 : 0) << run.err;
  ASSERT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(fs::read_symlink(dir / "link.txt"), "real/prog.txt");
  if (c.failing) {
    EXPECT_TRUE(run.HasErrLine("Can't write file: link.txt")) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "real/prog.txt"), kOldProgram);
  } else {
    EXPECT_TRUE(run.HasErrLine("link.txt")) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "real/prog.txt"), kTwoLinesGcode);
  }
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
  EXPECT_EQ(Temporaries(dir / "real"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Table, SymlinkOutput,
                         testing::Values(LinkCase{"ReplacesTheTarget", true, false},
                                         LinkCase{"CreatesTheMissingTarget", false, false},
                                         LinkCase{"FailedSaveLeavesLinkAndTarget", true, true}),
                         CaseName<LinkCase>);

// Two runs save different programs to one name at the same time: the last
// rename wins, and the file is one of the programs whole (once it was one
// program with the other's tail and NUL bytes between).
TEST(ConcurrentSaves, LeaveOneWholeProgram) {
  const ScratchDir dir;
  // 10^5 lines each; the second drawing's moves lie an inch higher.
  WriteBytes(dir / "a.dxf", Nested(Zigzag(100, 0), 3, 10));
  WriteBytes(dir / "b.dxf", Nested(Zigzag(100, 1), 3, 10));
  for (const char* name : {"a", "b"}) {
    const std::string input = std::string(name) + ".dxf";
    const CliRun run = RunDxfcut({"--log", std::string(name) + ".log", "-o", std::string(name) + ".ref", input},
                                 dir.path());
    ASSERT_EQ(run.exitStatus, 0) << run.err;
  }
  const std::string a = ReadFileBytes(dir / "a.ref");
  const std::string b = ReadFileBytes(dir / "b.ref");
  ASSERT_NE(a, b);

  std::atomic<int> running{2};
  CliRun runA;
  CliRun runB;
  const auto start = [&](CliRun& run, const std::string& name) {
    return std::thread([&run, &running, &dir, name] {
      run = RunDxfcut({"--log", name + ".log", "-o", "out.txt", name + ".dxf"}, dir.path());
      --running;
    });
  };
  std::thread first = start(runA, "a");
  std::thread second = start(runB, "b");
  // Both saves were under way at once, or the test proves nothing.
  bool overlapped = false;
  WaitFor(
      [&] {
        overlapped = overlapped || TemporariesOf(dir.path(), "out.txt") >= 2;
        return overlapped || running == 0;
      },
      60);
  first.join();
  second.join();
  EXPECT_TRUE(overlapped);
  EXPECT_EQ(runA.exitStatus, 0) << runA.err;
  EXPECT_EQ(runB.exitStatus, 0) << runB.err;
  const std::string out = ReadFileBytes(dir / "out.txt");
  EXPECT_TRUE(out == a || out == b) << "a mixture of " << out.size() << " bytes; the programs have " << a.size()
                                    << " and " << b.size();
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
}

// ---- the environment --------------------------------------------------------

const std::string kMissingBlock = Drawing("", InsertEntity("NOPE"));

struct LogCase {
  const char* name;
  bool fifo;    // quon.txt is a FIFO no one reads; else a file another run holds locked
  bool errors;  // the drawing has errors
};

void PrintTo(const LogCase& c, std::ostream* out) { *out << c.name; }

class UnusableRunLog : public testing::TestWithParam<LogCase> {};

TEST_P(UnusableRunLog, RunGoesOnWithoutIt) {
  const LogCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", c.errors ? kMissingBlock : kTwoLines);
  const std::string other = "Parsing file: other.dxf\r\n";
  int held = -1;
  if (c.fifo) {
    ASSERT_EQ(mkfifo((dir / "quon.txt").c_str(), 0644), 0);
  } else {
    WriteBytes(dir / "quon.txt", other);
    held = open((dir / "quon.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
  }
  // A hang shows as a timeout, not as a test that never ends.
  const DefaultEnv timeout("DXFCUT_TEST_TIMEOUT", "20");
  const CliRun run = RunDxfcut({"in.dxf"}, dir.path());
  if (held >= 0) close(held);
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, c.errors ? 1 : 0) << run.err;
  EXPECT_TRUE(run.HasErrLine(c.fifo ? "dxfcut: the run log quon.txt is not a regular file; going on without it"
                                    : "dxfcut: the run log quon.txt is in use by another run; going on without it"))
      << run.err;
  if (c.errors) {
    // The warning must not send the operator to a log that was not written.
    EXPECT_TRUE(run.HasErrLine("DXF Convert: File has errors. No run log was written.")) << run.err;
    EXPECT_FALSE(PathExists(dir / "in.TXT"));
  } else {
    EXPECT_EQ(ReadFileBytes(dir / "in.TXT"), kTwoLinesGcode);
  }
  if (!c.fifo) {
    EXPECT_EQ(ReadFileBytes(dir / "quon.txt"), other);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, UnusableRunLog,
                         testing::Values(LogCase{"FifoClean", true, false}, LogCase{"FifoWithErrors", true, true},
                                         LogCase{"LockedClean", false, false},
                                         LogCase{"LockedWithErrors", false, true}),
                         CaseName<LogCase>);

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct ClosedCase {
  const char* name;
  int fd;
  std::vector<std::string> args;
  int status;
  std::string log;    // the whole run log
  std::string gcode;  // line.TXT; "" when none may appear
};

void PrintTo(const ClosedCase& c, std::ostream* out) { *out << c.name; }

class ClosedDescriptor : public testing::TestWithParam<ClosedCase> {};

// Once, with descriptor 1 closed, the run log opened as descriptor 1 and
// "-o -" wrote the program into it.
TEST_P(ClosedDescriptor, IsNeverTakenByAFile) {
  const ClosedCase& c = GetParam();
  const ScratchDir dir;
  fs::copy_file(TEST_DATA_DIR "/cli/line.dxf", dir / "line.dxf");
  RunOptions options;
  options.closedDescriptors = {c.fd};
  const CliRun run = RunDxfcut(c.args, dir.path(), options);
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "quon.txt"), c.log);
  if (c.gcode.empty()) {
    EXPECT_FALSE(PathExists(dir / "line.TXT"));
  } else {
    EXPECT_EQ(ReadFileBytes(dir / "line.TXT"), c.gcode);
  }
}

// Standard input and output closed, and no descriptor above 0 to be had: the
// output cannot be filled, so the run opens nothing at all.
TEST(ClosedDescriptor, ThatCannotBeFilledStopsTheRun) {
  if (std::getenv("DXFCUT_TEST_RUNNER") != nullptr) GTEST_SKIP() << "the runner needs descriptors of its own";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's start-up wants descriptors of its own";
#endif
#if __has_include(<valgrind/valgrind.h>)
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "memcheck keeps the descriptor limit from the child it starts";
#endif
  const ScratchDir dir;
  fs::copy_file(TEST_DATA_DIR "/cli/line.dxf", dir / "line.dxf");
  RunOptions options;
  options.closedDescriptors = {0, 1};
  options.descriptorLimit = 1;
  const CliRun run = RunDxfcut({"line.dxf"}, dir.path(), options);
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "dxfcut: a standard descriptor is closed and /dev/null cannot be opened in its place\n");
  EXPECT_FALSE(PathExists(dir / "quon.txt"));
  EXPECT_FALSE(PathExists(dir / "line.TXT"));
}

const std::string kLineLog = ReadFileBytes(TEST_DATA_DIR "/cli/line.quon.txt");
const std::string kLineGcode = ReadFileBytes(TEST_DATA_DIR "/cli/line.TXT");

INSTANTIATE_TEST_SUITE_P(
    Table, ClosedDescriptor,
    testing::Values(
        // Writing to the closed standard output fails: the log says so and holds no G-code.
        ClosedCase{"StandardOutputWithDashO", 1, {"-o", "-", "line.dxf"}, 2,
                   Replaced(kLineLog, "Save to line.TXT", "Save to /dev/stdout") + "Can't write file /dev/stdout\r\n",
                   ""},
        ClosedCase{"StandardOutput", 1, {"line.dxf"}, 0, kLineLog, kLineGcode},
        ClosedCase{"StandardError", 2, {"line.dxf"}, 0, kLineLog, kLineGcode},
        ClosedCase{"StandardInput", 0, {"line.dxf"}, 0, kLineLog, kLineGcode}),
    CaseName<ClosedCase>);

// A layer name that sets the terminal's title: "9" makes it layer 9, which
// has no feed, so the name is shown in an error line.
const std::string kTitleLayer = "9\x1b]0;title\x07";
const std::string kTitleDrawing = Drawing("", LineEntity(kTitleLayer, "0", "0", "1", "0"));

// What a pseudo-terminal's other end received, until it stays quiet.
std::string Drain(int master) {
  std::string text;
  char buffer[4096];
  pollfd ready{master, POLLIN, 0};
  while (poll(&ready, 1, 200) > 0) {
    const ssize_t got = read(master, buffer, sizeof(buffer));
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// dxfcut run with its standard error on a pseudo-terminal; what it showed there.
std::string OnTerminal(const std::vector<std::string>& args, const ScratchDir& dir, CliRun& run) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty";
    return {};
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  // Raw: the bytes arrive as written, LF not made CR LF.
  termios mode {};
  tcgetattr(slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(slave, TCSANOW, &mode);
  RunOptions options;
  options.stderrFd = slave;
  run = RunDxfcut(args, dir.path(), options);
  std::string shown = Drain(master);
  close(slave);
  close(master);
  return shown;
}

TEST(TerminalEscapes, ReachATerminalAsText) {
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kTitleDrawing);
  CliRun run;
  const std::string shown = OnTerminal({"--log", "log.txt", "in.dxf"}, dir, run);
  ASSERT_EQ(CrashReport(run), "") << shown;
  EXPECT_EQ(run.exitStatus, 1) << shown;
  EXPECT_NE(shown.find("**ERROR** Layer 9\\x1b]0;title\\x07 has no feed rate\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
}

// File names in dxfcut's own lines once drove the terminal.
TEST(TerminalEscapes, FileNamesInDxfcutsOwnLines) {
  const std::string title = "\x1b]0;title\x07";
  const std::string shownTitle = "\\x1b]0;title\\x07";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string line;
  } cases[] = {
      {"missing input", {"--log", "log.txt", "gone" + title + ".dxf"}, 2,
       "dxfcut: cannot read gone" + shownTitle + ".dxf: No such file or directory\n"},
      {"drawing with errors", {"--log", "log.txt", "in" + title + ".dxf"}, 1,
       "dxfcut: no G-code written for in" + shownTitle + ".dxf (--force writes it)\n"},
      {"missing profile", {"--profile", "shop" + title + ".toml", "in.dxf"}, 2,
       "dxfcut: shop" + shownTitle + ".toml: cannot be read: No such file or directory\n"},
      {"input the output", {"-o", "in" + title + ".dxf", "in" + title + ".dxf"}, 2, "in" + shownTitle + ".dxf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", kTitleDrawing);
    WriteBytes(dir / ("in" + title + ".dxf"), kTitleDrawing);
    CliRun run;
    const std::string shown = OnTerminal(c.args, dir, run);
    ASSERT_EQ(CrashReport(run), "") << shown;
    EXPECT_EQ(run.exitStatus, c.status) << shown;
    EXPECT_NE(shown.find(c.line), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(shown.find('\x07'), std::string::npos) << shown;
  }
}

TEST(TerminalEscapes, FilesKeepTheBytes) {
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kTitleDrawing);
  const CliRun run = RunDxfcut({"--log", "log.txt", "in.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::string line = "**ERROR** Layer " + kTitleLayer + " has no feed rate";
  EXPECT_TRUE(run.HasErrLine(line)) << run.err;
  EXPECT_EQ(CountLines(ReadFileBytes(dir / "log.txt"), line), 1u);
}

// ---- points 2 and 3: blocks -------------------------------------------------

// Square of four lines from the origin and back: repeats need no entry move,
// so the program has exactly 4 x 10^3 move lines.
const std::string kSquare = "0\nPOLYLINE\n8\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nVERTEX\n10\n1\n20\n0\n"
                            "0\nVERTEX\n10\n1\n20\n1\n0\nVERTEX\n10\n0\n20\n1\n0\nVERTEX\n10\n0\n20\n0\n0\nSEQEND\n";
const std::string kFourThousand = Nested(kSquare, 3, 10);
// 40 blocks each inserting the next 10 times: 10^39 move lines, more than 2^64.
const std::string kRunaway = Nested(LineEntity("1", "0", "0", "1", "0"), 39, 10);

struct LimitCase {
  const char* name;
  const std::string* drawing;
  std::vector<std::string> args;  // before the input
  bool lowProfile;                // --profile with max_moves = 3999
  int status;
  std::string errLine;  // a line standard error must hold
  bool gcode;           // a program of 4000 move lines is written
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class MoveLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(MoveLimit, IsCheckedBeforeAnythingIsWritten) {
  const LimitCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", *c.drawing);
  std::vector<std::string> args = c.args;
  if (c.lowProfile) {
    const std::string classic = ReadFileBytes(PROFILES_DIR "/classic.toml");
    ASSERT_NE(classic.find("max_moves = 10000000"), std::string::npos);
    WriteBytes(dir / "low.toml", Replaced(classic, "max_moves = 10000000", "max_moves = 3999"));
    args.insert(args.end(), {"--profile", "low.toml"});
  }
  args.insert(args.end(), {"--log", "log.txt", "in.dxf"});
  // A runaway save is ended by the timeout rather than by a full disk.
  const DefaultEnv timeout("DXFCUT_TEST_TIMEOUT", "20");
  const CliRun run = RunDxfcut(args, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  EXPECT_TRUE(run.HasErrLine(c.errLine)) << run.err;
  const std::string log = ReadFileBytes(dir / "log.txt");
  if (c.gcode) {
    EXPECT_EQ(MoveLines(ReadFileBytes(dir / "in.TXT")), 4000u);
  } else {
    EXPECT_FALSE(PathExists(dir / "in.TXT"));
    EXPECT_EQ(log.find("Save to"), std::string::npos);
    // Both logs say why.
    EXPECT_EQ(CountLines(log, run.ErrLineStartingWith("**ERROR** The program would have ")), 1u) << run.err;
  }
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoveLimit,
    testing::Values(
        LimitCase{"Runaway", &kRunaway, {}, false, 1,
                  "**ERROR** The program would have more than 18446744073709551615 move lines, more than the limit of "
                  "10000000",
                  false},
        // --force writes a program with errors, but never one over the limit: it would fill the disk.
        LimitCase{"RunawayForced", &kRunaway, {"--force"}, false, 1,
                  "dxfcut: no G-code written for in.dxf: its program is over the move limit, which --force does not "
                  "lift (--max-moves N does)",
                  false},
        LimitCase{"RunawayForcedToStandardOutput", &kRunaway, {"--force", "-o", "-"}, false, 1,
                  "dxfcut: no G-code written for in.dxf: its program is over the move limit, which --force does not "
                  "lift (--max-moves N does)",
                  false},
        LimitCase{"UnderTheDefault", &kFourThousand, {}, false, 0, "Cutting line complete, no errors.", true},
        LimitCase{"LoweredByOption", &kFourThousand, {"--max-moves", "3999"}, false, 1,
                  "**ERROR** The program would have 4000 move lines, more than the limit of 3999", false},
        LimitCase{"AtTheLimit", &kFourThousand, {"--max-moves", "4000"}, false, 0, "Cutting line complete, no errors.",
                  true},
        LimitCase{"LoweredByProfile", &kFourThousand, {}, true, 1,
                  "**ERROR** The program would have 4000 move lines, more than the limit of 3999", false},
        LimitCase{"OptionOverridesProfile", &kFourThousand, {"--max-moves", "4000"}, true, 0,
                  "Cutting line complete, no errors.", true}),
    CaseName<LimitCase>);

// ---- drawings a count made before placing once let past the limit ---------

// A BLOCK of today's drawings: group 2 names it.
std::string ModernBlock(const std::string& name, const std::string& body) {
  return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n0\n20\n0\n" + body + "0\nENDBLK\n";
}

// An INSERT of today's drawings: scales and a columns x rows array 1 mm apart.
std::string ModernInsert(const std::string& block, int columns, int rows, const std::string& scaleY = "1") {
  return "0\nINSERT\n8\n0\n2\n" + block + "\n10\n0\n20\n0\n41\n1\n42\n" + scaleY + "\n70\n" +
         std::to_string(columns) + "\n71\n" + std::to_string(rows) + "\n44\n1\n45\n1\n";
}

std::string Circle(const std::string& radius) { return "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n" + radius + "\n"; }

// A holds 10^4 lines and B; B holds A and a line. Counted once, B was the
// line alone (A was still being counted); placed through the 100 copies of
// B in N, each copy holds A: about 10^6 lines.
const std::string kClassicCycle = Drawing(
    BlockDef("L0", Repeat(LineEntity("1", "0", "0", "1", "0"), 10)) + BlockDef("L1", Repeat(InsertEntity("L0"), 10)) +
        BlockDef("L2", Repeat(InsertEntity("L1"), 10)) + BlockDef("L3", Repeat(InsertEntity("L2"), 10)) +
        BlockDef("A", InsertEntity("L3") + InsertEntity("B")) +
        BlockDef("B", InsertEntity("A") + LineEntity("1", "0", "0", "1", "0")) +
        BlockDef("M", Repeat(InsertEntity("B"), 10)) + BlockDef("N", Repeat(InsertEntity("M"), 10)),
    InsertEntity("A") + InsertEntity("N"));
// 10^6 copies of an empty block: no move, but a G21 line each.
const std::string kEmptyCopies = Nested("", 6, 10);
// 30 x 30 copies of B, each with 30 x 30 copies of A, which holds B again.
const std::string kModernCycle = Drawing(ModernBlock("A", Circle("0.3") + ModernInsert("B", 1, 1)) +
                                             ModernBlock("B", Circle("0.3") + ModernInsert("A", 30, 30)) +
                                             ModernBlock("X", ModernInsert("B", 30, 30)),
                                         ModernInsert("A", 1, 1) + ModernInsert("X", 1, 1));
// A circle stretched threefold is an ellipse of dozens of arcs; 10^4 copies.
const std::string kStretched = Drawing(ModernBlock("C", Circle("50")), ModernInsert("C", 100, 100, "3"));

struct BypassCase {
  const char* name;
  const std::string* drawing;
  std::vector<std::string> args;  // before the input
  std::string errLine;            // the refusal, with its count
};

void PrintTo(const BypassCase& c, std::ostream* out) { *out << c.name; }

class LimitBypass : public testing::TestWithParam<BypassCase> {};

TEST_P(LimitBypass, IsRefusedWithItsCount) {
  const BypassCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", *c.drawing);
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--max-moves", "100000", "--log", "log.txt", "-o", "out.nc", "in.dxf"});
  const DefaultEnv timeout("DXFCUT_TEST_TIMEOUT", "20");
  const CliRun run = RunDxfcut(args, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_TRUE(run.HasErrLine(c.errLine)) << run.err;
  EXPECT_EQ(CountLines(ReadFileBytes(dir / "log.txt"), c.errLine), 1u);
  EXPECT_FALSE(PathExists(dir / "out.nc"));
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LimitBypass,
    testing::Values(
        BypassCase{"ClassicBlockCycle", &kClassicCycle, {},
                   "**ERROR** The program would have at least 100009 move lines, more than the limit of 100000"},
        BypassCase{"ClassicEmptyCopies", &kEmptyCopies, {},
                   "**ERROR** The program would place its blocks more than 100000 times, more than the move limit "
                   "allows"},
        BypassCase{"ModernBlockCycle", &kModernCycle, {"--profile", "grbl", "--force"},
                   "**ERROR** The program would place its blocks more than 100000 times, more than the move limit "
                   "allows"},
        BypassCase{"UnequalScale", &kStretched, {"--profile", "grbl", "--force"},
                   "**ERROR** The program would have at least 100001 move lines, more than the limit of 100000"}),
    CaseName<BypassCase>);

// Blocks in a cycle make what the walk writes in each context: A holds two
// squares and B, B one square and A. From the top, A writes 8 + 4 and each
// B 4 + 8: 36 move lines in all (counted once per block, 20).
const std::string kCycleOfSquares =
    Drawing(BlockDef("A", kSquare + kSquare + InsertEntity("B")) + BlockDef("B", kSquare + InsertEntity("A")),
            InsertEntity("A") + InsertEntity("B") + InsertEntity("B"));

TEST(MoveLimit, CountsBlocksInCyclesAsTheyAreWritten) {
  for (const auto& [limit, written] : {std::pair{"36", true}, std::pair{"35", false}}) {
    SCOPED_TRACE(limit);
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", kCycleOfSquares);
    const CliRun run = RunDxfcut({"--force", "--max-moves", limit, "--log", "log.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(PathExists(dir / "in.TXT"), written) << run.err;
    if (written) {
      EXPECT_EQ(MoveLines(ReadFileBytes(dir / "in.TXT")), 36u);
    } else {
      EXPECT_TRUE(run.HasErrLine("**ERROR** The program would have at least 36 move lines, more than the limit of 35"))
          << run.err;
    }
  }
}

struct BlockCase {
  const char* name;
  std::string drawing;
  std::vector<std::string> args;
  int status;
  // Lines standard error must hold exactly this often.
  std::vector<std::pair<std::string, std::size_t>> errLines;
  bool gcode;  // in.TXT is written
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class BlockStructure : public testing::TestWithParam<BlockCase> {};

TEST_P(BlockStructure, IsReportedOncePerName) {
  const BlockCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", c.drawing);
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--log", "log.txt", "in.dxf"});
  const CliRun run = RunDxfcut(args, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, c.status) << run.err;
  const std::string log = ReadFileBytes(dir / "log.txt");
  for (const auto& [line, times] : c.errLines) {
    EXPECT_EQ(CountLines(run.err, line), times) << line << "\n" << run.err;
    // The conversion's error lines go to the run log as well.
    if (line.starts_with("**ERROR**")) {
      EXPECT_EQ(CountLines(log, line), times) << line;
    }
  }
  EXPECT_EQ(PathExists(dir / "in.TXT"), c.gcode);
}

const std::string kNotFound = "**ERROR** Block not found: NOPE";
const std::string kNoGcode = "dxfcut: no G-code written for in.dxf (--force writes it)";
// Two blocks that insert each other 50 times, each inserted at the top.
const std::string kMutual = Drawing(BlockDef("A", Repeat(InsertEntity("B"), 50)) +
                                        BlockDef("B", Repeat(InsertEntity("A"), 50)),
                                    InsertEntity("A") + InsertEntity("B"));

INSTANTIATE_TEST_SUITE_P(
    Table, BlockStructure,
    testing::Values(
        // Once reported as success, with a program of "G21" alone.
        BlockCase{"MissingBlock", kMissingBlock, {}, 1, {{kNotFound, 1}, {kNoGcode, 1}}, false},
        BlockCase{"MissingInsideABlock",
                  Drawing(BlockDef("OUTER", InsertEntity("NOPE")), InsertEntity("OUTER")),
                  {},
                  1,
                  {{kNotFound, 1}},
                  false},
        // Not on the cutting line: not in the program either.
        BlockCase{"MissingInUnusedBlock",
                  Drawing(BlockDef("UNUSED", InsertEntity("NOPE")), LineEntity("1", "0", "0", "1", "0")),
                  {},
                  0,
                  {{kNotFound, 0}, {"Cutting line complete, no errors.", 1}},
                  true},
        // 1 000 INSERTs once gave 1 000 boxes at save time.
        BlockCase{"ThousandMissingForced",
                  Drawing("", Repeat(InsertEntity("NOPE"), 1000)),
                  {"--force"},
                  1,
                  {{kNotFound, 1}, {"Block not found: NOPE", 1}, {"Saved to:", 1}},
                  true},
        BlockCase{"TwoNamesMissingForced",
                  Drawing("", Repeat(InsertEntity("NOPE") + InsertEntity("GONE"), 500)),
                  {"--force"},
                  1,
                  {{kNotFound, 1},
                   {"**ERROR** Block not found: GONE", 1},
                   {"Blocks not found: NOPE, GONE", 1},
                   {"Block not found: NOPE", 0},
                   {"Block not found: GONE", 0}},
                  true},
        // 1 000 names once gave 1 000 boxes: one names the first 20.
        BlockCase{"ThousandNamesMissingForced",
                  Drawing("", [] {
                    std::string inserts;
                    for (int i = 0; i < 1000; ++i) inserts += InsertEntity("N" + std::to_string(1000 + i));
                    return inserts;
                  }()),
                  {"--force"},
                  1,
                  {{"**ERROR** Block not found: N1999", 1},
                   {"Blocks not found: N1000, N1001, N1002, N1003, N1004, N1005, N1006, N1007, N1008, N1009, "
                    "N1010, N1011, N1012, N1013, N1014, N1015, N1016, N1017, N1018, N1019 and 980 more",
                    1},
                   {"Saved to:", 1}},
                  true},
        // 2 500 boxes once.
        BlockCase{"BlocksInsertingEachOther",
                  kMutual,
                  {},
                  0,
                  {{"Block refers to itself: A", 1}, {"Block refers to itself: B", 1}, {"Saved to:", 1}},
                  true}),
    CaseName<BlockCase>);

// ---- point 5: numbers ---------------------------------------------------------

struct NumberCase {
  const char* name;
  const char* inches;  // x of a LINE from the origin, in inches
  const char* word;    // the X word expected, written by hand
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class CoordinateText : public testing::TestWithParam<NumberCase> {};

TEST_P(CoordinateText, IsFixedPointWithTwoDecimals) {
  const NumberCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", Drawing("", LineEntity("1", "0", "0", c.inches, "0")));
  const CliRun run = RunDxfcut({"--log", "log.txt", "in.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "in.TXT"), std::string("G21\r\nG1 ") + c.word + " Y0 F10\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CoordinateText,
    testing::Values(
        // Under 10 000 mm: the bytes of six significant digits.
        NumberCase{"Hundredth", "0.000393700787", "X0.01"}, NumberCase{"OneInch", "1", "X25.4"},
        NumberCase{"HalfInch", "0.5", "X12.7"}, NumberCase{"MinusOneInch", "-1", "X-25.4"},
        // 3.175 and -3.175 mm: halves round up.
        NumberCase{"EighthRoundsUp", "0.125", "X3.18"}, NumberCase{"MinusEighthRoundsUp", "-0.125", "X-3.17"},
        NumberCase{"UnderAHundredthIsZero", "0.0001", "X0"},
        NumberCase{"JustUnderTenMetres", "393.7003937", "X9999.99"},
        // From 10 m on, six significant digits dropped the second decimal.
        NumberCase{"OverTenMetres", "400.12283465", "X10163.12"},
        NumberCase{"TwelveMetres", "486.05", "X12345.67"},
        // 40 000 inches was X1.016e+06, which LinuxCNC rejects.
        NumberCase{"FortyThousandInches", "40000", "X1016000"},
        NumberCase{"RoundsToAMillion", "39370.0787", "X1000000"},
        NumberCase{"HundredKilometres", "4000000", "X101600000"}),
    CaseName<NumberCase>);

// Arcs far out: X, Y, I and J all fixed-point.
TEST(CoordinateText, ArcWordsAreFixedPoint) {
  const ScratchDir dir;
  // Quarter circle of radius 400.12283465 in (10163.12 mm) about the origin.
  WriteBytes(dir / "in.dxf",
             Drawing("", "0\nARC\n8\n1\n10\n0\n20\n0\n40\n400.12283465\n50\n0\n51\n90\n"));
  const CliRun run = RunDxfcut({"--log", "log.txt", "in.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "in.TXT"), "G21\r\nG0 X10163.12 Y0\r\nG3 X0 Y10163.12 I-10163.12 J0 F10\r\n");
}

// ---- point 6: inputs that are no files -------------------------------------------

struct DeviceInputCase {
  const char* name;
  const char* input;
  bool drawingOnStdin;  // else standard input is /dev/null
  std::string errLine;
};

void PrintTo(const DeviceInputCase& c, std::ostream* out) { *out << c.name; }

class DeviceInput : public testing::TestWithParam<DeviceInputCase> {};

TEST_P(DeviceInput, NeedsAnOutputName) {
  const DeviceInputCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "drawing", kTwoLines);
  ASSERT_EQ(mkfifo((dir / "pipe.dxf").c_str(), 0644), 0);
  fs::create_symlink("/dev/stdin", dir / "stdin.dxf");
  const bool stray = PathExists("/dev/stdin.TXT") || PathExists("/dev/null.TXT");
  RunOptions options;
  if (c.drawingOnStdin) options.stdinPath = dir / "drawing";
  const CliRun run = RunDxfcut({c.input}, dir.path(), options);
  // As root, "/dev/stdin.TXT" was once created.
  if (!stray) {
    for (const char* name : {"/dev/stdin.TXT", "/dev/null.TXT"}) {
      EXPECT_FALSE(PathExists(name)) << name;
      std::error_code ignored;
      fs::remove(name, ignored);
    }
  }
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_EQ(run.err, c.errLine + "\n");
  // Nothing ran, so nothing was written: a run that refused its every input once emptied the run log.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"drawing", "pipe.dxf", "stdin.dxf"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceInput,
    testing::Values(
        DeviceInputCase{"StandardInputFromADevice", "/dev/stdin", false,
                        "dxfcut: /dev/stdin is not a regular file: give -o FILE for its G-code; /dev/stdin is skipped"},
        // Standard input from a file: /dev/stdin leads to a regular file, so it once passed as one and
        // "/dev/stdin.TXT" was derived from its name.
        DeviceInputCase{"StandardInputFromAFile", "/dev/stdin", true,
                        "dxfcut: /dev/stdin names a device or a descriptor: give -o FILE for its G-code; /dev/stdin is "
                        "skipped"},
        DeviceInputCase{"DescriptorName", "/dev/fd/0", true,
                        "dxfcut: /dev/fd/0 names a device or a descriptor: give -o FILE for its G-code; /dev/fd/0 is "
                        "skipped"},
        DeviceInputCase{"LinkToStandardInput", "stdin.dxf", true,
                        "dxfcut: stdin.dxf names a device or a descriptor: give -o FILE for its G-code; stdin.dxf is "
                        "skipped"},
        DeviceInputCase{"Fifo", "pipe.dxf", false,
                        "dxfcut: pipe.dxf is not a regular file: give -o FILE for its G-code; pipe.dxf is skipped"}),
    CaseName<DeviceInputCase>);

TEST(DeviceInput, ConvertsWithAnOutputName) {
  const ScratchDir dir;
  WriteBytes(dir / "drawing", kTwoLines);
  RunOptions options;
  options.stdinPath = dir / "drawing";
  CliRun run = RunDxfcut({"-o", "out.txt", "--log", "log.txt", "/dev/stdin"}, dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), kTwoLinesGcode);

  // A FIFO: a writer feeds it once dxfcut opens it for reading.
  ASSERT_EQ(mkfifo((dir / "pipe.dxf").c_str(), 0644), 0);
  std::thread writer([&dir] {
    int fd = -1;
    // Without a reader a non-blocking open fails, so a run that never reads cannot hang the writer.
    WaitFor([&] { return (fd = open((dir / "pipe.dxf").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 20);
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    const ssize_t written = write(fd, kTwoLines.data(), kTwoLines.size());
    static_cast<void>(written);
    close(fd);
  });
  run = RunDxfcut({"-o", "pipe.txt", "--log", "log.txt", "pipe.dxf"}, dir.path());
  writer.join();
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "pipe.txt"), kTwoLinesGcode);
}

TEST(UnreadableInput, AddsTheSystemsReason) {
  const ScratchDir dir;
  fs::create_symlink("loop.dxf", dir / "loop.dxf");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"gone.dxf", "No such file or directory"}, {"loop.dxf", "Too many levels of symbolic links"}};
  for (const auto& [input, reason] : cases) {
    SCOPED_TRACE(input);
    const CliRun run = RunDxfcut({"--log", "log.txt", input}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_TRUE(run.HasErrLine("File not found: " + input)) << run.err;
    EXPECT_TRUE(run.HasErrLine("dxfcut: cannot read " + input + ": " + reason)) << run.err;
  }
}

// ---- point 7: layer names that are no numbers ------------------------------------

TEST(NamedLayers, AreWarnedOncePerName) {
  // A chain over layers "CUT" (twice), "cut" and 1.
  const std::string chain = LineEntity("CUT", "0", "0", "1", "0") + LineEntity("CUT", "1", "0", "1", "1") +
                            LineEntity("cut", "1", "1", "2", "1") + LineEntity("1", "2", "1", "2", "2");
  const std::string warnCut = "**WARNING** Layer CUT is not a number: its entities are read as layer 0, rapid moves";
  const std::string warnLower = "**WARNING** Layer cut is not a number: its entities are read as layer 0, rapid moves";
  for (const bool errors : {false, true}) {
    SCOPED_TRACE(errors ? "with a missing block" : "clean");
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", Drawing("", chain + (errors ? InsertEntity("NOPE") : "")));
    const CliRun run = RunDxfcut({"--log", "log.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    // A warning, not an error: the status is the drawing's own.
    EXPECT_EQ(run.exitStatus, errors ? 1 : 0) << run.err;
    const std::string log = ReadFileBytes(dir / "log.txt");
    for (const std::string& line : {warnCut, warnLower}) {
      EXPECT_EQ(CountLines(run.err, line), 1u) << run.err;
      EXPECT_EQ(CountLines(log, line), 1u) << line;
    }
    if (!errors) {
      EXPECT_EQ(ReadFileBytes(dir / "in.TXT"),
                "G21\r\nG0 X25.4 Y0 F100\r\nG0 X25.4 Y25.4\r\nG0 X50.8 Y25.4\r\nG1 X50.8 Y50.8 F10\r\n");
    }
  }
}

}  // namespace
}  // namespace dxfcut::test
