// SPDX-License-Identifier: MIT
#include "io/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dxfcut {

bool EnsureStandardDescriptors() {
  bool all_open = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened < 0) {
      all_open = false;
      continue;
    }
    // Lower descriptors are open by now, so this is fd unless one of them failed.
    if (opened != fd) {
      if (::dup2(opened, fd) < 0) all_open = false;
      ::close(opened);
    }
  }
  return all_open;
}

}  // namespace dxfcut
