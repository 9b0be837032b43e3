// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

namespace fs = std::filesystem;

// Golden results live in tests/data/cli and are compared whole, line ends included: the logs use
// "\r\n", as the text added to gap.quon.txt in the forced run shows.
std::string Expected(const std::string& name) { return ReadFileBytes(TEST_DATA_DIR "/cli/" + name); }

// Adapts a golden log to a run whose file names differ, so that one file serves several tests.
// Only the first match changes. A text without `from` comes back as it was, where replace() at
// npos would throw, so a golden log that lost the phrase fails the comparison instead.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A temporary working folder in which dxfcut runs.
class CliTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on with an empty
  // folder path.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // For the test's own access to a file. Names among dxfcut's arguments stay relative, because it
  // runs in this folder and repeats them in its messages and its log.
  std::string At(const std::string& name) const { return dir_ / name; }
  std::string File(const std::string& name) const { return ReadFileBytes(At(name)); }
  // True for a folder as well as for a file.
  bool Exists(const std::string& name) const { return fs::exists(At(name)); }

  // Copies a fixture of tests/data/cli into the working folder.
  void Fixture(const std::string& name) { fs::copy_file(TEST_DATA_DIR "/cli/" + name, At(name)); }

  // Every run of a test uses the same folder, so what an earlier run wrote is still there. A test
  // that runs dxfcut twice has to remove a file before its presence can prove anything about the
  // second run.
  CliRun Run(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return RunDxfcut(args, dir_.path(), options);
  }

 private:
  // GoogleTest builds a new fixture object for each test, so tests share no files through this
  // folder.
  ScratchDir dir_;
};

// Only the first line of the usage text, so the option list can change without touching the tests.
const std::string kUsage =
    "Usage: dxfcut [OPTION]... INPUT...\n";
// A std::string rather than a literal, so that tests can append the "Saved to:" or error lines
// with +.
const std::string kLineScreen =
    "1 Primary drawing objects in file.\n"
    "Sorted cutting line follows:\n"
    "LINE 0/0 to 25/0\n"
    "Cutting line complete, no errors.\n";
// The listing shows whole numbers, but the gap is not worked out from them: 38 - 25 would give 13,
// not 12.7. The last line names the default run log, so a run with --log can't be compared with
// this text.
const std::string kGapScreen =
    "2 Primary drawing objects in file.\n"
    "Sorted cutting line follows:\n"
    "LINE 0/0 to 25/0\n"
    "**ERROR** Discontinuity 12.7mm\n"
    "LINE 38/0 to 76/0\n"
    "DXF Convert: File has errors. See quon.txt for details.\n";

// The screen log goes to standard error and the program to a file, so standard output has to stay
// empty.
TEST_F(CliTest, CleanDrawingIsSavedNextToItsInput) {
  Fixture("line.dxf");
  const CliRun result = Run({"line.dxf"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kLineScreen + "Saved to:\nline.TXT\n");
  EXPECT_EQ(File("line.TXT"), Expected("line.TXT"));
  EXPECT_EQ(File("quon.txt"), Expected("line.quon.txt"));
}

// These are the drawings from the examples folder, so changing an example means renewing its
// golden program and log too. Each run gets a log name of its own.
TEST_F(CliTest, BracketAndSlotDrawingsMatchTheirGoldenFiles) {
  for (const std::string name : {"bracket", "slot"}) {
    fs::copy_file(EXAMPLES_DIR "/" + name + ".dxf", At(name + ".dxf"));
    const CliRun result = Run({name + ".dxf", "--log", name + ".log"});
    EXPECT_EQ(result.exitStatus, 0) << name << "\n" << result.err;
    EXPECT_EQ(File(name + ".TXT"), Expected(name + ".TXT")) << name;
    EXPECT_EQ(File(name + ".log"), Expected(name + ".quon.txt")) << name;
  }
}

TEST_F(CliTest, DrawingWithErrorsWritesNoGCodeUnlessForced) {
  Fixture("gap.dxf");
  CliRun result = Run({"gap.dxf"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, kGapScreen + "dxfcut: no G-code written for gap.dxf (--force writes it)\n");
  EXPECT_FALSE(Exists("gap.TXT"));
  EXPECT_EQ(File("quon.txt"), Expected("gap.quon.txt"));

  // Forcing changes what is written, not the verdict: the status stays 1. The run log starts anew
  // and now goes on past the conversion. It has three moves for two LINEs, because the gap from 25
  // to 38 is logged as a line like the others.
  result = Run({"--force", "gap.dxf"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, kGapScreen + "Saved to:\ngap.TXT\n");
  EXPECT_EQ(File("gap.TXT"), Expected("gap.TXT"));
  EXPECT_EQ(File("quon.txt"), Expected("gap.quon.txt") +
                                  "\r\nSave to gap.TXT\r\nLine to 25/0\r\nLine to 38/0\r\nLine to 76/0\r\n");
}

TEST_F(CliTest, OutputOptionSavesAsTheNamedFile) {
  Fixture("line.dxf");
  fs::create_directory(At("out"));
  for (const std::string option : {"-o", "--output"}) {
    const CliRun result = Run({option, "out/part.gcode", "line.dxf"});
    EXPECT_EQ(result.exitStatus, 0) << option;
    EXPECT_EQ(result.err, kLineScreen + "Saved to:\nout/part.gcode\n") << option;
    EXPECT_EQ(File("out/part.gcode"), Expected("line.TXT")) << option;
    EXPECT_EQ(File("quon.txt"), Replaced(Expected("line.quon.txt"), "Save to line.TXT", "Save to out/part.gcode"));
    EXPECT_FALSE(Exists("line.TXT")) << option;
    // Without this, the file left by -o could pass for the one --output should write.
    fs::remove(At("out/part.gcode"));
  }
}

// The program must be all that reaches standard output, so that it can be piped. Messages go to
// standard error, and both they and the log call the target /dev/stdout.
TEST_F(CliTest, OutputDashWritesTheGCodeToStandardOutput) {
  Fixture("line.dxf");
  const CliRun result = Run({"-o", "-", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.out, Expected("line.TXT"));
  EXPECT_EQ(result.err, kLineScreen + "Saved to:\n/dev/stdout\n");
  EXPECT_EQ(File("quon.txt"), Replaced(Expected("line.quon.txt"), "Save to line.TXT", "Save to /dev/stdout"));
  EXPECT_FALSE(Exists("line.TXT"));
}

TEST_F(CliTest, StandardOutputAppendedToAFileKeepsWhatWasThere) {
  Fixture("line.dxf");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // dxfcut starts. On Linux, opening /dev/stdout by name with truncation would empty the file
  // behind it, which the comparison below would show.
  std::ofstream(At("all.gcode"), std::ios::binary) << "kept\r\n";
  ASSERT_EQ(Run({"-o", "-", "line.dxf"}, {.stdoutPath = At("all.gcode"), .appendStdout = true}).exitStatus, 0);
  EXPECT_EQ(File("all.gcode"), "kept\r\n" + Expected("line.TXT"));
}

TEST_F(CliTest, UsageErrors) {
  // The input exists and is readable, so a status of 2 in the cases that name it comes from the
  // arguments.
  Fixture("line.dxf");
  // Besides unknown options and missing values, these cover combinations: one -o for two inputs,
  // -o given twice, and standard input named together with a file.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--force"},
      {"-o", "x.TXT", "line.dxf", "line.dxf"},
      {"-o", "a.TXT", "-o", "b.TXT", "line.dxf"},
      {"--bogus", "line.dxf"},
      {"line.dxf", "-o"},
      {"line.dxf", "--log"},
      {"--output=", "line.dxf"},
      {"-", "line.dxf"},
      {"-j", "0", "line.dxf"},
      {"--jobs", "two", "line.dxf"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    const CliRun result = Run(args);
    EXPECT_EQ(result.exitStatus, 2) << shown;
    EXPECT_TRUE(result.err.starts_with("dxfcut: ")) << shown << "\n" << result.err;
    EXPECT_NE(result.err.find(kUsage), std::string::npos) << shown;
    EXPECT_EQ(result.out, "") << shown;
    // Nothing ran: no run log, no G-code.
    EXPECT_FALSE(Exists("quon.txt")) << shown;
    EXPECT_FALSE(Exists("line.TXT")) << shown;
    EXPECT_FALSE(Exists("x.TXT") || Exists("a.TXT") || Exists("b.TXT")) << shown;
  }
}

TEST_F(CliTest, HelpAndVersion) {
  CliRun result = Run({"--help"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_TRUE(result.out.starts_with(kUsage));
  EXPECT_EQ(result.err, "");
  // A terminal of 80 columns shows every line whole.
  std::istringstream help(result.out);
  for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
  for (const std::string option : {"--quiet", "--jobs", "--profile", "Exit status:", "Examples:"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }

  result = Run({"--version"});
  EXPECT_EQ(result.exitStatus, 0);
  // The literals are joined at compile time, so DXFCUT_VERSION_TEXT must be a string literal.
  EXPECT_EQ(result.out, "dxfcut " DXFCUT_VERSION_TEXT "\n");
  EXPECT_FALSE(Exists("quon.txt"));
}

TEST_F(CliTest, InputThatCannotBeReadShowsFileNotFound) {
  fs::create_directory(At("folder.dxf"));
  for (const std::string input : {"nothing.dxf", "folder.dxf"}) {
    const CliRun result = Run({input});
    EXPECT_EQ(result.exitStatus, 2) << input;
    // The box, then the system's reason.
    const std::string reason = input == "folder.dxf" ? "Is a directory" : "No such file or directory";
    EXPECT_EQ(result.err, "File not found: " + input + "\ndxfcut: cannot read " + input + ": " + reason + "\n");
    // The log is created but nothing is written to it. Empty content alone would not show that,
    // hence the separate check that the file exists.
    EXPECT_EQ(File("quon.txt"), "") << input;
    EXPECT_TRUE(Exists("quon.txt")) << input;
    EXPECT_FALSE(Exists("nothing.TXT") || Exists("folder.TXT")) << input;
  }
}

TEST_F(CliTest, DashReadsStandardInput) {
  Fixture("line.dxf");
  // Without -o the program goes to standard output; with it, to the file.
  CliRun result = Run({"-"}, RunOptions{.stdoutPath = {}, .appendStdout = false, .fileSizeLimit = 0, .stdinPath = At("line.dxf")});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, Expected("line.TXT"));
  EXPECT_EQ(result.err, kLineScreen + "Saved to:\n/dev/stdout\n");
  EXPECT_EQ(File("quon.txt"), Replaced(Replaced(Expected("line.quon.txt"), "Parsing file: line.dxf",
                                                "Parsing file: /dev/stdin"),
                                       "Save to line.TXT", "Save to /dev/stdout"));

  // There is no golden file here, so only the opening is compared: millimetres, XY plane, absolute
  // positions and feed per minute.
  result = Run({"--profile", "grbl", "-o", "part.nc", "-"}, RunOptions{.stdoutPath = {}, .appendStdout = false, .fileSizeLimit = 0, .stdinPath = At("line.dxf")});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(File("part.nc").starts_with("G21\r\nG17 G90 G94\r\n")) << File("part.nc");
}

TEST_F(CliTest, QuietLeavesOutTheScreenLogButNotWhatWentWrong) {
  Fixture("line.dxf");
  Fixture("gap.dxf");
  CliRun result = Run({"--quiet", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(File("line.TXT"), Expected("line.TXT"));
  EXPECT_EQ(File("quon.txt"), Expected("line.quon.txt"));

  // What went right needs no word, a picture written neither.
  result = Run({"--quiet", "--svg", "line.svg", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(Exists("line.svg"));

  // Two failures of different rank, status 1 for the gap and 2 for the unreadable file, give 2.
  // The unreadable input leaves nothing in the run log, which therefore equals that of gap.dxf
  // alone.
  result = Run({"--quiet", "gap.dxf", "nothing.dxf"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            "DXF Convert: File has errors. See quon.txt for details.\n"
            "dxfcut: no G-code written for gap.dxf (--force writes it)\n"
            "File not found: nothing.dxf\n"
            "dxfcut: cannot read nothing.dxf: No such file or directory\n");
  EXPECT_EQ(File("quon.txt"), Expected("gap.quon.txt"));
}

// A block named LOGO_\u00DC that the drawing lacks, as each kind of drawing
// writes its name; the picture names it in UTF-8 all the same.
TEST_F(CliTest, PictureShowsNonAsciiNamesOfEveryEncoding) {
  // The INSERT refers to a block by name and there is no BLOCKS section to define it, so the
  // conversion ends with status 1 and still writes the picture.
  const auto drawing = [](const std::string& header, const std::string& name) {
    return header + "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n1\n2\n" + name +
           "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
  };
  // DXF of this version is UTF-8 and needs no code page. The AC1015 header below names its code
  // page, and the third case has no header at all.
  const std::string r2010 = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1024\n0\nENDSEC\n";
  const std::string r2000 =
      "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n";
  struct Case {
    const char* name;
    std::string profile;
    std::string dxf;
  };
  const Case cases[] = {
      {"R2010, UTF-8", "grbl", drawing(r2010, "LOGO_\xC3\x9C")},
      {"R2000, Windows-1252", "grbl", drawing(r2000, "LOGO_\xDC")},
      {"R12 read by the classic profile, Windows-1252", "classic", drawing("", "LOGO_\xDC")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(At("logo.dxf"), c.dxf);
    const CliRun result = Run({"--profile", c.profile, "--svg", "logo.svg", "logo.dxf"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    const std::string svg = File("logo.svg");
    EXPECT_NE(svg.find("LOGO_\xC3\x9C"), std::string::npos) << svg;
    // Ü is the byte DC in Windows-1252 and C3 9C in UTF-8. If UTF-8 bytes were taken for
    // Windows-1252 and converted again, C3 would become Ã, which is C3 83, so that pair betrays a
    // second conversion.
    EXPECT_EQ(svg.find("\xC3\x83"), std::string::npos) << "read twice: " << svg;
  }
}

TEST_F(CliTest, InputAfterDoubleDashMayStartWithADash) {
  Fixture("line.dxf");
  fs::rename(At("line.dxf"), At("-line.dxf"));
  const CliRun result = Run({"--", "-line.dxf"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  // The derived name keeps the leading dash.
  EXPECT_EQ(File("-line.TXT"), Expected("line.TXT"));
}

TEST_F(CliTest, SeveralInputsShareOneRunLogAndTheWorstStatus) {
  Fixture("line.dxf");
  Fixture("gap.dxf");
  CliRun result = Run({"line.dxf", "gap.dxf"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(File("line.TXT"), Expected("line.TXT"));
  EXPECT_FALSE(Exists("gap.TXT"));
  EXPECT_EQ(File("quon.txt"), Expected("line.quon.txt") + Expected("gap.quon.txt"));
  // Removed so that the next run has to write it again, after two inputs that failed.
  fs::remove(At("line.TXT"));

  // The worst input stands in the middle and a clean one last, so neither the first nor the last
  // status would give 2.
  result = Run({"gap.dxf", "nothing.dxf", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, kGapScreen + "dxfcut: no G-code written for gap.dxf (--force writes it)\n" +
                            "File not found: nothing.dxf\n"
                            "dxfcut: cannot read nothing.dxf: No such file or directory\n" +
                            kLineScreen + "Saved to:\nline.TXT\n");
  EXPECT_EQ(File("line.TXT"), Expected("line.TXT"));
  EXPECT_EQ(File("quon.txt"), Expected("gap.quon.txt") + Expected("line.quon.txt"));
}

TEST_F(CliTest, OutputThatCannotBeCreated) {
  Fixture("line.dxf");
  CliRun result = Run({"-o", "no such folder/x.TXT", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 2);
  // The full screen log comes first: the drawing is converted before the output is opened, so a
  // bad target shows up only at the end.
  EXPECT_EQ(result.err, kLineScreen +
                            "Can't create file: no such folder/x.TXT\n"
                            "dxfcut: cannot create no such folder/x.TXT: No such file or directory\n");

  fs::create_directory(At("line.TXT"));  // the derived name is taken by a folder
  result = Run({"line.dxf"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, kLineScreen + "Can't create file: line.TXT\ndxfcut: cannot create line.TXT: Is a directory\n");
}

TEST_F(CliTest, OutputThatCannotBeWritten) {
  // On Linux this device can be opened but refuses every write for lack of space, which tells
  // "Can't write" from "Can't create".
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  Fixture("line.dxf");
  CliRun result = Run({"-o", "/dev/full", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err,
            kLineScreen + "Can't write file: /dev/full\ndxfcut: cannot write /dev/full: No space left on device\n");

  result = Run({"-o", "-", "line.dxf"}, {.stdoutPath = "/dev/full"});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.err, kLineScreen + "Can't write file: /dev/stdout\n" +
                            "dxfcut: cannot write /dev/stdout: No space left on device\n");
}

TEST_F(CliTest, RunLogGoesWhereLogSays) {
  Fixture("gap.dxf");
  fs::create_directory(At("logs"));
  const CliRun result = Run({"--log", "logs/run.txt", "gap.dxf"});
  EXPECT_EQ(result.exitStatus, 1);
  // The box names the log by the path given to --log, not by the default name.
  EXPECT_NE(result.err.find("DXF Convert: File has errors. See logs/run.txt for details.\n"), std::string::npos)
      << result.err;
  EXPECT_EQ(File("logs/run.txt"), Expected("gap.quon.txt"));
  EXPECT_FALSE(Exists("quon.txt"));
}

TEST_F(CliTest, RunLogIsReplacedAtEveryRun) {
  Fixture("line.dxf");
  // If the log were opened without truncation, the end of this older text would remain behind the
  // new one.
  std::ofstream(At("quon.txt"), std::ios::binary) << "an older run, longer than the new log will be ...........\r\n"
                                                  << std::string(400, 'x');
  EXPECT_EQ(Run({"line.dxf"}).exitStatus, 0);
  EXPECT_EQ(File("quon.txt"), Expected("line.quon.txt"));
}

TEST_F(CliTest, UnwritableRunLogStillConverts) {
  Fixture("line.dxf");
  const CliRun result = Run({"--log", "no such folder/run.txt", "line.dxf"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(File("line.TXT"), Expected("line.TXT"));
  // Searched for rather than compared whole, which leaves room for other messages around it. A log
  // that can't be opened costs neither the program nor the status 0.
  EXPECT_NE(result.err.find(kLineScreen + "Saved to:\nline.TXT\n"), std::string::npos) << result.err;
  EXPECT_FALSE(Exists("no such folder"));
}

}  // namespace
}  // namespace dxfcut::test
