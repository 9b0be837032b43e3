// SPDX-License-Identifier: MIT
#include "support/fixture.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace dxfcut::test {

std::string CapturedRunLog::text() {
  out_.flush();
  return out_.str();
}

// Expects LF input: an existing "\r\n" would become "\r\r\n".
std::string CrLf(const std::string& lf) {
  std::string text;
  text.reserve(lf.size());
  for (char c : lf) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

std::string Lf(const std::string& crlf) {
  std::string text;
  text.reserve(crlf.size());
  for (std::size_t i = 0; i < crlf.size(); ++i) {
    // Drops a CR only when an LF follows; a lone or final CR stays.
    if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n') continue;
    text += crlf[i];
  }
  return text;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string WriteBytes(const std::string& path, const std::string& bytes) {
  std::error_code ignored;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // The link itself is examined, so a dangling symlink still counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

ScratchDir::ScratchDir() {
  std::string pattern = testing::TempDir() + "dxfcut-test-XXXXXX";
  // mkdtemp fills in the X's in place. On failure path_ stays empty, and the destructor then
  // removes nothing.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << strerror(errno);
    return;
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Tests make folders read-only; give them back before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Done before the iterator advances, so it can enter the folder just opened up. Links are
    // skipped because chmod would follow them to a target elsewhere.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  // readdir promises no order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

WaitingFifo::WaitingFifo(std::string path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_ << ": " << strerror(errno);
  writer_ = std::thread([this] {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (!releasing_) opened_ = true;
    if (fd >= 0) ::close(fd);
  });
}

WaitingFifo::~WaitingFifo() {
  releasing_ = true;
  // A reader of our own lets the writer's open() return.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer_.join();
  if (fd >= 0) ::close(fd);
  ::unlink(path_.c_str());
}

}  // namespace dxfcut::test
