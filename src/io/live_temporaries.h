// SPDX-License-Identifier: MIT
// Temporary output files that must not outlive the process: removed when it
// is ended by a signal or runs out of memory, so no half-written file stays.
#pragma once

#include <signal.h>

namespace dxfcut {

// Room for this many temporary files at once; more are not removed on a signal.
inline constexpr int kLiveTemporarySlots = 64;

// Records an absolute path; returns its slot, or -1 when the path is too
// long or every slot is taken.
int RegisterLiveTemporary(const char* path);
// Records a name in the folder open as dir, which must stay open until the
// slot is released: a folder deeper than PATH_MAX has no path to record.
int RegisterLiveTemporaryAt(int dir, const char* name);
// Forgets a slot from RegisterLiveTemporary (-1 is ignored).
void ReleaseLiveTemporary(int slot);

// Holds back the clean-up signals in this thread for its lifetime, so a file
// is never created, renamed or removed without its record agreeing.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  ~CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Unlinks every temporary file this process recorded (a forked child leaves
// its parent's alone). Async-signal-safe; the records stay, so an owner's
// later release is still correct.
void RemoveLiveTemporaries();

// Once per process: SIGHUP, SIGINT, SIGTERM and SIGXFSZ write out the run
// logs' whole lines and remove the temporary files, then end the process as
// the signal's default action would. A signal
// that is ignored or already has a handler is left alone (nohup keeps
// working); such a handler can call RemoveLiveTemporaries itself.
void InstallCleanupOnSignals();

// Makes a failed operator new write out the run logs, remove the temporary files, print
// "<program_name>: out of memory" on standard error and _exit(2).
// program_name is copied, at most 200 bytes of it.
void InstallOutOfMemoryHandler(const char* program_name);

}  // namespace dxfcut
