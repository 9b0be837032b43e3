// SPDX-License-Identifier: MIT
// dxfcut run in a scratch folder of its own, with the source tree's bundled
// profiles rather than an installed copy of another version. PROFILES_DIR is
// set by the test target.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {

class CliInScratch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(setenv("DXFCUT_PROFILE_DIR", PROFILES_DIR, 1), 0); }

  CliRun Run(std::vector<std::string> args) const { return RunDxfcut(args, dir_.path()); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    return WriteBytes(dir_ / name, bytes);
  }
  std::string Read(const std::string& name) const { return ReadFileBytes(dir_ / name); }

  ScratchDir dir_;
};

}  // namespace dxfcut::test
