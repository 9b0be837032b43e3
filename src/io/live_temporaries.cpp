// SPDX-License-Identifier: MIT
#include "io/live_temporaries.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "io/run_log_file.h"

namespace dxfcut {

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads slot states");

// A slot goes from kFree through kFilling to kLive, and back to kFree on release. kFilling
// reserves it for one thread while the other fields are written, so neither another registration
// nor RemoveLiveTemporaries uses a half-copied path.
enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

// Paths are formatted before any signal so the handler only calls unlink.
// A forked child inherits the records but must not remove its parent's files.
struct Slot {
  std::atomic<int> state{kFree};
  pid_t owner = 0;
  int dir = AT_FDCWD;
  char path[PATH_MAX];
};

std::array<Slot, kLiveTemporarySlots> g_slots;

constexpr std::array<int, 4> kCleanupSignals = {SIGHUP, SIGINT, SIGTERM, SIGXFSZ};

void OnCleanupSignal(int signal_number) {
  WriteRunLogsOnSignal();
  RemoveLiveTemporaries();
  struct sigaction default_action {};
  // With the default action back in place, the raise below ends the process instead of entering
  // this handler again, and a waiting parent sees a death by that signal rather than an exit code.
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  // Still blocked inside the handler: delivered, with the default action, on return.
  raise(signal_number);
}

char g_oom_message[256];
std::size_t g_oom_length = 0;

void OnOutOfMemory() {
  WriteRunLogsOnSignal();
  RemoveLiveTemporaries();
  std::size_t done = 0;
  while (done < g_oom_length) {
    const ssize_t written = ::write(STDERR_FILENO, g_oom_message + done, g_oom_length - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  // If this returned, operator new would try the allocation again and come back here. _exit also
  // skips atexit handlers and static destructors.
  _exit(2);
}

}  // namespace

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : kCleanupSignals) sigaddset(&blocked, signal_number);
  // Saving the whole earlier mask lets these objects nest: an inner one restores a mask in which
  // the signals are still blocked.
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

CleanupSignalsBlocked::~CleanupSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int RegisterLiveTemporary(const char* path) { return RegisterLiveTemporaryAt(AT_FDCWD, path); }

int RegisterLiveTemporaryAt(int dir, const char* path) {
  const std::size_t length = std::strlen(path);
  // The terminating zero must fit too: with a PATH_MAX of 4096, the longest path taken is 4095
  // bytes.
  if (length >= sizeof(Slot::path)) return -1;
  for (std::size_t i = 0; i < g_slots.size(); ++i) {
    Slot& slot = g_slots[i];
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    std::memcpy(slot.path, path, length + 1);
    slot.owner = ::getpid();
    slot.dir = dir;
    // Stored last, with release order: whoever then reads kLive with acquire also sees the
    // finished path, owner and dir.
    slot.state.store(kLive, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

void ReleaseLiveTemporary(int slot) {
  if (slot < 0 || slot >= kLiveTemporarySlots) return;
  g_slots[static_cast<std::size_t>(slot)].state.store(kFree, std::memory_order_release);
}

void RemoveLiveTemporaries() {
  const pid_t self = ::getpid();
  for (Slot& slot : g_slots) {
    // The state is tested first because owner, dir and path are plain fields, complete only once
    // it says kLive.
    if (slot.state.load(std::memory_order_acquire) == kLive && slot.owner == self) ::unlinkat(slot.dir, slot.path, 0);
  }
}

void InstallCleanupOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnCleanupSignal;
    sigemptyset(&action.sa_mask);
    // Each clean-up signal is blocked while the handler runs for another, so a second one cannot
    // interrupt the removal halfway.
    for (int signal_number : kCleanupSignals) sigaddset(&action.sa_mask, signal_number);
    for (int signal_number : kCleanupSignals) {
      struct sigaction current {};
      if (sigaction(signal_number, nullptr, &current) != 0) continue;
      // SIG_IGN differs from SIG_DFL, so an ignored signal counts as handled here. SA_SIGINFO is
      // tested first, since sa_sigaction is then the member in use.
      const bool has_handler = (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL;
      if (has_handler) continue;
      sigaction(signal_number, &action, nullptr);
    }
  });
}

void InstallOutOfMemoryHandler(const char* program_name) {
  static constexpr char kSuffix[] = ": out of memory\n";
  // At most 200 bytes of name and the 16 of the suffix make 216, which fits the 256 of
  // g_oom_message. No terminating zero is stored: g_oom_length bounds the write.
  const std::size_t name_length = std::min<std::size_t>(std::strlen(program_name), 200);
  std::memcpy(g_oom_message, program_name, name_length);
  std::memcpy(g_oom_message + name_length, kSuffix, sizeof(kSuffix) - 1);
  g_oom_length = name_length + sizeof(kSuffix) - 1;
  std::set_new_handler(OnOutOfMemory);
}

}  // namespace dxfcut
