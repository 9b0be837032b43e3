// SPDX-License-Identifier: MIT
// Whether two names are one file: input, output and run log must not be.
#pragma once

#include <sys/types.h>

#include <string>

namespace dxfcut {

enum class IdentityKind {
  Existing,     // compared by device and inode: hard links and symlinks agree
  NotExisting,  // compared by the path it would be created at
  Unresolved,   // a lookup failed (permission, loop): compared by its normal text
};

struct FileIdentity {
  IdentityKind kind = IdentityKind::Unresolved;
  dev_t device = 0;
  ino_t inode = 0;
  // Absolute. Existing: the real path. NotExisting: the real path of the
  // nearest existing directory, symlinks followed, and the names below it.
  std::string path;
  // The null device: it keeps nothing, so no name of it spoils another.
  bool discards = false;
};

// Names are compared byte for byte: on a case-insensitive file system two
// existing spellings agree by inode, two names not yet created do not. The
// null device is no file in this sense: `--log /dev/null -o /dev/null`.
FileIdentity IdentityOf(const std::string& path);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

}  // namespace dxfcut
