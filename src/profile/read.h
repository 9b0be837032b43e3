// SPDX-License-Identifier: MIT
// Reads a machine profile from TOML text. Unknown tables and keys, wrong
// types and values out of range are errors, each with its place in the file,
// so that a typo never passes silently.
#pragma once

#include <cstdint>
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

// Reads text as a profile; sourceName is its name and source, and the FILE
// of every error.
[[nodiscard]] ProfileResult LoadProfileText(std::string_view text, std::string_view sourceName);

// Reads the file at path; a file that cannot be read is one error without a place.
[[nodiscard]] ProfileResult LoadProfileFile(const std::string& path);

}  // namespace dxfcut
