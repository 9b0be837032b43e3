// SPDX-License-Identifier: MIT
// A save in a child process ended from outside (signal, size limit, memory)
// or racing another save: the target holds an old or a new complete program.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#include <gtest/gtest.h>

#include "io/atomic_file.h"
#include "io/live_temporaries.h"
#include "scratch.h"

namespace dxfcut {
namespace {

using test::Child;
using test::ReadFileBytes;
using test::ScratchDir;
using test::WriteBytes;

constexpr char kOld[] = "G21\r\nG0 X0 Y0\r\nG1 X10 Y10 F100\r\n";

// 64 KiB of move lines, numbered so that a mixture of two would show.
std::string Chunk(char tag) {
  std::string chunk;
  for (int line = 0; chunk.size() < 64 * 1024; ++line) {
    chunk += tag;
    chunk += std::to_string(line) + " G1 X25.4 Y12.7 F10\r\n";
  }
  return chunk;
}

class SaveInChild : public testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(target_, kOld);
    // Core files from the children's deaths would land beside the test.
    rlimit no_core{0, 0};
    ::getrlimit(RLIMIT_CORE, &saved_core_);
    ::setrlimit(RLIMIT_CORE, &no_core);
  }
  void TearDown() override { ::setrlimit(RLIMIT_CORE, &saved_core_); }

  void ExpectOldFileAlone() {
    EXPECT_EQ(ReadFileBytes(target_), kOld);
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"PART.TXT"});
  }

  ScratchDir dir_;
  const std::string target_ = dir_ / "PART.TXT";
  rlimit saved_core_{};
};

// A child starts from the dispositions and mask the test run inherited: under
// nohup SIGHUP is ignored, in a background job of a script SIGINT is, and a
// signal the test sends would then never end the child. Each child that
// expects a signal's default action sets it itself.
void DefaultDispositions(std::initializer_list<int> signal_numbers) {
  sigset_t unblock;
  sigemptyset(&unblock);
  for (int signal_number : signal_numbers) {
    if (::signal(signal_number, SIG_DFL) == SIG_ERR) _exit(13);
    sigaddset(&unblock, signal_number);
  }
  if (::sigprocmask(SIG_UNBLOCK, &unblock, nullptr) != 0) _exit(13);
}

// Bounds a child's wait for a signal: one that never comes ends it by SIGALRM,
// which fails the test instead of hanging it.
constexpr unsigned kSignalWaitSeconds = 300;

// Opens the target by a relative name, then leaves the directory: the record
// the signal handler uses must not depend on the working directory.
void OpenFromInside(AtomicFile& file, const ScratchDir& dir) {
  if (::chdir(dir.path().c_str()) != 0 || !file.Open("PART.TXT").ok() || ::chdir("/") != 0) _exit(10);
}

struct SignalCase {
  int signal_number;
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class InterruptedSave : public SaveInChild, public testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptedSave, LeavesOldFileAndNoTemporary) {
  const int signal_number = GetParam().signal_number;
  Child child([&](int report, int) {
    DefaultDispositions({SIGTERM, SIGINT, SIGHUP});
    InstallCleanupOnSignals();
    AtomicFile file;
    OpenFromInside(file, dir_);
    std::ostream out(file.Buffer());
    const std::string chunk = Chunk('A');
    for (int i = 0; i < 16; ++i) out << chunk;
    out.flush();
    test::Report(report, "w");
    ::alarm(kSignalWaitSeconds);
    // Up to 64 MiB more, then wait: the signal comes while this is written.
    for (int i = 0; i < 1024 && out; ++i) out << chunk;
    for (;;) ::pause();
  });
  ASSERT_EQ(child.ReadByte(), 'w');
  EXPECT_EQ(dir_.Names().size(), 2u) << "the child's temporary file is not there to be removed";
  ASSERT_EQ(::kill(child.pid(), signal_number), 0);
  const int status = child.Wait();
  EXPECT_EQ(test::DescribeStatus(status), test::KilledBy(signal_number));
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), signal_number) << "not ended by the signal's default action";
  ExpectOldFileAlone();
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedSave,
                         testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                         SignalCase{SIGHUP, "SIGHUP"}),
                         [](const testing::TestParamInfo<SignalCase>& test_info) { return test_info.param.name; });

// Under nohup SIGHUP is ignored: it must stay ignored, and the save complete.
TEST_F(SaveInChild, IgnoredSignalStaysIgnored) {
  const std::string chunk = Chunk('B');
  Child child([&](int report, int go) {
    ::signal(SIGHUP, SIG_IGN);
    InstallCleanupOnSignals();
    AtomicFile file;
    OpenFromInside(file, dir_);
    std::ostream out(file.Buffer());
    out << chunk << std::flush;
    test::Report(report, "w");
    test::WaitForGo(go);
    out << chunk;
    test::Report(report, file.Commit().ok() ? "committed" : "failed");
  });
  ASSERT_EQ(child.ReadByte(), 'w');
  ASSERT_EQ(::kill(child.pid(), SIGHUP), 0);  // an ignored signal is dropped at once
  child.SendGo();
  std::string report;
  EXPECT_EQ(test::DescribeStatus(child.Wait(&report)), "exit 0");
  EXPECT_EQ(report, "committed");
  EXPECT_TRUE(ReadFileBytes(target_) == chunk + chunk) << "target holds something else";
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"PART.TXT"});
}

// As under "ulimit -f": the write fails (EFBIG) and the commit says so.
TEST_F(SaveInChild, FileSizeLimitFailsTheCommit) {
  Child child([&](int report, int) {
    ::signal(SIGXFSZ, SIG_IGN);
    InstallCleanupOnSignals();
    const rlimit limit{256 * 1024, 256 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    AtomicFile file;
    OpenFromInside(file, dir_);
    const std::string temporary = file.TemporaryPath();
    std::ostream out(file.Buffer());
    const std::string chunk = Chunk('C');
    for (int i = 0; i < 16; ++i) out << chunk;
    const CommitResult result = file.Commit();
    const bool gone = ::access(temporary.c_str(), F_OK) != 0 && errno == ENOENT;
    test::Report(report, std::string(result.status == CommitStatus::WriteFailed ? "write failed" : "other") +
                             ": " + result.reason + (gone ? ", temporary gone" : ", temporary left"));
  });
  std::string report;
  EXPECT_EQ(test::DescribeStatus(child.Wait(&report)), "exit 0");
  EXPECT_EQ(report, "write failed: File too large, temporary gone");
  ExpectOldFileAlone();
}

// With SIGXFSZ at its default the process dies of it, and takes the temporary file along.
TEST_F(SaveInChild, FileSizeSignalRemovesTheTemporary) {
  Child child([&](int, int) {
    DefaultDispositions({SIGXFSZ});
    InstallCleanupOnSignals();
    const rlimit limit{256 * 1024, 256 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    AtomicFile file;
    OpenFromInside(file, dir_);
    std::ostream out(file.Buffer());
    const std::string chunk = Chunk('D');
    for (int i = 0; i < 16; ++i) out << chunk;
    out.flush();
    _exit(12);
  });
  const int status = child.Wait();
  EXPECT_EQ(test::DescribeStatus(status), test::KilledBy(SIGXFSZ));
  ExpectOldFileAlone();
}

TEST_F(SaveInChild, OutOfMemoryRemovesTheTemporary) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports a failed allocation before any new handler runs";
#endif
#if __has_include(<valgrind/valgrind.h>)
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "memcheck's operator new aborts where it should throw";
#endif
  Child child([&](int report, int) {
    if (::dup2(report, STDERR_FILENO) < 0) _exit(11);
    InstallOutOfMemoryHandler("dxfcut");
    AtomicFile file;
    OpenFromInside(file, dir_);
    std::ostream out(file.Buffer());
    out << Chunk('E') << std::flush;
    volatile std::size_t huge = std::size_t{1} << 62;
    void* memory = ::operator new(huge);
    ::operator delete(memory);
    _exit(12);
  });
  std::string report;
  EXPECT_EQ(test::DescribeStatus(child.Wait(&report)), "exit 2");
  EXPECT_EQ(report, "dxfcut: out of memory\n");
  ExpectOldFileAlone();
}

// Each of two racing saves writes 4 MiB of its own lines; the target must end
// as one of them whole.
TEST_F(SaveInChild, ConcurrentSavesNeverMix) {
  std::string contents[2];
  for (int i = 0; i < 2; ++i) {
    const std::string chunk = Chunk(i == 0 ? 'A' : 'B');
    for (int n = 0; n < 64; ++n) contents[i] += chunk;
  }
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Child>> children;
    for (const std::string& content : contents) {
      children.push_back(std::make_unique<Child>([&](int report, int go) {
        AtomicFile file;
        if (!file.Open(target_).ok()) _exit(10);
        test::Report(report, "o");
        test::WaitForGo(go);
        std::ostream out(file.Buffer());
        const std::size_t half = content.size() / 2;
        out.write(content.data(), static_cast<std::streamsize>(half)).flush();
        ::sched_yield();
        out.write(content.data() + half, static_cast<std::streamsize>(content.size() - half));
        _exit(file.Commit().ok() ? 0 : 1);
      }));
    }
    for (auto& child : children) ASSERT_EQ(child->ReadByte(), 'o');
    for (auto& child : children) child->SendGo();
    for (auto& child : children) EXPECT_EQ(test::DescribeStatus(child->Wait()), "exit 0");
    const std::string result = ReadFileBytes(target_);
    EXPECT_TRUE(result == contents[0] || result == contents[1])
        << "target is neither save: " << result.size() << " bytes";
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{"PART.TXT"});
  }
}

TEST(LiveTemporaries, RemovedOnRequestAndRecordsKept) {
  ScratchDir dir;
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir / "PART.TXT").ok());
  RemoveLiveTemporaries();
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  const CommitResult result = file.Commit();
  EXPECT_EQ(result.status, CommitStatus::RenameFailed);
  EXPECT_EQ(result.reason, "No such file or directory");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{});
}

// A child forked during a save inherits the records; its death must not take
// the parent's temporary file.
TEST(LiveTemporaries, ForkedChildLeavesTheParentsFile) {
  ScratchDir dir;
  AtomicFile file;
  ASSERT_TRUE(file.Open(dir / "PART.TXT").ok());
  std::ostream out(file.Buffer());
  out << kOld << std::flush;
  Child child([](int, int) {
    DefaultDispositions({SIGTERM});
    InstallCleanupOnSignals();
    ::raise(SIGTERM);
  });
  EXPECT_EQ(test::DescribeStatus(child.Wait()), test::KilledBy(SIGTERM));
  EXPECT_EQ(dir.Names().size(), 1u);
  EXPECT_TRUE(file.Commit().ok());
  EXPECT_EQ(ReadFileBytes(dir / "PART.TXT"), kOld);
}

}  // namespace
}  // namespace dxfcut
