// Path strings taken apart and put together without touching the file system,
// apart from the working directory and reading a symlink.
#pragma once

#include <string>

namespace dxfcut {

// The path with the working directory in front when it is relative; unchanged
// when the working directory cannot be read.
std::string AbsolutePath(const std::string& path);
// Trailing slashes ignored: "/a/b/" gives "/a", "/a" gives "/", "a" gives ".".
std::string DirName(const std::string& path);
// Trailing slashes ignored: "/a/b/" gives "b"; "/" gives "".
std::string BaseName(const std::string& path);
std::string JoinPath(const std::string& directory, const std::string& name);
// An absolute path without ".", ".." or repeated slashes, by text alone.
std::string LexicallyNormal(const std::string& absolute_path);
// Where a symlink points, relative targets taken from the link's directory;
// returns 0 or the errno of the failure.
int ReadLinkTarget(const std::string& link, std::string& target);

}  // namespace dxfcut
