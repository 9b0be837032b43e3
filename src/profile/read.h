// SPDX-License-Identifier: MIT
// Reads a machine profile from TOML text. Unknown tables and keys, wrong
// types and values out of range are errors, each with its place in the file,
// so that a typo never passes silently.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/profile.h"

namespace dxfcut {

struct ProfileError {
  std::string file;          // "" when the error is not about one file
  std::uint32_t line = 0;    // 1-based; 0 when the error has no place in the file
  std::uint32_t column = 0;  // 1-based
  std::string message;       // what is wrong, e.g. "[output] decimals must be from 2 to 4, not 5"
  bool operator==(const ProfileError&) const = default;
};

// "FILE:LINE:COLUMN: message", "FILE: message" without a place, or the
// message alone without a file.
std::string ErrorText(const ProfileError& error);

// Either a profile or the reasons there is none, in file order.
struct ProfileResult {
  std::optional<Profile> profile;
  std::vector<ProfileError> errors;
};

// What base = "NAME|PATH" names: the path of a profile file, "" for the
// built-in classic, nothing for a name that is no bundled profile.
using BaseLocator = std::function<std::optional<std::string>(std::string_view nameOrPath)>;

// Where a profile comes from besides its own file. The profile in force is
// the built-in defaults, then its base (itself maybe from a base), then the
// file, then each setting in turn; a base's [layers] is kept, the file's
// layers replacing those of the same name.
struct ProfileLayering {
  // None: a base may be a path or "classic".
  BaseLocator locateBase;
  // --set KEY=VALUE: KEY as TABLE.KEY of a file, VALUE in TOML, a bare word
  // a string. Errors name the setting ("--set path.direction=up: ...").
  std::vector<std::string> settings;
};

// Reads text as a profile; sourceName is its name and source, and the FILE
// of every error.
[[nodiscard]] ProfileResult LoadProfileText(std::string_view text, std::string_view sourceName,
                                            const ProfileLayering& layering = {});

// Reads the file at path; a file that cannot be read is one error without a place.
[[nodiscard]] ProfileResult LoadProfileFile(const std::string& path, const ProfileLayering& layering = {});

// profile with settings applied (as ProfileLayering::settings).
[[nodiscard]] ProfileResult ApplySettings(Profile profile, const std::vector<std::string>& settings);

}  // namespace dxfcut
