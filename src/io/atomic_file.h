// SPDX-License-Identifier: MIT
// An output file that appears complete or not at all: written to a temporary
// file beside the target, renamed over it only when flushed and synced.
#pragma once

#include <streambuf>
#include <string>

#include "io/fd_out.h"

namespace dxfcut {

enum class OutputOpenStatus {
  Opened,
  TargetIsDirectory,
  DirectoryMissing,   // a directory on the way does not exist, or is a file
  PermissionDenied,   // the directory, or an existing target, is not writable
  TargetNotRegular,   // a FIFO, device or socket: a rename would replace it
  OtherError,         // e.g. a symlink loop, a read-only file system, no space
};

struct OutputOpenResult {
  OutputOpenStatus status = OutputOpenStatus::OtherError;
  int error_number = 0;  // errno behind a failure
  std::string reason;    // the system's text for it
  bool ok() const { return status == OutputOpenStatus::Opened; }
};

enum class CommitStatus {
  Committed,
  NotOpen,
  WriteFailed,   // a write or the final close failed (full disk, size limit...)
  SyncFailed,
  RenameFailed,
};

struct CommitResult {
  CommitStatus status = CommitStatus::NotOpen;
  int error_number = 0;
  std::string reason;
  // The rename reached the disk too; some file systems cannot say.
  bool directory_synced = false;
  bool ok() const { return status == CommitStatus::Committed; }
};

// A symlink at the target is followed to the end of its chain: the final
// file is replaced (or created, for a dangling link) and the links stay. The
// result keeps the mode of the file it replaces (and its owner where the
// system allows), else gets 0666 less the umask. A replaced file with other
// hard links leaves them holding the old content.
class AtomicFile {
 public:
  AtomicFile() = default;
  // Without a Commit, as Abort.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates ".NAME.XXXXXX.tmp" in the final target's directory, locked
  // (flock) while it is written; an open file is aborted first. Temporaries
  // of NAME that no writer holds and that are over a minute old are the
  // leftovers of a writer killed outright: they are removed.
  [[nodiscard]] OutputOpenResult Open(const std::string& target_path);
  // Where to write; nullptr unless open.
  std::streambuf* Buffer() { return IsOpen() ? &buffer_ : nullptr; }
  // How the buffer writes line ends, from now until the next Open (which
  // starts as written).
  [[nodiscard]] bool SetLineEnds(LineEnds ends) { return buffer_.SetLineEnds(ends); }
  // Flush, fsync, close, rename over the target, fsync the directory. On a
  // failure the temporary file is removed and the old target left as it was.
  [[nodiscard]] CommitResult Commit();
  // Removes the temporary file; the old target is left as it was.
  void Abort();

  bool IsOpen() const { return fd_ >= 0; }
  // The file that is replaced, symlinks followed, made absolute.
  const std::string& TargetPath() const { return target_; }
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  void Discard();
  void ReleaseLock();

  int fd_ = -1;
  int dir_ = -1;   // the target's folder, open while the temporary lives
  int lock_ = -1;  // holds the temporary's lock until it is renamed or removed
  int slot_ = -1;
  std::string target_;
  std::string temporary_;
  std::string name_;           // of the target in dir_
  std::string temporaryName_;  // in dir_
  FdOutBuf buffer_;
};

}  // namespace dxfcut
