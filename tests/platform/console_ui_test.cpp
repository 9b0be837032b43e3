// SPDX-License-Identifier: MIT
#include "platform/console_ui.h"

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dxfcut {
namespace {

// Each flush of the stream closes one write.
class WritesBuf : public std::stringbuf {
 public:
  std::vector<std::string> writes;

 protected:
  // Flushing an ostream calls this through pubsync(). A flush with nothing in the buffer adds no
  // entry, so writes counts only flushes that carried text. The buffer is then emptied, or the
  // next entry would repeat this one. Returning -1 would set badbit on the stream and stop later
  // output.
  int sync() override {
    if (!str().empty()) writes.push_back(str());
    str(std::string());
    return 0;
  }
};

// An hour is far longer than a test runs, so with this interval held lines go out only for a
// reason other than time.
constexpr std::chrono::hours kNever{1};

TEST(ConsoleUi, LinesWaitAndGoOutTogetherWithTheNextBox) {
  WritesBuf buf;
  std::ostream screen(&buf);
  ConsoleUi ui(screen, false, kNever);
  ui.AddLogLine("Parsing file: a.dxf");
  ui.AddLogLine("3 Primary drawing objects in file.");
  EXPECT_EQ(buf.writes, std::vector<std::string>());
  // The buffer is empty too, so the lines haven't reached the stream at all, not even unflushed.
  EXPECT_EQ(buf.str(), "");
  ui.MessageBox("File has errors. See quon.txt for details.", "DXF Convert", 0);
  EXPECT_EQ(buf.writes, std::vector<std::string>{"Parsing file: a.dxf\n3 Primary drawing objects in file.\n"
                                                 "DXF Convert: File has errors. See quon.txt for details.\n"});
}

TEST(ConsoleUi, FlushAndTheEndWriteWhatIsHeld) {
  WritesBuf buf;
  std::ostream screen(&buf);
  {
    // The inner scope ends ui before the check, so its destructor has to write "a.TXT".
    ConsoleUi ui(screen, false, kNever);
    ui.AddLogLine("Saved to:");
    ui.Flush();
    ui.Flush();
    ui.AddLogLine("a.TXT");
  }
  EXPECT_EQ(buf.writes, (std::vector<std::string>{"Saved to:\n", "a.TXT\n"}));
}

// With no time to wait, every line is written as it comes.
TEST(ConsoleUi, NoIntervalWritesEachLine) {
  WritesBuf buf;
  std::ostream screen(&buf);
  ConsoleUi ui(screen, false, std::chrono::milliseconds(0));
  ui.AddLogLine("one");
  ui.AddLogLine("two");
  EXPECT_EQ(buf.writes, (std::vector<std::string>{"one\n", "two\n"}));
}

TEST(ConsoleUi, EscapesHeldLinesForATerminal) {
  WritesBuf buf;
  std::ostream screen(&buf);
  ConsoleUi ui(screen, true, kNever);
  ui.AddLogLine("Layer \x1b[2J");
  ui.Flush();
  ASSERT_EQ(buf.writes.size(), 1u);
  // How the escape is shown instead is left open; only the raw byte must be gone, while the line
  // end must stay a real one.
  EXPECT_EQ(buf.writes[0].find('\x1b'), std::string::npos) << buf.writes[0];
  EXPECT_TRUE(buf.writes[0].ends_with("\n"));
}

// However long the interval, the lines held stay within kHeldBytes.
TEST(ConsoleUi, ManyLinesGoOutBeforeTheyFillMemory) {
  WritesBuf buf;
  std::ostream screen(&buf);
  ConsoleUi ui(screen, false, kNever);
  const std::string line(99, 'x');  // 100 bytes with its line end
  // The smallest count that goes over the limit: were kHeldBytes 1000, 10 lines would fill it
  // exactly and still be held, and the 11th would send all 1100 bytes in one write.
  const std::size_t lines = ConsoleUi::kHeldBytes / 100 + 1;
  for (std::size_t i = 0; i < lines; ++i) ui.AddLogLine(line);
  ASSERT_EQ(buf.writes.size(), 1u);
  EXPECT_EQ(buf.writes[0].size(), lines * 100);
}

}  // namespace
}  // namespace dxfcut
