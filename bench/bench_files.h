// SPDX-License-Identifier: MIT
// Drawing files and command-line runs shared by the benchmark executables.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dxfcut::bench {

// dir/name, written on first use by a child process from make(), so that
// the caller's own peak memory stays small: a process it starts inherits
// that peak into its ru_maxrss.
std::filesystem::path DxfFile(const std::filesystem::path& dir, const std::string& name,
                              const std::function<std::string()>& make);

struct ProcessRun {
  bool started = false;
  int exitStatus = -1;  // -1 unless the process exited
  double seconds = 0;   // wall time from start to end
  long peakKb = 0;      // its peak resident set
};

// Runs argv[0] with its output and errors discarded, and waits for it.
ProcessRun RunProcess(const std::vector<std::string>& argv);

}  // namespace dxfcut::bench
