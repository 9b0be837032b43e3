// SPDX-License-Identifier: MIT
// The command line of dxfcut.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dxfcut::cli {

struct Options {
  std::optional<std::string> output;  // "-": standard output
  std::string log = "quon.txt";
  bool force = false;
  bool quiet = false;  // no on-screen log; boxes and messages stay
  unsigned jobs = 1;   // inputs converted at once
  std::string profile = "classic";
  std::optional<std::uint64_t> maxMoves;
  std::optional<std::string> svg;  // a file, or a folder when it ends in '/'
  std::vector<std::string> inputs;  // "-" has become /dev/stdin
  // --set KEY=VALUE and --units U (as drawing.units=U), in command-line order.
  std::vector<std::string> settings;
  bool showProfile = false;  // print the profile in force instead of converting
};

enum class Parsed { Run, Help, Version, UsageError };

struct ParseResult {
  Parsed what = Parsed::UsageError;
  std::string message;  // for UsageError: what is wrong; for Help: the help text
};

ParseResult ParseArguments(int argc, const char* const* argv, Options& options);

inline constexpr const char* kUsage =
    "Usage: dxfcut [OPTION]... INPUT...\n";

// Where standard input is read from, for an INPUT of "-".
inline constexpr const char* kStandardInput = "/dev/stdin";

}  // namespace dxfcut::cli
