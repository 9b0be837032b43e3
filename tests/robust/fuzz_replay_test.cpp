// SPDX-License-Identifier: MIT
// Replays the fuzz seed corpus, the saved fuzz findings and the examples
// through the same in-memory conversions the fuzz targets run, so the normal
// and the sanitizer builds check them on every test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

std::vector<std::string> Inputs() {
  std::vector<std::string> paths;
  for (const std::string dir : {FUZZ_DIR "/corpus", FUZZ_DIR "/regressions", EXAMPLES_DIR, CHECK_DIR}) {
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(dir, missing)) {
      if (entry.is_regular_file()) paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(FuzzReplay, EverySavedInputConvertsToTheEnd) {
  const std::vector<std::string> paths = Inputs();
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string bytes = test::ReadFileBytes(path);
    fuzz::ReadOnly(bytes);
    fuzz::ConvertInMemory(bytes, false);
    fuzz::ConvertInMemory(bytes, true);
    fuzz::ConvertForMachine(bytes, true);
    fuzz::ConvertForMachine(bytes, false);
  }
}

}  // namespace
}  // namespace dxfcut
