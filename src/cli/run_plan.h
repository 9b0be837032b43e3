// SPDX-License-Identifier: MIT
// Which files one run of dxfcut reads and writes, checked before anything is
// opened: no file may be both read and written, or written twice.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "io/file_identity.h"

namespace dxfcut::cli {

struct PlannedInput {
  std::string input;
  std::string output;  // "" with -o -
  std::string svg;     // "" without --svg
  std::string refused;  // why this input is skipped; "" when it runs
};

struct RunPlan {
  std::string refused;  // why nothing runs; "" when the run goes on
  std::vector<PlannedInput> inputs;
};

struct FileFacts {
  FileIdentity identity;
  bool exists = false;
  bool regular = false;
  bool directory = false;
  // Named in /dev or /proc, or a symlink to such a name (/dev/stdin, /dev/fd/3):
  // a descriptor or a device, whatever file it leads to.
  bool deviceName = false;
};

using FactsOf = std::function<FileFacts(const std::string& path)>;

// Facts from the file system.
FileFacts FileFactsOf(const std::string& path);

// outputName gives the G-code name derived from an input. Every pair of
// roles that names one file refuses the run (the run log, or -o) or the
// later input (a batch); an input that is no regular file, or has a device
// name, needs -o.
RunPlan PlanRun(const Options& options, const std::function<std::string(const std::string&)>& outputName,
                const FactsOf& facts = FileFactsOf);

}  // namespace dxfcut::cli
