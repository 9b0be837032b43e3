// SPDX-License-Identifier: MIT
#include "profile/profile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "print.h"

namespace dxfcut {
namespace {

// Checks which rule a layer name gets from a profile, when two names count as the same layer, and
// what the slowest feed is. Cut and Rapid build the expected rules, and ShopProfile gives a fresh
// small table that a test may change without affecting another. A name without a rule is expected
// as nullopt, which stays distinct from a rapid rule with feed 0.
constexpr LayerRule Cut(double feed) { return {LayerUse::Cut, feed}; }
constexpr LayerRule Rapid(double feed = 0) { return {LayerUse::Rapid, feed}; }

Profile ShopProfile() {
  Profile profile;
  profile.layers = {{"CUT", Cut(1200)}, {"1", Cut(10)}, {"0", Rapid()}, {"-2", Cut(7)}, {"Äb", Cut(55)}};
  return profile;
}

struct LayerCase {
  const char* layer;
  std::optional<LayerRule> expected;
};

TEST(RuleForLayer, NamesMatchExactlyThenByNumberOrIgnoringCase) {
  const Profile profile = ShopProfile();
  // Whole numbers match by value, so "01" and "+1" find "1" and "-0" finds "0"; "1.0" and " 1" are
  // not plain integers and find nothing.
  const LayerCase cases[] = {
      {"CUT", Cut(1200)},   {"cut", Cut(1200)},  {"Cut", Cut(1200)},    {"CUTS", std::nullopt},
      {"CU", std::nullopt}, {"1", Cut(10)},      {"01", Cut(10)},       {"+1", Cut(10)},
      {"0001", Cut(10)},    {"10", std::nullopt}, {"1.0", std::nullopt}, {" 1", std::nullopt},
      {"0", Rapid()},       {"00", Rapid()},     {"-0", Rapid()},       {"-2", Cut(7)},
      {"-02", Cut(7)},      {"2", std::nullopt}, {"", std::nullopt},    {"-", std::nullopt},
      // Only ASCII letters fold: "ä" and "Ä" are different bytes.
      {"Äb", Cut(55)},      {"ÄB", Cut(55)},     {"äb", std::nullopt},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(std::string("layer \"") + c.layer + "\"");
    EXPECT_EQ(RuleForLayer(profile, c.layer), c.expected);
  }
}

TEST(RuleForLayer, UnlistedLayersTakeTheDefaultFeedWhenThereIsOne) {
  Profile profile = ShopProfile();
  EXPECT_EQ(RuleForLayer(profile, "ETCH"), std::nullopt);
  profile.defaultFeed = 800;
  EXPECT_EQ(RuleForLayer(profile, "ETCH"), Cut(800));
  EXPECT_EQ(RuleForLayer(profile, "8"), Cut(800));
  EXPECT_EQ(RuleForLayer(profile, "cut"), Cut(1200));
  EXPECT_EQ(RuleForLayer(profile, "0"), Rapid());
}

TEST(RuleForLayer, AnExactNameWinsOverAnEquivalentOne) {
  // A profile file cannot list both; one made in code can.
  Profile profile;
  // "01" stands before "1", yet "1" gets 10, so an exact match beats list order. "001" has no
  // exact match and takes the first equivalent entry, 20.
  profile.layers = {{"01", Cut(20)}, {"1", Cut(10)}, {"a", Cut(1)}, {"A", Cut(2)}};
  EXPECT_EQ(RuleForLayer(profile, "1"), Cut(10));
  EXPECT_EQ(RuleForLayer(profile, "01"), Cut(20));
  EXPECT_EQ(RuleForLayer(profile, "001"), Cut(20));
  EXPECT_EQ(RuleForLayer(profile, "A"), Cut(2));
}

TEST(RuleForLayer, ClassicTable) {
  const Profile classic = ClassicProfile();
  const LayerCase cases[] = {
      {"0", Rapid(100)}, {"1", Cut(10)}, {"2", Cut(15)}, {"3", Cut(25)},      {"4", Cut(33)},
      {"5", Cut(50)},    {"6", Cut(70)}, {"7", Cut(100)}, {"8", std::nullopt}, {"CUT", std::nullopt},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(std::string("layer \"") + c.layer + "\"");
    EXPECT_EQ(RuleForLayer(classic, c.layer), c.expected);
  }
}

TEST(SameLayer, NumbersBeyondAnyIntegerTypeCompareByDigits) {
  // With 30 digits these overflow 64 bits, and the pair below differs in the last digit alone,
  // which a double would lose.
  EXPECT_TRUE(SameLayer("000123456789012345678901234567890", "123456789012345678901234567890"));
  EXPECT_FALSE(SameLayer("123456789012345678901234567890", "123456789012345678901234567891"));
  EXPECT_FALSE(SameLayer("-5", "5"));
}

TEST(SlowestFeed, SlowestOfTheCuttingLayersAndTheDefault) {
  EXPECT_EQ(SlowestFeed(ClassicProfile()), 10);

  Profile profile;
  // The rapid layer's 50 is the lowest feed but does not count, so the cutting layers give 200.
  profile.layers = {{"A", Cut(300)}, {"B", Cut(200)}, {"T", Rapid(50)}};
  EXPECT_EQ(SlowestFeed(profile), 200);
  profile.defaultFeed = 250;
  EXPECT_EQ(SlowestFeed(profile), 200);
  profile.defaultFeed = 150;
  EXPECT_EQ(SlowestFeed(profile), 150);

  // With neither a cutting layer nor a default the answer is 0.
  profile.layers = {{"T", Rapid(50)}};
  profile.defaultFeed.reset();
  EXPECT_EQ(SlowestFeed(profile), 0);
}

}  // namespace
}  // namespace dxfcut
