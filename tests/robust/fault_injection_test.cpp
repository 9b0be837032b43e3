// SPDX-License-Identifier: MIT
// Outputs, inputs and run logs that the system refuses, run end to end
// through dxfcut: the right box, the right exit status, and no G-code file
// that passes for complete.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dxf_text.h"
#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

// Two LINEs on layer 1: (0,0)-(1,0) and (1,0)-(1,1) inches.
const std::string kDrawing =
    DxfText().Section("ENTITIES").Line("1", "0", "0", "1", "0").Line("1", "1", "0", "1", "1").EndSec().Eof();
const std::string kGcode = "G21\r\nG1 X25.4 Y0 F10\r\nG1 X25.4 Y25.4\r\n";
const std::string kEmpty = EmptyDxf();

void ExpectNotSaved(const CliRun& run) {
  EXPECT_FALSE(run.HasErrLine("Saved to:")) << run.err;
}

// Sets or clears the immutable attribute; false where the file system or
// the user's capabilities do not allow it.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

struct UnwritableOutput {
  const char* name;
  const char* output;  // the -o argument
  std::string setup;   // what stands in the way, made by the test
  const char* box;     // the one line standard error must hold
};

const std::string kLongName = std::string(300, 'n') + ".txt";
const std::string kLongNameBox = "Can't create file: " + kLongName;

// Named, so that test listings never dump the record's bytes.
void PrintTo(const UnwritableOutput& c, std::ostream* out) { *out << c.name; }

class UnwritableOutputTest : public testing::TestWithParam<UnwritableOutput> {};

TEST_P(UnwritableOutputTest, IsReportedWithStatusTwo) {
  const UnwritableOutput& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kDrawing);
  if (c.setup == "dir") std::filesystem::create_directory(dir / c.output);
  if (c.setup == "file-as-parent") WriteBytes(dir / "plain", "not a directory");
  const CliRun run = RunDxfcut({"--log", "log.txt", "-o", c.output, "in.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine(c.box)) << run.err;
  ExpectNotSaved(run);
  EXPECT_EQ(ReadFileBytes(dir / "log.txt").find("Save to "), std::string::npos)
      << "a save that could not open its file is logged";
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableOutputTest,
    testing::Values(UnwritableOutput{"MissingDirectory", "missing/out.txt", "",
                                     "Can't create file: missing/out.txt"},
                    UnwritableOutput{"OutputIsADirectory", "out.txt", "dir",
                                     "Can't create file: out.txt"},
                    UnwritableOutput{"ParentIsARegularFile", "plain/out.txt",
                                     "file-as-parent", "Can't create file: plain/out.txt"},
                    UnwritableOutput{"NameLongerThanTheFileSystemTakes", kLongName.c_str(), "",
                                     kLongNameBox.c_str()}),
    [](const testing::TestParamInfo<UnwritableOutput>& test) { return std::string(test.param.name); });

// /dev/full opens, then refuses every byte: the save failed, whether the
// writer saw the failure between entities or only the final flush did.
TEST(FullDisk, IsNotASuccess) {
  for (const std::string* drawing : {&kDrawing, &kEmpty}) {
    SCOPED_TRACE(drawing == &kEmpty ? "empty drawing" : "two lines");
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", *drawing);
    const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "/dev/full", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(run.exitStatus, 2) << run.err;
    EXPECT_TRUE(run.HasErrLine("Can't write file: /dev/full")) << run.err;
    ExpectNotSaved(run);
  }
}

TEST(FullDisk, StandardOutputIsNotASuccess) {
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kDrawing);
  const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "-", "in.dxf"}, dir.path(), {.stdoutPath = "/dev/full"});
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_NE(run.ErrLineStartingWith("Can't write file: "), "") << run.err;
  ExpectNotSaved(run);
}

// The disk fills up half-way through the G-code: the save did not succeed,
// and no cut-off program is left that a machine could run as a whole one.
TEST(FullDisk, HalfWayIsNotASuccess) {
  const ScratchDir dir;
  DxfText drawing;
  drawing.Section("ENTITIES").Polyline("1");
  for (int i = 0; i < 3000; ++i) drawing.Vertex(i % 2 == 0 ? "0" : "1", "0");
  WriteBytes(dir / "in.dxf", drawing.Seqend().EndSec().Eof());
  const CliRun run =
      RunDxfcut({"--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path(), {.stdoutPath = {}, .fileSizeLimit = 16 * 1024});
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("Can't write file: out.txt")) << run.err;
  ExpectNotSaved(run);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

// Root writes through permission bits, so the file is made immutable.
TEST(ReadOnlyOutput, IsLeftAsItWas) {
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kDrawing);
  WriteBytes(dir / "out.txt", "old");
  chmod((dir / "out.txt").c_str(), 0444);
  const bool immutable = SetImmutable(dir / "out.txt", true);
  if (geteuid() == 0 && !immutable) {
    GTEST_SKIP() << "running as root and the file system cannot make " << dir / "out.txt" << " immutable";
  }
  const CliRun run = RunDxfcut({"--log", "log.txt", "-o", "out.txt", "in.dxf"}, dir.path());
  if (immutable) SetImmutable(dir / "out.txt", false);
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("Can't create file: out.txt")) << run.err;
  ExpectNotSaved(run);
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "old");
}

// Save writes to the name derived from the input; here that is a directory.
TEST(DerivedOutput, ThatIsADirectoryIsReported) {
  const ScratchDir dir;
  WriteBytes(dir / "part.dxf", kDrawing);
  std::filesystem::create_directory(dir / "part.TXT");
  const CliRun run = RunDxfcut({"--log", "log.txt", "part.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("Can't create file: part.TXT")) << run.err;
  ExpectNotSaved(run);
}

// A directory opens as a stream on Linux but holds no drawing: it must not
// pass for an empty, clean one.
TEST(Input, ThatIsADirectoryIsNotFound) {
  const ScratchDir dir;
  std::filesystem::create_directory(dir / "drawing");
  const CliRun run = RunDxfcut({"--log", "log.txt", "drawing"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("File not found: drawing")) << run.err;
  EXPECT_FALSE(PathExists(dir / "drawing.TXT"));
  EXPECT_EQ(ReadFileBytes(dir / "log.txt").find("Parsing file: "), std::string::npos);
}

TEST(Input, ThatIsMissingIsNotFound) {
  const ScratchDir dir;
  const CliRun run = RunDxfcut({"--log", "log.txt", "gone.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("File not found: gone.dxf")) << run.err;
  EXPECT_FALSE(PathExists(dir / "gone.TXT"));
}

// One unreadable input among others: the others are converted all the same.
TEST(Input, ThatIsUnreadableDoesNotStopTheOthers) {
  const ScratchDir dir;
  WriteBytes(dir / "good.dxf", kDrawing);
  std::filesystem::create_directory(dir / "bad.dxf");
  const CliRun run = RunDxfcut({"--log", "log.txt", "bad.dxf", "good.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("File not found: bad.dxf")) << run.err;
  EXPECT_EQ(ReadFileBytes(dir / "good.TXT"), kGcode);
  EXPECT_FALSE(PathExists(dir / "bad.TXT"));
}

// A run log that cannot be written costs the log, never the conversion.
TEST(RunLogLocation, ThatCannotBeWrittenLeavesTheConversionWorking) {
  struct LogCase {
    const char* name;
    const char* log;
    bool isDirectory;
  };
  for (const LogCase& c : {LogCase{"missing directory", "missing/log.txt", false},
                           LogCase{"a directory", "logdir", true},
                           LogCase{"parent is a file", "in.dxf/log.txt", false},
                           LogCase{"full disk", "/dev/full", false}}) {
    SCOPED_TRACE(c.name);
    const ScratchDir dir;
    WriteBytes(dir / "in.dxf", kDrawing);
    if (c.isDirectory) std::filesystem::create_directory(dir / c.log);
    const CliRun run = RunDxfcut({"--log", c.log, "-o", "out.txt", "in.dxf"}, dir.path());
    ASSERT_EQ(CrashReport(run), "") << run.err;
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.HasErrLine("Cutting line complete, no errors.")) << run.err;
    EXPECT_TRUE(run.HasErrLine("Saved to:")) << run.err;
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), kGcode);
    EXPECT_FALSE(PathExists(dir / "missing"));
  }
}

}  // namespace
}  // namespace dxfcut::test
