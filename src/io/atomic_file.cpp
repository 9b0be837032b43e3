// SPDX-License-Identifier: MIT
#include "io/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "io/live_temporaries.h"

namespace dxfcut {

namespace {

// As the kernel's own limit on symlinks followed in one lookup.
constexpr int kMaxLinkHops = 40;
// A name clash is retried with a new suffix; if the last attempt clashes too, Open fails with
// EEXIST, reported as OtherError.
constexpr int kMaxNameAttempts = 100;
// "." + name + ".XXXXXX.tmp" must stay within NAME_MAX.
constexpr std::size_t kTemporaryNameExtra = 12;

// With a nonzero error_number the other fields mean nothing. With no error and exists false, path
// is where a new file would be created and status holds nothing useful.
struct FinalTarget {
  int error_number = 0;
  bool exists = false;
  struct stat status {};
  std::string path;
};

FinalTarget FollowLinks(std::string path) {
  FinalTarget target;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    if (::lstat(path.c_str(), &target.status) != 0) {
      if (errno != ENOENT) target.error_number = errno;
      target.path = path;
      return target;
    }
    if (!S_ISLNK(target.status.st_mode)) {
      target.exists = true;
      target.path = path;
      return target;
    }
    // A relative target starts from the link's folder.
    std::error_code error;
    const std::filesystem::path link(path);
    const std::filesystem::path next = std::filesystem::read_symlink(link, error);
    if (error) {
      target.error_number = error.value();
      return target;
    }
    path = (link.parent_path() / next).string();
  }
  target.error_number = ELOOP;
  return target;
}

// ENOENT means a missing directory because the temporary is opened with O_CREAT: the absence of
// the name itself is no error there.
OutputOpenStatus StatusOf(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return OutputOpenStatus::DirectoryMissing;
    case EACCES:
    case EPERM:
      return OutputOpenStatus::PermissionDenied;
    case EISDIR:
      return OutputOpenStatus::TargetIsDirectory;
    default:
      return OutputOpenStatus::OtherError;
  }
}

OutputOpenResult OpenFailure(int error_number) {
  return {StatusOf(error_number), error_number, std::system_category().message(error_number)};
}

// One step of the SplitMix64 generator: advances state and mixes it, so that neighbouring clock
// values, process ids and counts give unlike suffixes.
std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Only needs to differ between processes and calls: O_EXCL settles clashes.
std::string RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
                        (static_cast<std::uint64_t>(::getpid()) << 40) ^
                        (counter.fetch_add(1) * 0x2545f4914f6cdd1dULL);
  std::uint64_t bits = SplitMix(state);
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'X');
  for (char& ch : suffix) {
    // Base-62 digits, about 5.7e10 possible suffixes; the - 1 leaves out the terminating NUL.
    ch = kAlphabet[bits % (sizeof(kAlphabet) - 1)];
    bits /= sizeof(kAlphabet) - 1;
  }
  return suffix;
}

// ".NAME.": what every temporary name for target starts with.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  if (name.size() + kTemporaryNameExtra > NAME_MAX) name.resize(NAME_MAX - kTemporaryNameExtra);
  return "." + name + ".";
}

bool IsTemporaryNameOf(std::string_view name, std::string_view prefix) {
  constexpr std::string_view kEnd = ".tmp";
  if (name.size() != prefix.size() + 6 + kEnd.size() || !name.starts_with(prefix) || !name.ends_with(kEnd)) {
    return false;
  }
  const std::string_view suffix = name.substr(prefix.size(), 6);
  return std::all_of(suffix.begin(), suffix.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// A save ended by SIGKILL or a power cut leaves its temporary behind for
// ever. Every writer holds a lock on its own from just after creating it
// until it is renamed or removed: one that nobody holds is a leftover,
// unless it is so young that its writer may not have locked it yet.
constexpr int kStaleSeconds = 60;

void RemoveStaleTemporaries(int dir, const std::string& prefix, const std::string& own) {
  const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* folder = ::fdopendir(listed);
  if (folder == nullptr) {
    ::close(listed);
    return;
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const int at = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == own || !IsTemporaryNameOf(name, prefix)) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat status {};
    struct stat named {};
    // Still the file that was locked when it goes: a writer may have taken the name meanwhile.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_mtim.tv_sec + kStaleSeconds < now.tv_sec &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == status.st_dev && named.st_ino == status.st_ino) {
      ::unlinkat(at, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

}  // namespace

AtomicFile::~AtomicFile() { Discard(); }

OutputOpenResult AtomicFile::Open(const std::string& target_path) {
  Discard();
  if (target_path.empty()) return OpenFailure(ENOENT);
  if (target_path.back() == '/') return OpenFailure(EISDIR);

  // The working directory gone, or deeper than PATH_MAX so that its absolute
  // name cannot be looked up: the path as given.
  std::error_code noFolder;
  const std::filesystem::path absolute = std::filesystem::absolute(target_path, noFolder);
  const bool whole = !noFolder && absolute.native().size() < PATH_MAX;
  const FinalTarget target = FollowLinks(whole ? absolute.string() : target_path);
  if (target.error_number != 0) return OpenFailure(target.error_number);
  if (target.exists) {
    if (S_ISDIR(target.status.st_mode)) return OpenFailure(EISDIR);
    if (!S_ISREG(target.status.st_mode)) {
      return {OutputOpenStatus::TargetNotRegular, 0, "Not a regular file"};
    }
  }
  // Everything after is done by name in the folder: it keeps no long path
  // and survives a change of working directory.
  const std::filesystem::path final(target.path);
  const std::filesystem::path folder = final.has_parent_path() ? final.parent_path() : std::filesystem::path(".");
  dir_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) return OpenFailure(errno);
  name_ = final.filename().string();
  // Refused as a plain open would refuse it, though the rename could replace it.
  if (target.exists && ::faccessat(dir_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
    const int error = errno;
    Discard();
    return OpenFailure(error);
  }

  const std::string prefix = TemporaryPrefix(final);
  {
    const CleanupSignalsBlocked blocked;
    for (int attempt = 0; attempt < kMaxNameAttempts && fd_ < 0; ++attempt) {
      temporaryName_ = prefix + RandomSuffix() + ".tmp";
      // 0666 so that open applies the umask, as for any new file.
      fd_ = ::openat(dir_, temporaryName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      const int error = errno;
      temporaryName_.clear();
      Discard();
      return OpenFailure(error);
    }
    temporary_ = (folder / temporaryName_).string();
    slot_ = RegisterLiveTemporaryAt(dir_, temporaryName_.c_str());
    // Held on a descriptor of its own, so that Commit's close before the
    // rename keeps it. A file system without locks leaves it unheld.
    lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 3);
    if (lock_ >= 0) static_cast<void>(::flock(lock_, LOCK_EX | LOCK_NB));
  }
  RemoveStaleTemporaries(dir_, prefix, temporaryName_);
  target_ = target.path;
  buffer_.Reset(fd_);
  (void)buffer_.SetLineEnds(LineEnds::AsWritten);  // nothing buffered: nothing to fail

  if (target.exists) {
    const struct stat& old = target.status;
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      // Only root may give a file away; a group change may fail as well.
      if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
      }
    }
    struct stat created {};
    const mode_t wanted = old.st_mode & 07777;
    if (::fstat(fd_, &created) != 0 || (created.st_mode & 07777) != wanted) {
      if (::fchmod(fd_, wanted) != 0) {
        const int error = errno;
        Discard();
        return OpenFailure(error);
      }
    }
  }
  return {OutputOpenStatus::Opened, 0, ""};
}

CommitResult AtomicFile::Commit() {
  if (!IsOpen()) return {CommitStatus::NotOpen, 0, "", false};
  const auto fail = [this](CommitStatus status, int error_number) {
    Discard();
    return CommitResult{status, error_number, std::system_category().message(error_number), false};
  };
  if (!buffer_.Flush()) return fail(CommitStatus::WriteFailed, buffer_.Error());
  int sync_result;
  do {
    sync_result = ::fsync(fd_);
  } while (sync_result != 0 && errno == EINTR);
  if (sync_result != 0) return fail(CommitStatus::SyncFailed, errno);
  // Some file systems (NFS) report a failed write only here. EINTR still closes on Linux.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return fail(CommitStatus::WriteFailed, errno);

  {
    const CleanupSignalsBlocked blocked;
    if (::renameat(dir_, temporaryName_.c_str(), dir_, name_.c_str()) != 0) {
      return fail(CommitStatus::RenameFailed, errno);
    }
    ReleaseLiveTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
    temporaryName_.clear();
  }
  ReleaseLock();

  CommitResult result{CommitStatus::Committed, 0, "", false};
  const int directory = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    result.directory_synced = ::fsync(directory) == 0;
    ::close(directory);
  }
  ::close(dir_);
  dir_ = -1;
  return result;
}

void AtomicFile::Abort() { Discard(); }

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporaryName_.empty()) {
    const CleanupSignalsBlocked blocked;
    ::unlinkat(dir_, temporaryName_.c_str(), 0);
    ReleaseLiveTemporary(slot_);
    slot_ = -1;
    temporary_.clear();
    temporaryName_.clear();
  }
  ReleaseLock();
  if (dir_ >= 0) {
    ::close(dir_);
    dir_ = -1;
  }
  buffer_.Reset(-1);
}

void AtomicFile::ReleaseLock() {
  if (lock_ >= 0) ::close(lock_);
  lock_ = -1;
}

}  // namespace dxfcut
