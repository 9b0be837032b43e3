/*
 * Splits and joins paths as plain text, with trailing slashes left out by a shared helper. Only
 * AbsolutePath and ReadLinkTarget ask the system, and both double their buffer until the answer
 * fits.
 */
#include "io/path_text.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace dxfcut {

namespace {

// Stops at length 1 so that "/" keeps its slash; an empty path gives 0, which callers check before
// subtracting 1.
std::size_t EndWithoutTrailingSlashes(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  return end;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return path;
    buffer.resize(buffer.size() * 2);
  }
  return JoinPath(buffer.data(), path);
}

std::string DirName(const std::string& path) {
  const std::size_t end = EndWithoutTrailingSlashes(path);
  const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  if (slash == std::string::npos) return ".";
  // Drops repeated slashes before the name as well: "/a//b" gives "/a". Reaching 0 means the name
  // sits directly under the root.
  std::size_t dir_end = slash;
  while (dir_end > 0 && path[dir_end - 1] == '/') --dir_end;
  return dir_end == 0 ? "/" : path.substr(0, dir_end);
}

std::string BaseName(const std::string& path) {
  const std::size_t end = EndWithoutTrailingSlashes(path);
  if (end == 1 && path[0] == '/') return "";
  const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(begin, end - begin);
}

// An empty name still adds the slash: "/a" and "" give "/a/".
std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// "/a/./b/../c" gives "/a/c", and ".." at the root is dropped. If b is a symlink, the file system
// may take ".." elsewhere, so the result suits comparing better than opening.
std::string LexicallyNormal(const std::string& absolute_path) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= absolute_path.size()) {
    std::size_t end = absolute_path.find('/', begin);
    if (end == std::string::npos) end = absolute_path.size();
    const std::string part = absolute_path.substr(begin, end - begin);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    begin = end + 1;
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

int ReadLinkTarget(const std::string& link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    // readlink cuts silently and adds no NUL, so a result that fills the buffer counts as cut: 256
    // bytes in a buffer of 256 are read again with 512. On failure target is left unchanged.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      const std::string text(buffer.data(), static_cast<std::size_t>(length));
      target = !text.empty() && text[0] == '/' ? text : JoinPath(DirName(link), text);
      return 0;
    }
    buffer.resize(buffer.size() * 2);  // possibly cut off: read again with more room
  }
}

}  // namespace dxfcut
