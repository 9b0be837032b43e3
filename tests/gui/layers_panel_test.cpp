// SPDX-License-Identifier: MIT
// What the layers panel makes of an edit: the rule of the layer changed
// where the profile lists it, or added; and the profile saved with its base
// reading back as the same record.
#include "gui/layers_panel.h"

#include <gtest/gtest.h>

#include "profile/read.h"

namespace dxfcut {
namespace {

TEST(WithLayerRule, ReplacesTheListedLayerOrAddsOne) {
  Profile profile = ClassicProfile();
  profile.layers = {{"0", LayerRule(LayerUse::Rapid, 100)}, {"1", LayerRule(LayerUse::Cut, 10)}, {"CUT", LayerRule(LayerUse::Cut, 500)}};
  const LayerRule skip(LayerUse::Skip, 0);
  const LayerRule engrave(LayerUse::Engrave, 3000, 200.0);
  struct Case {
    const char* name;
    std::string layer;
    LayerRule rule;
    std::vector<NamedLayer> expected;
  };
  const Case cases[] = {
      {"exact name", "1", skip, {{"0", LayerRule(LayerUse::Rapid, 100)}, {"1", skip}, {"CUT", LayerRule(LayerUse::Cut, 500)}}},
      // Names RuleForLayer takes as the same: the listed spelling stays.
      {"number by value", "01", skip, {{"0", LayerRule(LayerUse::Rapid, 100)}, {"1", skip}, {"CUT", LayerRule(LayerUse::Cut, 500)}}},
      {"case", "cut", engrave, {{"0", LayerRule(LayerUse::Rapid, 100)}, {"1", LayerRule(LayerUse::Cut, 10)}, {"CUT", engrave}}},
      {"not listed", "ETCH", engrave,
       {{"0", LayerRule(LayerUse::Rapid, 100)}, {"1", LayerRule(LayerUse::Cut, 10)}, {"CUT", LayerRule(LayerUse::Cut, 500)}, {"ETCH", engrave}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Profile edited = WithLayerRule(profile, c.layer, c.rule);
    EXPECT_EQ(edited.layers, c.expected);
    EXPECT_EQ(RuleForLayer(edited, c.layer), c.rule);
    // Nothing else changes.
    Profile rest = edited;
    rest.layers = profile.layers;
    EXPECT_EQ(rest, profile);
  }
}

TEST(UserProfileToml, NamesItsBaseBeforeTheFirstTable) {
  Profile grbl = ClassicProfile();
  grbl.name = "grbl";
  grbl.layers = {{"1", LayerRule(LayerUse::Cut, 250)}, {"2", LayerRule(LayerUse::Skip, 0)}};
  const std::string text = UserProfileToml(grbl, "grbl");
  EXPECT_EQ(text.substr(0, text.find("\n[output]")),
            "# dxfcut profile \"grbl\", as in force\n\nbase = \"grbl\"\n[layers]\n\"1\" = 250.0\n\"2\" = \"skip\"\n");
  // A quote in a path is escaped.
  EXPECT_NE(UserProfileToml(grbl, "/a \"b\"\\c.toml").find("base = \"/a \\\"b\\\"\\\\c.toml\"\n[layers]"), std::string::npos);
  EXPECT_EQ(UserProfileToml(grbl, "").find("base"), std::string::npos);
}

// The classic profile with two layers edited, saved over classic, reads
// back as the profile in force: the base's other layers as they were.
TEST(UserProfileToml, ReadsBackAsTheProfileInForce) {
  Profile edited = WithLayerRule(ClassicProfile(), "3", LayerRule(LayerUse::Skip, 0));
  edited = WithLayerRule(edited, "ETCH", LayerRule(LayerUse::Engrave, 3000, 200.0));
  edited.name = "classic";
  ProfileLayering layering;
  std::string asked;
  layering.locateBase = [&asked](std::string_view name) -> std::optional<std::string> {
    asked = std::string(name);
    return std::string();  // the built-in classic
  };
  const ProfileResult read = LoadProfileText(UserProfileToml(edited, "classic"), "mine.toml", layering);
  ASSERT_TRUE(read.profile.has_value()) << (read.errors.empty() ? "" : ErrorText(read.errors.front()));
  EXPECT_EQ(asked, "classic");
  Profile back = *read.profile;
  back.name = edited.name;
  back.source = edited.source;
  EXPECT_EQ(back, edited);
  EXPECT_EQ(RuleForLayer(back, "3"), LayerRule(LayerUse::Skip, 0));
  EXPECT_EQ(RuleForLayer(back, "4"), LayerRule(LayerUse::Cut, 33));
}

}  // namespace
}  // namespace dxfcut
