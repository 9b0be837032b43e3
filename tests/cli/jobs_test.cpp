// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/dxf_text.h"
#include "support/dxfcut_run.h"
#include "support/fixture.h"

namespace dxfcut::test {
namespace {

namespace fs = std::filesystem;

// Fifty drawings of every kind a batch meets: clean ones of many sizes, gaps,
// a layer without feed, a missing block, the examples, and one that is not
// there at all.
std::vector<std::pair<std::string, std::string>> Drawings() {
  // RunBatch calls this anew for each run, so names, texts and order must come out the same each
  // time, or -j 1 and -j 4 would convert different batches.
  std::vector<std::pair<std::string, std::string>> drawings;
  for (std::size_t i = 0; i < 40; ++i) {
    const std::string name = "part" + std::to_string(i) + ".dxf";
    switch (i % 5) {
      case 0:
        // Here i is 0, 5, 10 and so on to 35: the first argument grows from 1 to 1296 (1 + 37 *
        // 35) and the second takes each of 1 to 7. For i = 5 they are 186 and "6".
        drawings.emplace_back(name, ChainDxf(1 + 37 * i, std::to_string(1 + i % 7)));
        break;
      case 1:
        drawings.emplace_back(name, GapDxf());
        break;
      case 2:
        drawings.emplace_back(name, NoFeedLayerDxf());
        break;
      case 3:
        drawings.emplace_back(name, MissingBlockDxf("TAB" + std::to_string(i)));
        break;
      default:
        drawings.emplace_back(name, ChainDxf(500 + i));
        break;
    }
  }
  for (const std::string example : {"bracket", "slot", "plate"}) {
    drawings.emplace_back(example + ".dxf", ReadFileBytes(EXAMPLES_DIR "/" + example + ".dxf"));
  }
  // 40 parts and 3 examples make 43, so this adds empty43.dxf to empty49.dxf; i takes the size
  // once, before the list grows.
  for (std::size_t i = drawings.size(); i < 50; ++i) drawings.emplace_back("empty" + std::to_string(i) + ".dxf", EmptyDxf());
  return drawings;
}

// Every file a run left in its folder, by name.
std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      // Names are relative to dir, so that runs in two folders can be compared; a picture keeps
      // its subfolder in its name.
      files.emplace_back(fs::relative(entry.path(), dir).string(), ReadFileBytes(entry.path().string()));
    }
  }
  // Directory iteration has no set order; sorted by name, two runs can be compared index by index.
  std::sort(files.begin(), files.end());
  return files;
}

struct Batch {
  CliRun run;
  std::vector<std::pair<std::string, std::string>> files;
};

Batch RunBatch(const std::vector<std::string>& options, const std::string& jobs) {
  ScratchDir dir;
  std::vector<std::string> args = options;
  args.insert(args.end(), {"-j", jobs, "--svg", "pictures/"});
  fs::create_directory(dir / "pictures");
  for (const auto& [name, text] : Drawings()) {
    WriteBytes(dir / name, text);
    // The bare name, not the path in dir: logs and screens from two folders must match byte for
    // byte.
    args.push_back(name);
    // Not written to the folder, so the run meets an absent input in the middle of the batch.
    if (name == "part7.dxf") args.push_back("missing.dxf");
  }
  Batch batch;
  batch.run = RunDxfcut(args, dir.path());
  batch.files = FilesIn(dir.path());
  return batch;
}

// Outputs, run log, screen and status of -j 4 are those of -j 1, byte for byte.
TEST(Jobs, FourAtOnceWriteWhatOneAtATimeWrites) {
  const std::vector<std::vector<std::string>> settings = {
      {}, {"--force"}, {"--profile", "grbl", "--force"}, {"--profile", "linuxcnc", "--quiet"}};
  for (const auto& options : settings) {
    std::string shown;
    for (const std::string& option : options) shown += option + " ";
    SCOPED_TRACE(shown);
    const Batch one = RunBatch(options, "1");
    const Batch four = RunBatch(options, "4");
    EXPECT_EQ(CrashReport(four.run), "");
    // Each batch holds inputs that fail, so 2 is expected even with --force. Naming the number
    // keeps two runs that went wrong alike from passing.
    EXPECT_EQ(one.run.exitStatus, 2);
    EXPECT_EQ(four.run.exitStatus, one.run.exitStatus);
    EXPECT_EQ(four.run.err, one.run.err);
    EXPECT_EQ(four.run.out, one.run.out);
    // ASSERT, because the loop below indexes four.files by the size of one.files.
    ASSERT_EQ(four.files.size(), one.files.size());
    for (std::size_t i = 0; i < one.files.size(); ++i) {
      EXPECT_EQ(four.files[i].first, one.files[i].first);
      // Compared inside EXPECT_TRUE so that a failure prints the file's name, not both contents.
      EXPECT_TRUE(four.files[i].second == one.files[i].second) << one.files[i].first << " differs";
    }
    // Each input's part of the run log is whole, in input order.
    const auto log = std::find_if(one.files.begin(), one.files.end(), [](const auto& f) { return f.first == "quon.txt"; });
    ASSERT_NE(log, one.files.end());
    const std::size_t first = log->second.find("Parsing file: part0.dxf");
    const std::size_t last = log->second.find("Parsing file: plate.dxf");
    EXPECT_TRUE(first != std::string::npos && last != std::string::npos && first < last);
  }
}

}  // namespace
}  // namespace dxfcut::test
