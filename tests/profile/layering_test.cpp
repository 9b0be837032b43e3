// SPDX-License-Identifier: MIT
// Layer rules in all their forms, profiles built on a base and settings, and
// the profile written back as TOML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print.h"
#include "profile/find.h"
#include "profile/read.h"

namespace dxfcut {
namespace {

std::vector<std::string> Texts(const std::vector<ProfileError>& errors) {
  std::vector<std::string> texts;
  for (const ProfileError& error : errors) texts.push_back(ErrorText(error));
  return texts;
}

TEST(LayerRules, EveryFormReadsAsItsOperation) {
  // The rules are written as use, feed, power and passes; values left out here take the defaults
  // of LayerRule, which is what the reader must give for keys left out of the table.
  const struct {
    const char* value;
    LayerRule rule;
  } cases[] = {
      {"250", {LayerUse::Cut, 250}},
      {"\"rapid\"", {LayerUse::Rapid, 0}},
      {"\"skip\"", {LayerUse::Skip, 0}},
      {"{ use = \"rapid\", feed = 100 }", {LayerUse::Rapid, 100}},
      {"{ op = \"skip\" }", {LayerUse::Skip, 0}},
      {"{ op = \"engrave\", feed = 3000, power = 0 }", {LayerUse::Engrave, 3000, 0.0}},
      {"{ op = \"cut\", feed = 600, power = 1000, passes = 3 }", {LayerUse::Cut, 600, 1000.0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ProfileResult result = LoadProfileText(std::string("[layers]\nL = ") + c.value + "\n", "p.toml");
    ASSERT_TRUE(result.profile) << testing::PrintToString(Texts(result.errors));
    ASSERT_EQ(result.profile->layers.size(), 1u);
    EXPECT_EQ(result.profile->layers[0].rule, c.rule);
  }
}

TEST(LayerRules, AWrongTableSaysWhatIsWrong) {
  // An error about the table as a whole points at its opening brace, column 5. An error about one
  // value points at that value: in { op = "mill", feed = 1 } the quote before mill is in column
  // 12.
  const struct {
    const char* value;
    const char* error;
  } cases[] = {
      {"{ op = \"engrave\" }", "p.toml:2:5: [layers] \"L\" engraves and needs a feed"},
      {"{ op = \"cut\", use = \"cut\", feed = 1 }", "p.toml:2:5: [layers] \"L\" takes op or use, not both"},
      {"{ op = \"mill\", feed = 1 }",
       "p.toml:2:12: [layers] \"L\" op must be \"cut\", \"engrave\", \"rapid\" or \"skip\", not \"mill\""},
      {"{ op = \"cut\", feed = 1, power = -1 }",
       "p.toml:2:37: [layers] \"L\" power must be a number from 0 up (the S word), not -1"},
      {"{ op = \"cut\", feed = 1, passes = 0 }",
       "p.toml:2:38: [layers] \"L\" passes must be an integer from 1 to 100, not 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ProfileResult result = LoadProfileText(std::string("[layers]\nL = ") + c.value + "\n", "p.toml");
    EXPECT_FALSE(result.profile);
    // One mistake gives exactly one error, with no follow-up errors, and no profile.
    EXPECT_EQ(Texts(result.errors), std::vector<std::string>{c.error});
  }
}

// Without a base a file's [layers] replaces the classic list; settings add to
// the list in force, a name the list has replacing its rule.
TEST(ProfileSettings, AddToTheLayersInForce) {
  // Layer names match whatever their case: layers.AUX replaces the rule that layers.aux has just
  // added, and the later spelling is the one kept.
  const ProfileResult set = ApplySettings(ClassicProfile(), {"layers.aux=skip", "layers.01=12.5", "layers.AUX=rapid"});
  ASSERT_TRUE(set.profile) << testing::PrintToString(Texts(set.errors));
  std::vector<NamedLayer> expected = ClassicLayers();
  // A replaced rule keeps its place in the list, so 01 stays at index 1, while a new name goes to
  // the end.
  expected[1] = {"01", {LayerUse::Cut, 12.5}};
  expected.push_back({"AUX", {LayerUse::Rapid, 0}});
  EXPECT_EQ(set.profile->layers, expected);
}

// Tabs left by Z must stand between the cut and the travel: a setting that
// moves one past them, or turns them on where they cannot be, is named;
// the settings are taken together, in any order.
TEST(ProfileSettings, KeepTheTabsBetweenTheCutAndTheTravel) {
  // A valid start: tabs at -4.5 lie between the cut at -6.3 and the travel at 5. Raising the cut
  // to -3 alone would put the tabs below it, but with tab_z moved to -2 as well the order holds
  // again.
  Profile router = ClassicProfile();
  router.toolMode = ToolMode::ZHeights;
  router.cutZ = -6.3;
  router.tabs = 4;
  router.tabZ = -4.5;
  // Here tab_z keeps its default of 0, below the cut at 1.5. That is an error only when there are
  // tabs and the tool moves by Z, so the profile is fine until settings bring both together.
  Profile raised = ClassicProfile();
  raised.cutZ = 1.5;
  raised.safeZ = 10;
  Profile raisedWithTabs = raised;
  raisedWithTabs.tabs = 2;
  // Each error names the setting that caused it and gives the values in force after all settings.
  // With cut.tab_z=-7 before tool.cut_z=-6, the message already speaks of cut_z (-6), so the check
  // can't run setting by setting.
  const struct {
    const char* name;
    Profile profile;
    std::vector<std::string> settings;
    std::vector<std::string> errors;
  } cases[] = {
      {"thinner sheet, tabs as they were", router, {"tool.cut_z=-3"},
       {"--set tool.cut_z=-3: [tool] cut_z must be at or below [cut] tab_z (-4.5), not -3"}},
      {"thinner sheet and lower tabs", router, {"tool.cut_z=-3", "cut.tab_z=-2"}, {}},
      {"tabs lowered under the cut", router, {"cut.tab_z=-7", "tool.cut_z=-6"},
       {"--set cut.tab_z=-7: [cut] tab_z must be from cut_z (-6) to safe_z (5), not -7"}},
      {"travel lowered under the tabs", router, {"tool.safe_z=-5"},
       {"--set tool.safe_z=-5: [tool] safe_z must be at or above [cut] tab_z (-4.5), not -5"}},
      {"tabs with no Z", raised, {"cut.tabs=2"}, {}},
      {"tabs turned on, by Z", raised, {"tool.mode=z", "cut.tabs=2"},
       {"--set cut.tabs=2: [cut] tabs need [cut] tab_z (0) from cut_z (1.5) to safe_z (10)"}},
      {"tabs turned on, by Z, in either order", raised, {"cut.tabs=2", "tool.mode=z"},
       {"--set cut.tabs=2: [cut] tabs need [cut] tab_z (0) from cut_z (1.5) to safe_z (10)"}},
      {"Z turned on, with tabs", raisedWithTabs, {"tool.mode=z"},
       {"--set tool.mode=z: [tool] mode = \"z\" leaves tabs at [cut] tab_z (0), which must be from cut_z (1.5) to "
        "safe_z (10)"}},
      {"no tabs at the raised cut", raised, {"tool.mode=z"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileResult set = ApplySettings(c.profile, c.settings);
    EXPECT_EQ(Texts(set.errors), c.errors);
    // A profile comes back only when there are no errors; a partly changed one is never returned
    // in these cases.
    EXPECT_EQ(set.profile.has_value(), c.errors.empty());
  }
}

TEST(ProfileToml, ReadsBackAsTheSameProfile) {
  std::vector<Profile> profiles;
  for (const char* name : {"classic", "grbl", "linuxcnc", "grbl-laser", "grbl-router", "linuxcnc-plasma"}) {
    // Profiles read from the bundled files are used, so a key one of them uses but the writer
    // drops would show up as a difference.
    ProfileResult found = FindProfile(name, {PROFILES_DIR});
    ASSERT_TRUE(found.profile) << name;
    profiles.push_back(*found.profile);
  }
  // Covers forms that are easy to lose in writing: a layer name with quotes, which needs escaping,
  // a rule with all its keys, the small hole keys, and lists. A value such as 0.3 has no exact
  // binary form, so it compares equal afterwards only if enough digits are written.
  ProfileResult odd = LoadProfileText(
      "[layers]\ndefault = 800\n\"a \\\"b\\\"\" = { op = \"engrave\", feed = 1.5, power = 12.5, passes = 2 }\n"
      "S = \"skip\"\nR = \"rapid\"\nH = { feed = 900, small_hole = 12.5, small_hole_feed = 40 }\n[output]\nheader = [\"(x)\", \"G90\"]\n[drawing]\nhidden_layers = \"cut\"\n"
      "[machine]\narea = [600, 400.5]\nz_rate = 250\n"
      "[tool]\nmode = \"z\"\non_wait = 0.25\ndepth_per_pass = 0.3\n"
      "[cut]\npierce_delay = 1.125\ntabs = 3\ntab_width = 2.5\ntab_z = -0.75\n",
      "odd.toml");
  ASSERT_TRUE(odd.profile) << testing::PrintToString(Texts(odd.errors));
  profiles.push_back(*odd.profile);
  for (const Profile& profile : profiles) {
    SCOPED_TRACE(profile.name);
    const std::string text = ProfileToml(profile);
    // The source is passed as the file name so that it comes out the same in the profile read
    // back.
    const ProfileResult again = LoadProfileText(text, profile.source);
    ASSERT_TRUE(again.profile) << text << testing::PrintToString(Texts(again.errors));
    Profile expected = profile;
    // Text is loaded under the name it is given, here the source path, while FindProfile names a
    // bundled profile by its short name, such as grbl. The name is the only difference allowed.
    expected.name = profile.source;
    EXPECT_EQ(*again.profile, expected) << text;
  }
}

}  // namespace
}  // namespace dxfcut
