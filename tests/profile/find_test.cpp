// SPDX-License-Identifier: MIT
#include "profile/find.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "print.h"

namespace dxfcut {
namespace {

namespace fs = std::filesystem;

// Turns the errors into their printed form, so one comparison checks position, wording and order,
// and a failed ASSERT can show them.
std::vector<std::string> Texts(const ProfileResult& result) {
  std::vector<std::string> texts;
  for (const ProfileError& error : result.errors) texts.push_back(ErrorText(error));
  return texts;
}

// A folder of profile files of the test's own, removed afterwards.
class ProfileFolder : public testing::Test {
 protected:
  // The folder is named after the running test, so tests of this fixture don't share files.
  // Removing it first clears what an aborted run may have left, as the destructor doesn't run
  // then.
  ProfileFolder() : dir_(fs::path(testing::TempDir()) / ("profiles_" + std::string(Name()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~ProfileFolder() override { fs::remove_all(dir_); }

  static const char* Name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

TEST(FindProfile, ABundledNameIsReadFromItsFolder) {
  for (const char* name : {"classic", "grbl", "linuxcnc"}) {
    SCOPED_TRACE(name);
    // A folder that doesn't exist is passed over without an error, and the search goes on to the
    // next.
    const ProfileResult result = FindProfile(name, {"/nonexistent", PROFILES_DIR});
    ASSERT_TRUE(result.profile.has_value()) << testing::PrintToString(Texts(result));
    EXPECT_EQ(result.profile->name, name);
    // PROFILES_DIR must be a string literal, since it is joined to "/" by the preprocessor's rules
    // for adjacent literals.
    EXPECT_EQ(result.profile->source, std::string(PROFILES_DIR "/") + name + ".toml");
  }
  EXPECT_EQ(FindProfile("grbl", {PROFILES_DIR}).profile->extension, ".nc");
}

TEST_F(ProfileFolder, TheFirstFolderThatHasTheNameWins) {
  const std::string own = Write("grbl.toml", "[output]\ndecimals = 4\n");
  const ProfileResult result = FindProfile("grbl", {dir(), PROFILES_DIR});
  ASSERT_TRUE(result.profile.has_value());
  EXPECT_EQ(result.profile->decimals, 4);
  EXPECT_EQ(result.profile->name, "grbl");
  // The source is the path of the file in the first folder, which shows that the bundled grbl
  // later in the list was not used.
  EXPECT_EQ(result.profile->source, own);
}

TEST_F(ProfileFolder, ABrokenBundledFileIsReportedWithItsPath) {
  const std::string broken = Write("grbl.toml", "[output]\nprogram_end = \"M3\"\n");
  // The search stops at the first file with the name even if it can't be used; it doesn't fall
  // back to the good grbl in PROFILES_DIR. The position is line and column counted from 1: in
  // program_end = "M3" the name takes 11 columns, and the opening quote stands in column 15.
  EXPECT_EQ(Texts(FindProfile("grbl", {dir(), PROFILES_DIR})),
            std::vector<std::string>{broken + ":2:15: [output] program_end must be \"\", \"M2\" or \"M30\", not \"M3\""});
}

TEST_F(ProfileFolder, AValueWithASlashOrEndingInTomlIsAPath) {
  const std::string path = Write("shop", "[output]\ndecimals = 4\n");
  // The path has a slash, so it is opened as it stands, with no folders to search and no .toml
  // ending needed. The profile's name is then the whole path, not the file's stem.
  const ProfileResult byPath = FindProfile(path, {});
  ASSERT_TRUE(byPath.profile.has_value()) << testing::PrintToString(Texts(byPath));
  EXPECT_EQ(byPath.profile->decimals, 4);
  EXPECT_EQ(byPath.profile->name, path);
  EXPECT_EQ(byPath.profile->source, path);

  // Never looked up as NAME.toml in the folders, even where such a file is.
  Write("own.toml.toml", "");
  // The path is relative to the working directory, which must hold no own.toml for this to pass.
  EXPECT_EQ(Texts(FindProfile("own.toml", {dir()})),
            std::vector<std::string>{"own.toml: cannot be read: No such file or directory"});
  EXPECT_EQ(Texts(FindProfile("./grbl", {PROFILES_DIR})),
            std::vector<std::string>{"./grbl: cannot be read: No such file or directory"});
}

TEST_F(ProfileFolder, AnUnknownNameListsTheBundledNames) {
  Write("plasma.toml", "");
  Write("notes.txt", "");
  // A folder whose name ends in .toml is not a profile, so it must be missing from the list below
  // and "folder" must stay unknown.
  fs::create_directory(fs::path(dir()) / "folder.toml");
  const std::vector<std::string> dirs = {"/nonexistent", PROFILES_DIR, dir()};
  // The names of all the folders are merged into one sorted list, without their endings; notes.txt
  // is left out.
  EXPECT_EQ(BundledProfileNames(dirs), (std::vector<std::string>{"classic", "grbl", "grbl-laser", "grbl-router", "linuxcnc",
                                                           "linuxcnc-plasma", "plasma"}));
  for (const char* name : {"grbll", "", "folder", "notes"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Texts(FindProfile(name, dirs)),
              std::vector<std::string>{"unknown profile \"" + std::string(name) +
                                       "\"; the bundled profiles are classic, grbl, grbl-laser, grbl-router, linuxcnc, "
                                       "linuxcnc-plasma and plasma, or give the path of a .toml file"});
  }
}

TEST(FindProfile, ClassicIsBuiltInWhereNoFolderHasIt) {
  // With no folder to read from, the result must equal the profile made in code. Other names have
  // no such fallback, as grbl shows below, yet classic is still listed as bundled.
  const ProfileResult result = FindProfile("classic", {"/nonexistent"});
  ASSERT_TRUE(result.profile.has_value());
  EXPECT_EQ(*result.profile, ClassicProfile());
  EXPECT_EQ(Texts(FindProfile("grbl", {})),
            std::vector<std::string>{
                "unknown profile \"grbl\"; the bundled profiles are classic, or give the path of a .toml file"});
}

// Sets an environment variable for one test and puts it back.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv or unsetenv has run.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      // The last argument 1 overwrites a value already there; with 0 an existing one would stay.
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
  const char* name_;
  // Empty when the variable was unset, which differs from set to an empty string: the destructor
  // unsets it in the first case and sets it to "" in the second.
  std::optional<std::string> old_;
};

struct DirsCase {
  const char* name;
  const char* chosen;  // DXFCUT_PROFILE_DIR; nullptr: unset
  const char* config;  // XDG_CONFIG_HOME
  const char* home;
  std::string program;
  std::vector<std::string> dirs;
};

TEST(BundledProfileDirs, ChosenFolderThenTheUsersThenBesideTheProgram) {
  // The last folder comes from the program's path by going up from its bin folder:
  // /opt/dxfcut/bin/dxfcut gives /opt/dxfcut/share/dxfcut/profiles. A bare name has no folder to
  // start from and adds none. XDG_CONFIG_HOME takes the place of HOME's .config, and a folder
  // reached in two ways is listed once, at its first place.
  const DirsCase cases[] = {
      {"all three", "/srv/profiles", "/home/ann/.cfg", "/home/ann", "/opt/dxfcut/bin/dxfcut",
       {"/srv/profiles", "/home/ann/.cfg/dxfcut/profiles", "/opt/dxfcut/share/dxfcut/profiles"}},
      {"config home unset", nullptr, nullptr, "/home/ann", "/usr/bin/dxfcut",
       {"/home/ann/.config/dxfcut/profiles", "/usr/share/dxfcut/profiles"}},
      {"empty values count as unset", "", "", "/home/ann", "/usr/bin/dxfcut",
       {"/home/ann/.config/dxfcut/profiles", "/usr/share/dxfcut/profiles"}},
      {"no home at all", nullptr, nullptr, nullptr, "/usr/bin/dxfcut", {"/usr/share/dxfcut/profiles"}},
      {"a bare program name", "/srv/profiles", nullptr, nullptr, "dxfcut", {"/srv/profiles"}},
      {"one folder named twice", "/usr/share/dxfcut/profiles", nullptr, nullptr, "/usr/bin/dxfcut",
       {"/usr/share/dxfcut/profiles"}},
  };
  for (const DirsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All three variables are set or unset in each pass, so the values of the machine running the
    // tests don't matter. They are put back at the end of the pass, before the next case.
    const Environment chosen("DXFCUT_PROFILE_DIR", c.chosen);
    const Environment config("XDG_CONFIG_HOME", c.config);
    const Environment home("HOME", c.home);
    EXPECT_EQ(BundledProfileDirs(c.program), c.dirs);
  }
}

// The build tree keeps a copy where an installation has them, so the built
// programs find the bundled profiles without a source path compiled in.
TEST(BundledProfileDirs, TheBuiltProgramFindsTheBundledProfiles) {
  const Environment none("DXFCUT_PROFILE_DIR", nullptr);
  // With no chosen folder and a config folder that doesn't exist, a profile of the user's own
  // can't answer, so the file must come from beside the program. HOME can stay, as it isn't
  // consulted while this is set.
  const Environment config("XDG_CONFIG_HOME", "/nonexistent");
  const ProfileResult result = FindProfile("linuxcnc", BundledProfileDirs(DXFCUT_BINARY));
  ASSERT_TRUE(result.profile.has_value()) << testing::PrintToString(Texts(result));
  EXPECT_EQ(result.profile->programEnd, "M2");
}

TEST(RunningProgram, IsThisProcessesExecutable) {
  // A relative argument handed back unchanged would fail the next check.
  const std::string program = RunningProgram("ignored");
  EXPECT_TRUE(fs::path(program).is_absolute()) << program;
  // The file itself, not /proc/self/exe: under valgrind that is valgrind's.
  EXPECT_TRUE(fs::equivalent(program, TEST_PROFILE_BINARY)) << program;
}

}  // namespace
}  // namespace dxfcut
