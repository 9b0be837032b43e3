// SPDX-License-Identifier: MIT
#include "scratch.h"

#include <grp.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

namespace dxfcut::test {

// Forks a child to run a test's body, with one pipe carrying its report to the parent and another
// carrying the parent's go byte back. The parent reads single bytes to learn how far the child has
// come, and Wait then drains the rest and reaps the process. The destructor kills and reaps a
// child that was not waited for.
unsigned ModeOf(const std::string& path) {
  struct stat status {};
  // This value has bits outside 07777, so it cannot equal a mode that was read.
  if (::stat(path.c_str(), &status) != 0) return 0xffffffffu;
  return status.st_mode & 07777u;
}

Child::Child(const std::function<void(int report_fd, int go_fd)>& body) {
  int report[2];
  int go[2];
  if (::pipe(report) != 0 || ::pipe(go) != 0) {
    ADD_FAILURE() << "pipe: " << strerror(errno);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(report[0]);
    ::close(go[1]);
    body(report[1], go[0]);
    _exit(0);
  }
  ::close(report[1]);
  ::close(go[0]);
  // The parent has closed its copies of the child's ends by now; otherwise its own open write end
  // would keep Wait from seeing end of file.
  report_read_ = report[0];
  go_write_ = go[1];
  if (pid_ < 0) ADD_FAILURE() << "fork: " << strerror(errno);
}

Child::~Child() {
  if (pid_ > 0 && !waited_) {
    ::kill(pid_, SIGKILL);
    Wait();
  }
  if (report_read_ >= 0) ::close(report_read_);
  if (go_write_ >= 0) ::close(go_write_);
}

char Child::ReadByte() {
  char byte = '\0';
  ssize_t got;
  do {
    got = ::read(report_read_, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? byte : '\0';
}

void Child::SendGo() {
  const char byte = 'g';
  if (::write(go_write_, &byte, 1) != 1) ADD_FAILURE() << "go: " << strerror(errno);
}

int Child::Wait(std::string* report) {
  std::string text;
  char buffer[4096];
  // Reading to the end before waitpid matters: a child whose report exceeds the pipe's capacity
  // would block in write while the parent waited for its exit.
  for (;;) {
    const ssize_t got = ::read(report_read_, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (report != nullptr) *report = text;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  waited_ = true;
  return status;
}

void Report(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

void WaitForGo(int go_fd) {
  char byte;
  while (::read(go_fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

bool DropRoot() {
  if (::geteuid() != 0) return true;
  constexpr uid_t kNobody = 65534;
  // Groups go first and the user last, because after setuid the process has lost the right to
  // change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return KilledBy(WTERMSIG(status));
  return "status " + std::to_string(status);
}

std::string KilledBy(int signal_number) { return std::string("signal ") + strsignal(signal_number); }

}  // namespace dxfcut::test
