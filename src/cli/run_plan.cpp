// SPDX-License-Identifier: MIT
#include "cli/run_plan.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace dxfcut::cli {

namespace {

std::string Clash(const char* roleA, const std::string& a, const char* roleB, const std::string& b) {
  if (a == b) return std::string("the ") + roleA + " and the " + roleB + " are the same file: " + a;
  return std::string("the ") + roleA + " " + a + " and the " + roleB + " " + b + " are the same file";
}

// The picture of an input under --svg DIR/: DIR/NAME.svg.
std::string SvgName(const std::string& svg, const std::string& input) {
  // Without the final slash svg is the file itself. With pics/, parts/PART.DXF gives
  // pics/PART.svg; a leading dot starts no extension, so .dxf gives pics/.dxf.svg.
  if (!svg.ends_with('/')) return svg;
  const std::size_t slash = input.rfind('/');
  std::string name = input.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return svg + name + ".svg";
}

constexpr int kMaxLinkHops = 40;

// Only the last name's links are followed: "/dev/stdin" is a link to
// "/proc/self/fd/0", which leads to whatever file standard input is.
bool IsDeviceName(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path name = fs::absolute(path, error).lexically_normal();
  for (int hops = 0; !error && hops <= kMaxLinkHops; ++hops) {
    const std::string text = name.string();
    if (text.starts_with("/dev/") || text.starts_with("/proc/")) return true;
    if (!fs::is_symlink(fs::symlink_status(name, error))) return false;
    // A relative target starts from the link's folder.
    name = (name.parent_path() / fs::read_symlink(name, error)).lexically_normal();
  }
  return false;
}

}  // namespace

FileFacts FileFactsOf(const std::string& path) {
  FileFacts facts;
  facts.identity = IdentityOf(path);
  struct stat info {};
  // stat follows links, so /dev/stdin fed from a file counts as regular, and deviceName is what
  // tells it apart. When stat fails, the three flags stay false.
  if (::stat(path.c_str(), &info) == 0) {
    facts.exists = true;
    facts.regular = S_ISREG(info.st_mode);
    facts.directory = S_ISDIR(info.st_mode);
  }
  facts.deviceName = IsDeviceName(path);
  return facts;
}

RunPlan PlanRun(const Options& options, const std::function<std::string(const std::string&)>& outputName,
                const FactsOf& facts) {
  RunPlan plan;
  const FileFacts log = facts(options.log);
  std::vector<FileFacts> inputFacts;
  for (const std::string& input : options.inputs) {
    PlannedInput planned;
    planned.input = input;
    if (options.output) {
      planned.output = *options.output == "-" ? std::string() : *options.output;
    } else {
      planned.output = outputName(input);
    }
    if (options.svg) planned.svg = SvgName(*options.svg, input);
    plan.inputs.push_back(planned);
    // Shares its index with plan.inputs, and is filled up front so that an output can be tested
    // against later inputs too.
    inputFacts.push_back(facts(input));
  }

  // The run log is opened (and emptied) before any input is read.
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    const PlannedInput& planned = plan.inputs[i];
    if (SameFile(log.identity, inputFacts[i].identity)) {
      plan.refused = Clash("run log", options.log, "input", planned.input);
      return plan;
    }
    for (const auto& [role, path] : {std::pair{"output", planned.output}, std::pair{"picture", planned.svg}}) {
      if (!path.empty() && SameFile(log.identity, facts(path).identity)) {
        plan.refused = Clash("run log", options.log, role, path);
        return plan;
      }
    }
  }

  // Outputs and pictures of the inputs that run, with the input's index.
  std::vector<std::pair<FileIdentity, std::size_t>> written;
  for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
    PlannedInput& planned = plan.inputs[i];
    // A folder is no drawing: Open says "File not found" for it.
    const FileFacts& in = inputFacts[i];
    // A missing input or a folder is not refused for its kind here; opening it reports the
    // failure. A name derived from /dev/stdin would land in /dev, so such inputs need -o.
    if (in.exists && !in.directory && !options.output) {
      if (!in.regular) {
        planned.refused = planned.input + " is not a regular file: give -o FILE for its G-code";
      } else if (in.deviceName) {
        planned.refused = planned.input + " names a device or a descriptor: give -o FILE for its G-code";
      }
      if (!planned.refused.empty()) continue;
    }
    std::vector<std::pair<const char*, std::string>> outputs = {{"output", planned.output}, {"picture", planned.svg}};
    // The test for empty matters: with -o - and no --svg both names are empty, which is no clash.
    if (!planned.output.empty() && planned.output == planned.svg) {
      planned.refused = Clash("output", planned.output, "picture", planned.svg);
      continue;
    }
    std::vector<FileIdentity> mine;
    for (const auto& [role, path] : outputs) {
      if (path.empty() || !planned.refused.empty()) continue;
      const FileIdentity identity = facts(path).identity;
      // The input itself is among these: PART.TXT under classic would have its G-code written over
      // it, so it is refused.
      for (std::size_t j = 0; j < plan.inputs.size() && planned.refused.empty(); ++j) {
        if (SameFile(identity, inputFacts[j].identity)) {
          planned.refused = Clash(role, path, "input", plan.inputs[j].input);
        }
      }
      for (const auto& [other, earlier] : written) {
        if (planned.refused.empty() && SameFile(identity, other)) {
          planned.refused = std::string("the ") + role + " " + path + " is written for the earlier input " +
                            plan.inputs[earlier].input + " already";
        }
      }
      // Held back until both files pass, so that a refused input does not block its names for a
      // later one.
      mine.push_back(identity);
    }
    if (!planned.refused.empty()) {
      // With -o, one input: refusing it refuses the run.
      if (options.output) {
        plan.refused = planned.refused;
        return plan;
      }
      continue;
    }
    for (const FileIdentity& identity : mine) written.emplace_back(identity, i);
  }
  // Without -o, plan.refused stays empty even if all inputs were refused, so the caller has to
  // look at them one by one.
  return plan;
}

}  // namespace dxfcut::cli
