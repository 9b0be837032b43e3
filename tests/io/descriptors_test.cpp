// SPDX-License-Identifier: MIT
#include "io/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch.h"

namespace dxfcut {
namespace {

std::string Probe(int fd) {
  if (::fcntl(fd, F_GETFD) == -1) return "closed";
  char byte = 'x';
  const ssize_t done = fd == 0 ? ::read(fd, &byte, 1) : ::write(fd, &byte, 1);
  if (done >= 0) return "usable";
  return errno == EBADF ? "refuses" : "error " + std::to_string(errno);
}

struct ClosedCase {
  const char* what;
  std::vector<int> closed;
  const char* expected;  // what each of 0, 1, 2 does afterwards, then the next open's fd
};

void PrintTo(const ClosedCase& c, std::ostream* os) { *os << c.what; }

class ClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

// With standard output closed, the next file opened would be descriptor 1 and
// get what is meant for standard output.
TEST_P(ClosedDescriptors, AreFilledBeforeAnythingIsOpened) {
  test::ScratchDir dir;
  const std::string file = dir / "quon.txt";
  test::Child child([&](int report, int) {
    // The test run's own descriptors may be a terminal: start from known ones.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) {
      if (null < 0 || ::dup2(null, fd) < 0) _exit(10);
    }
    ::close(null);
    for (int fd : GetParam().closed) ::close(fd);
    const bool ensured = EnsureStandardDescriptors();
    const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    std::string text = ensured ? "" : "not ensured ";
    for (int fd = 0; fd <= 2; ++fd) text += Probe(fd) + " ";
    test::Report(report, text + "next " + std::to_string(opened));
  });
  std::string report;
  EXPECT_EQ(test::DescribeStatus(child.Wait(&report)), "exit 0");
  const std::string prefix = GetParam().expected;
  EXPECT_EQ(report.substr(0, prefix.size()), prefix) << report;
  EXPECT_GT(std::stoi(report.substr(report.rfind(' ') + 1)), 2) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedDescriptors,
    testing::Values(ClosedCase{"none", {}, "usable usable usable next "},
                    ClosedCase{"stdout", {1}, "usable refuses usable next "},
                    ClosedCase{"stdin", {0}, "refuses usable usable next "},
                    ClosedCase{"all", {0, 1, 2}, "refuses refuses refuses next "}),
    [](const testing::TestParamInfo<ClosedCase>& test_info) { return test_info.param.what; });

}  // namespace
}  // namespace dxfcut
