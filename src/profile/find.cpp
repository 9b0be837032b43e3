// SPDX-License-Identifier: MIT
#include "profile/find.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

namespace dxfcut {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".toml";

// LayerProfile reading uses the same test for a base (NamesFile), so both must change together.
// "grbl" is a name, "grbl.toml" and "./grbl" are paths.
bool IsFilePath(std::string_view value) {
  return value.find('/') != std::string_view::npos ||
         (value.size() >= kSuffix.size() && value.substr(value.size() - kSuffix.size()) == kSuffix);
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// "a", "a and b", "a, b and c"
std::string Enumerated(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

// The result has three meanings: a path to read, an empty string for the built-in classic, or
// nothing for an unknown name. A file path is handed back without a look at the disk, so a missing
// file is reported later by the loader.
std::optional<std::string> LocateProfile(std::string_view nameOrPath, const std::vector<std::string>& searchDirs) {
  if (IsFilePath(nameOrPath)) return std::string(nameOrPath);
  // Refused here because an empty name would otherwise look for a file called ".toml".
  if (nameOrPath.empty()) return std::nullopt;
  const std::string fileName = std::string(nameOrPath) + std::string(kSuffix);
  for (const std::string& dir : searchDirs) {
    const fs::path path = fs::path(dir) / fileName;
    if (IsRegularFile(path)) return path.string();
  }
  // Tested after the folders, so a classic.toml in one of them takes precedence over the built-in
  // record.
  if (nameOrPath == "classic") return std::string();
  return std::nullopt;
}

ProfileResult FindProfile(std::string_view nameOrPath, const std::vector<std::string>& searchDirs,
                          const std::vector<std::string>& settings) {
  const ProfileLayering layering{
      .locateBase = [searchDirs](std::string_view wanted) { return LocateProfile(wanted, searchDirs); },
      .settings = settings};
  const std::optional<std::string> path = LocateProfile(nameOrPath, searchDirs);
  // An empty path means there is no file to load, and the settings go straight onto the built-in
  // record.
  if (path && path->empty()) return ApplySettings(ClassicProfile(), settings);
  if (path) {
    ProfileResult result = LoadProfileFile(*path, layering);
    // The loader names the profile after its path; a profile asked for by name gets that name
    // back, while its source stays the path.
    if (result.profile && !IsFilePath(nameOrPath)) result.profile->name = nameOrPath;
    return result;
  }
  ProfileResult result;
  result.errors.push_back({"", 0, 0,
                           "unknown profile \"" + std::string(nameOrPath) + "\"; the bundled profiles are " +
                               Enumerated(BundledProfileNames(searchDirs)) + ", or give the path of a .toml file"});
  return result;
}

std::vector<std::string> BundledProfileNames(const std::vector<std::string>& searchDirs) {
  std::vector<std::string> names = {"classic"};
  for (const std::string& dir : searchDirs) {
    std::error_code error;
    // With an error code a folder that is missing or unreadable does not throw: the loop ends and
    // the next folder is tried.
    for (fs::directory_iterator entry(dir, error), end; !error && entry != end; entry.increment(error)) {
      const fs::path& path = entry->path();
      if (path.extension() == kSuffix && IsRegularFile(path)) names.push_back(path.stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  // unique drops only neighbours that are equal, so it needs the sort before it. It removes the
  // second "classic" when a folder holds classic.toml, and names found in several folders.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> BundledProfileDirs(const std::string& program) {
  std::vector<std::string> dirs;
  auto add = [&dirs](std::string dir) {
    // The first occurrence keeps its place, since the order of the folders decides which file
    // wins.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value != nullptr && *value != '\0' ? value : nullptr;
  };
  if (const char* chosen = set("DXFCUT_PROFILE_DIR")) add(chosen);
  if (const char* config = set("XDG_CONFIG_HOME")) {
    add((fs::path(config) / "dxfcut/profiles").string());
  } else if (const char* home = set("HOME")) {
    add((fs::path(home) / ".config/dxfcut/profiles").string());
  }
  // A bare name (no folder) says nothing of where the program lies.
  if (program.find('/') != std::string::npos) {
    add((fs::path(program).parent_path() / DXFCUT_PROFILE_DIR_FROM_BIN).lexically_normal().string());
  }
  return dirs;
}

std::string RunningProgram(const char* argv0) {
  std::error_code error;
  // Where this link does not exist, as on systems without /proc, the error leads to argv0, which
  // may be a bare name.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error && program.is_absolute()) return program.string();
  return argv0 != nullptr ? argv0 : "";
}

}  // namespace dxfcut
