/*
 * Reduces a path to something comparable: device and inode if the file exists, otherwise the place
 * where it would be created. Resolve climbs towards the root until it meets an existing directory,
 * then adds the missing names on the way back, and SameFile compares the results.
 */
#include "io/file_identity.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "io/path_text.h"

namespace dxfcut {

namespace {

constexpr int kMaxLinkHops = 40;

FileIdentity Unresolved(const std::string& absolute_path) {
  return {IdentityKind::Unresolved, 0, 0, LexicallyNormal(absolute_path)};
}

// With /l a symlink to /w and no "new" in it, /l/new/a.dxf climbs to /l, becomes /w there, and
// returns as /w/new/a.dxf. The hops counter is shared by the whole recursion, so links met in
// parent directories count towards the same limit.
FileIdentity Resolve(const std::string& absolute_path, int& hops) {
  struct stat status {};
  if (::stat(absolute_path.c_str(), &status) == 0) {
    FileIdentity identity{IdentityKind::Existing, status.st_dev, status.st_ino, ""};
    if (char* real = ::realpath(absolute_path.c_str(), nullptr)) {
      identity.path = real;
      ::free(real);
    } else {
      identity.path = LexicallyNormal(absolute_path);
    }
    return identity;
  }
  // Other errors, such as EACCES or ELOOP, do not tell whether the file exists.
  if (errno != ENOENT) return Unresolved(absolute_path);

  // A dangling symlink: writing to it creates its target.
  if (::lstat(absolute_path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::string target;
    if (++hops > kMaxLinkHops || ReadLinkTarget(absolute_path, target) != 0) {
      return Unresolved(absolute_path);
    }
    return Resolve(target, hops);
  }

  // Not there: where its directory really is, then the name.
  const std::string name = BaseName(absolute_path);
  const FileIdentity parent = Resolve(DirName(absolute_path), hops);
  if (parent.kind == IdentityKind::Unresolved) return Unresolved(absolute_path);
  std::string path = parent.path;
  if (name == "..") {
    path = DirName(path);
  } else if (name != "." && !name.empty()) {
    path = JoinPath(path, name);
  }
  return {IdentityKind::NotExisting, 0, 0, path};
}

}  // namespace

FileIdentity IdentityOf(const std::string& path) {
  if (path.empty()) return {IdentityKind::Unresolved, 0, 0, ""};
  int hops = 0;
  return Resolve(AbsolutePath(path), hops);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.kind != b.kind) return false;
  // An inode number is unique only within its device, so both must match.
  if (a.kind == IdentityKind::Existing) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

}  // namespace dxfcut
