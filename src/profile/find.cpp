/*
 * Turns a profile name or path into a loaded profile, and lists the folders and names it can come
 * from. BundledProfileDirs gives the folders in order of preference; the two lookups take such a
 * list, and for a name the first folder holding NAME.toml decides. A folder that does not exist
 * simply adds nothing.
 */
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

bool IsFilePath(std::string_view value) {
  return value.find('/') != std::string_view::npos ||
         (value.size() >= kSuffix.size() && value.substr(value.size() - kSuffix.size()) == kSuffix);
}

bool IsRegularFile(const fs::path& path) {
  // With an error code the call answers false instead of throwing.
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

ProfileResult FindProfile(std::string_view nameOrPath, const std::vector<std::string>& searchDirs) {
  if (IsFilePath(nameOrPath)) return LoadProfileFile(std::string(nameOrPath));
  if (!nameOrPath.empty()) {
    const std::string fileName = std::string(nameOrPath) + std::string(kSuffix);
    for (const std::string& dir : searchDirs) {
      const fs::path path = fs::path(dir) / fileName;
      if (!IsRegularFile(path)) continue;
      // The first file found decides: its errors are returned as they are, and neither a later
      // folder nor the built-in classic is tried.
      ProfileResult result = LoadProfileFile(path.string());
      // Loading named the profile by its path; the short name replaces that, while source keeps
      // the path.
      if (result.profile) result.profile->name = nameOrPath;
      return result;
    }
    if (nameOrPath == "classic") return {ClassicProfile(), {}};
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
    // A folder that cannot be opened sets error and is skipped; an error while stepping ends that
    // folder but keeps the names found so far.
    for (fs::directory_iterator entry(dir, error), end; !error && entry != end; entry.increment(error)) {
      const fs::path& path = entry->path();
      if (path.extension() == kSuffix && IsRegularFile(path)) names.push_back(path.stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> BundledProfileDirs(const char* argv0) {
  std::vector<std::string> dirs;
  // /usr/bin/dxfcut would give the installed folder twice.
  auto add = [&dirs](std::string dir) {
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  };
  if (const char* chosen = std::getenv("DXFCUT_PROFILE_DIR"); chosen != nullptr && *chosen != '\0') add(chosen);
  if (argv0 != nullptr && std::string_view(argv0).find('/') != std::string_view::npos) {
    // Folding ".." out of the text, without touching the disk, lets add recognise the same folder,
    // since it compares plain strings.
    add((fs::path(argv0).parent_path() / DXFCUT_PROFILE_DIR_FROM_BIN).lexically_normal().string());
  }
  add(DXFCUT_INSTALLED_PROFILE_DIR);
  add(DXFCUT_SOURCE_PROFILE_DIR);
  return dirs;
}

}  // namespace dxfcut
