// SPDX-License-Identifier: MIT
#include "bench_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

// Gives benchmarks a drawing file that stays on disk between runs, and the time, exit status and
// peak memory of a command. Both jobs go through a child process that is waited for. A forked
// child writes the drawing; a spawned one, given this process's environment, is the command being
// measured.
extern char** environ;

namespace dxfcut::bench {

namespace fs = std::filesystem;

fs::path DxfFile(const fs::path& dir, const std::string& name, const std::function<std::string()>& make) {
  const fs::path path = dir / name;
  if (fs::exists(path)) return path;
  fs::create_directories(dir);
  const fs::path partial = dir / (name + ".part");
  const pid_t pid = fork();
  if (pid == 0) {
    // The stream is a temporary, so it is flushed and closed when this statement ends; _exit would
    // not do it.
    std::ofstream(partial, std::ios::binary) << make();
    _exit(0);
  }
  int status = 0;
  // A child killed midway leaves just the .part name, which the exists test above does not look
  // at.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    fs::rename(partial, path);
  }
  return path;
}

ProcessRun RunProcess(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  run.started = true;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  run.seconds = elapsed.count();
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  run.peakKb = usage.ru_maxrss;
  return run;
}

}  // namespace dxfcut::bench
