// SPDX-License-Identifier: MIT
// Runs that name one file in two roles (input, output, run log), end to end
// through dxfcut: refused before anything is opened, with a message naming
// both roles, and nothing written. Each of these once overwrote a drawing, a
// log or a program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;

// Two LINEs on layer 1: (0,0)-(1,0) and (1,0)-(1,1) inches.
const std::string kTwoLines =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\n1\n10\n0\n20\n0\n11\n1\n21\n0\n"
    "0\nLINE\n8\n1\n10\n1\n20\n0\n11\n1\n21\n1\n"
    "0\nENDSEC\n0\nEOF\n";
// One inch is 25.4 mm, so the ends (1,0) and (1,1) come out as X25.4 Y0 and X25.4 Y25.4. The feed
// is on the first move and is not repeated.
const std::string kTwoLinesGcode = "G21\r\nG1 X25.4 Y0 F10\r\nG1 X25.4 Y25.4\r\n";
// A single LINE from (0,0) to (2,0), unlike kTwoLines in its moves, so that the program found in a
// shared output tells which input it was made from.
const std::string kOneLine = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n1\n10\n0\n20\n0\n11\n2\n21\n0\n0\nENDSEC\n0\nEOF\n";
// Laid in quon.txt before the run. A run that opened that log before refusing would change these
// bytes, and the snapshots would differ.
const std::string kOtherRunsLog = "Parsing file: other.dxf\r\n";

// Every entry of a folder tree and what it holds: bytes, a link's target.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // Keyed by the name relative to the folder, so two snapshots compare equal whatever order the
  // directory iterator delivers the entries in.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // Asked first because is_directory follows links: a link to a folder would otherwise pass for
    // a folder, and a dangling link would reach the file branch with nothing to read.
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      // A marker is enough, since the iterator descends and the folder's contents get entries of
      // their own.
      entries[name] = "<folder>";
    } else {
      entries[name] = ReadFileBytes(entry.path().string());
    }
  }
  return entries;
}

struct ClashCase {
  // Becomes part of the gtest name, so it takes letters, digits and underscores, and each row
  // needs its own.
  const char* name;
  std::function<void(const ScratchDir&)> setup;  // beside in.dxf and another run's quon.txt
  // File names are relative, as the run is started inside the scratch folder.
  std::vector<std::string> args;
  std::string err;  // all of standard error
};

// gtest finds this by the argument's namespace and prints the name instead of the bytes of the
// struct.
void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.name; }

class SameFile : public testing::TestWithParam<ClashCase> {};

TEST_P(SameFile, RefusesTheRunAndWritesNothing) {
  const ClashCase& c = GetParam();
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kTwoLines);
  // Both files exist before setup runs, because a hard link can be made only to a file that is
  // already there.
  WriteBytes(dir / "quon.txt", kOtherRunsLog);
  if (c.setup) c.setup(dir);
  // Taken after setup and before the run, so that a difference later can come only from the run
  // itself.
  const std::map<std::string, std::string> before = Snapshot(dir.path());
  const CliRun run = RunDxfcut(c.args, dir.path());
  // Stops here after a crash, when the exit status and the error text say nothing about the
  // refusal.
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  // The whole of standard error is compared, so an extra line fails the test as much as a missing
  // one.
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// The target is stored as written and is resolved from the folder that holds the link. It need not
// exist: new.txt in the table is missing on purpose.
void Link(const ScratchDir& dir, const std::string& target, const std::string& name) {
  fs::create_symlink(target, dir / name);
}

// Where both roles give the same spelling the message names the file once. Where the spellings
// differ, as hard and in.dxf do, it names both. A clash of an input with its derived output skips
// that input; the other rows end with nothing written.
INSTANTIATE_TEST_SUITE_P(
    Table, SameFile,
    testing::Values(
        ClashCase{"InputIsItsDerivedOutput", [](const ScratchDir& dir) { WriteBytes(dir / "X.TXT", kTwoLines); },
                  {"X.TXT"},
                  "dxfcut: the output and the input are the same file: X.TXT; X.TXT is skipped\n"},
        ClashCase{"OutputIsTheInput", nullptr, {"-o", "in.dxf", "in.dxf"},
                  "dxfcut: the output and the input are the same file: in.dxf; nothing is written\n"},
        ClashCase{"RunLogIsTheInput", nullptr, {"--log", "in.dxf", "in.dxf"},
                  "dxfcut: the run log and the input are the same file: in.dxf; nothing is written\n"},
        // Compared by the path it would be created at.
        ClashCase{"RunLogIsTheOutputNotYetThere", nullptr, {"--log", "s.log", "-o", "s.log", "in.dxf"},
                  "dxfcut: the run log and the output are the same file: s.log; nothing is written\n"},
        ClashCase{"RunLogIsTheOutputThere", [](const ScratchDir& dir) { WriteBytes(dir / "s.log", "old log\r\n"); },
                  {"--log", "s.log", "-o", "s.log", "in.dxf"},
                  "dxfcut: the run log and the output are the same file: s.log; nothing is written\n"},
        ClashCase{"RunLogIsTheDerivedOutput", nullptr, {"--log", "in.TXT", "in.dxf"},
                  "dxfcut: the run log and the output are the same file: in.TXT; nothing is written\n"},
        ClashCase{"HardLinkAsOutput", [](const ScratchDir& dir) { fs::create_hard_link(dir / "in.dxf", dir / "hard"); },
                  {"-o", "hard", "in.dxf"},
                  "dxfcut: the output hard and the input in.dxf are the same file; nothing is written\n"},
        ClashCase{"HardLinkAsRunLog",
                  [](const ScratchDir& dir) { fs::create_hard_link(dir / "in.dxf", dir / "hard"); },
                  {"--log", "hard", "in.dxf"},
                  "dxfcut: the run log hard and the input in.dxf are the same file; nothing is written\n"},
        ClashCase{"SymlinkAsOutput", [](const ScratchDir& dir) { Link(dir, "in.dxf", "link"); },
                  {"-o", "link", "in.dxf"},
                  "dxfcut: the output link and the input in.dxf are the same file; nothing is written\n"},
        ClashCase{"SymlinkAsRunLog", [](const ScratchDir& dir) { Link(dir, "in.dxf", "link"); },
                  {"--log", "link", "in.dxf"},
                  "dxfcut: the run log link and the input in.dxf are the same file; nothing is written\n"},
        ClashCase{"OtherSpellingOfTheInput", [](const ScratchDir& dir) { fs::create_directory(dir / "sub"); },
                  {"-o", "./sub/../in.dxf", "in.dxf"},
                  "dxfcut: the output ./sub/../in.dxf and the input in.dxf are the same file; nothing is written\n"},
        // Writing through the link would create the output's file.
        ClashCase{"DanglingLinkRunLogToTheOutput", [](const ScratchDir& dir) { Link(dir, "new.txt", "link.log"); },
                  {"--log", "link.log", "-o", "new.txt", "in.dxf"},
                  "dxfcut: the run log link.log and the output new.txt are the same file; nothing is written\n"},
        // a.TXT is the output of a.dxf and, as an input, its own output.
        ClashCase{"BatchOfInputsAndTheirOutputs", [](const ScratchDir& dir) {
                    WriteBytes(dir / "a.dxf", kTwoLines);
                    // A drawing as well, so that converting a.dxf in spite of the clash would
                    // replace bytes that the snapshot has recorded.
                    WriteBytes(dir / "a.TXT", kTwoLines);
                  },
                  {"a.dxf", "a.TXT"},
                  "dxfcut: the output and the input are the same file: a.TXT; a.dxf is skipped\n"
                  "dxfcut: the output and the input are the same file: a.TXT; a.TXT is skipped\n"}),
    [](const testing::TestParamInfo<ClashCase>& row) { return std::string(row.param.name); });

// Two inputs with one derived output: the first is converted, the second
// refused (once the second program replaced the first).
// Once refused as one file.
TEST(SameFile, NullDeviceAsRunLogAndOutput) {
  // One path in two roles again, but the run succeeds: the null device keeps nothing, so neither
  // role can destroy what the other wrote.
  const ScratchDir dir;
  WriteBytes(dir / "in.dxf", kTwoLines);
  const CliRun run = RunDxfcut({"--log", "/dev/null", "-o", "/dev/null", "in.dxf"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(run.HasErrLine("/dev/null")) << run.err;  // after "Saved to:"
  // No in.TXT and no quon.txt appear, since both the output and the log were named on the command
  // line.
  EXPECT_EQ(ScratchDir::NamesIn(dir.path()), std::vector<std::string>{"in.dxf"});
}

TEST(SameFile, SecondInputWithTheSameOutputIsSkipped) {
  // Needs a file system that tells a.dxf from a.DXF. On one that ignores case the second
  // WriteBytes would replace the first drawing.
  const ScratchDir dir;
  WriteBytes(dir / "a.dxf", kTwoLines);
  WriteBytes(dir / "a.DXF", kOneLine);
  const CliRun run = RunDxfcut({"a.dxf", "a.DXF"}, dir.path());
  ASSERT_EQ(CrashReport(run), "") << run.err;
  // The status is 2 although the first input was converted: one skipped input is enough.
  EXPECT_EQ(run.exitStatus, 2) << run.err;
  EXPECT_TRUE(run.HasErrLine("dxfcut: the output a.TXT is written for the earlier input a.dxf already; a.DXF is skipped"))
      << run.err;
  // The moves of kTwoLines, not the single move of kOneLine, show that the first program was left
  // in place.
  EXPECT_EQ(ReadFileBytes(dir / "a.TXT"), kTwoLinesGcode);
  EXPECT_EQ(ReadFileBytes(dir / "a.dxf"), kTwoLines);
  EXPECT_EQ(ReadFileBytes(dir / "a.DXF"), kOneLine);
  const std::string log = ReadFileBytes(dir / "quon.txt");
  EXPECT_NE(log.find("Parsing file: a.dxf"), std::string::npos);
  // The skipped input leaves no trace in the log; the refusal is looked for on standard error
  // only.
  EXPECT_EQ(log.find("a.DXF"), std::string::npos);
}

}  // namespace
}  // namespace dxfcut::test
