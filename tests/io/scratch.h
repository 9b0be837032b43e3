// SPDX-License-Identifier: MIT
// Child processes and file modes for tests that go through the file system
// and signals for real; the scratch folder and file helpers are the shared
// ones of support/fixture.h.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "support/fixture.h"

namespace dxfcut::test {

// Permission bits of a file (or of a symlink's target).
unsigned ModeOf(const std::string& path);

// A forked child with a pipe each way. The body runs in the child, which ends
// with _exit (status 0 when the body returns); it reports through report_fd
// and may wait for the parent through go_fd.
class Child {
 public:
  explicit Child(const std::function<void(int report_fd, int go_fd)>& body);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // One byte from the child; '\0' when the pipe ended first.
  char ReadByte();
  void SendGo();
  // Everything else the child reports, then its wait status.
  int Wait(std::string* report = nullptr);

 private:
  pid_t pid_ = -1;
  int report_read_ = -1;
  int go_write_ = -1;
  bool waited_ = false;
};

// Writes all of text to fd (a child's report), ignoring failures.
void Report(int fd, const std::string& text);
// Blocks until the parent's go byte arrives.
void WaitForGo(int go_fd);
// As root, becomes "nobody" so that permissions apply; false on failure.
bool DropRoot();

// A wait status as text ("exit 2", "signal Terminated"), for expectations.
std::string DescribeStatus(int status);
// What DescribeStatus gives for a process ended by the signal.
std::string KilledBy(int signal_number);

}  // namespace dxfcut::test
