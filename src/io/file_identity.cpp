// SPDX-License-Identifier: MIT
#include "io/file_identity.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace dxfcut {

namespace {

namespace fs = std::filesystem;

// Finds what file a path names, even before that file exists. Resolve asks the system first; for a
// missing name it calls itself on a dangling link's target or on the parent folder, then adds the
// name to the result. Lookups that fail otherwise fall back to normalized text, and SameFile
// compares only identities of one kind.
constexpr int kMaxLinkHops = 40;

// Without ".", ".." or repeated slashes, by text alone; no slash at the end.
std::string Normal(const fs::path& absolute_path) {
  // Normalizing keeps a final slash: "/a/./b/" gives "/a/b/", which the loop cuts to "/a/b".
  fs::path normal = absolute_path.lexically_normal();
  while (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal.string();
}

FileIdentity Unresolved(const std::string& absolute_path) {
  return {IdentityKind::Unresolved, 0, 0, Normal(absolute_path)};
}

FileIdentity Resolve(const std::string& absolute_path, int& hops) {
  struct stat status {};
  if (::stat(absolute_path.c_str(), &status) == 0) {
    FileIdentity identity{IdentityKind::Existing, status.st_dev, status.st_ino, ""};
    // Judged by device number, so other names for it count too.
    identity.discards = S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
    if (char* real = ::realpath(absolute_path.c_str(), nullptr)) {
      identity.path = real;
      ::free(real);
    } else {
      identity.path = Normal(absolute_path);
    }
    return identity;
  }
  if (errno != ENOENT) return Unresolved(absolute_path);

  // A dangling symlink: writing to it creates its target.
  if (::lstat(absolute_path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code error;
    const fs::path link(absolute_path);
    const fs::path target = fs::read_symlink(link, error);
    // The count is shared by the whole recursion, parent folders included.
    if (++hops > kMaxLinkHops || error) return Unresolved(absolute_path);
    return Resolve((link.parent_path() / target).string(), hops);
  }

  // Not there: where its directory really is, then the name.
  fs::path named(absolute_path);
  while (!named.has_filename() && named.has_relative_path()) named = named.parent_path();  // "/a/b/" names b
  const fs::path name = named.filename();
  // With only "/tmp" there, "/tmp/new/x" resolves "/tmp", then adds "new", then "x".
  const FileIdentity parent = Resolve(named.parent_path().string(), hops);
  if (parent.kind == IdentityKind::Unresolved) return Unresolved(absolute_path);
  fs::path path = parent.path;
  if (name == "..") {
    // The parent's links are already followed, so dropping its last name really goes up.
    path = path.parent_path();
  } else if (name != "." && !name.empty()) {
    path /= name;
  }
  return {IdentityKind::NotExisting, 0, 0, path.string()};
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  if (path.empty()) return {IdentityKind::Unresolved, 0, 0, ""};
  int hops = 0;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return Resolve(error ? path : absolute.string(), hops);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.kind != b.kind || a.discards || b.discards) return false;
  // Inode numbers are unique only within one device.
  if (a.kind == IdentityKind::Existing) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

}  // namespace dxfcut
