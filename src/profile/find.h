// SPDX-License-Identifier: MIT
// Finds a profile by the name or path a user gives (--profile NAME|FILE).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/read.h"

namespace dxfcut {

// A value with a '/' or ending in ".toml" is a file path; any other is the
// name of a bundled profile, read from NAME.toml in the first of searchDirs
// that has it. "classic" is built in when no folder has classic.toml. An
// unknown name is an error that lists the bundled names.
// settings (--set KEY=VALUE) are applied last; a profile's base is found as
// nameOrPath is.
[[nodiscard]] ProfileResult FindProfile(std::string_view nameOrPath, const std::vector<std::string>& searchDirs,
                                        const std::vector<std::string>& settings = {});

// The file FindProfile reads for nameOrPath: "" for the built-in classic,
// nothing for an unknown name.
std::optional<std::string> LocateProfile(std::string_view nameOrPath, const std::vector<std::string>& searchDirs);

// The names of the bundled profiles in searchDirs (their *.toml files), and
// classic, sorted.
std::vector<std::string> BundledProfileNames(const std::vector<std::string>& searchDirs);

// Where the profiles named by --profile NAME are, first first:
// $DXFCUT_PROFILE_DIR when set; the user's own, $XDG_CONFIG_HOME/dxfcut/profiles
// (~/.config when unset); share/dxfcut/profiles beside the folder of program,
// wherever the installation was put (a build tree holds a copy there too).
std::vector<std::string> BundledProfileDirs(const std::string& program);

// The path of the running program (/proc/self/exe); argv0 where that cannot
// be read.
std::string RunningProgram(const char* argv0);

}  // namespace dxfcut
