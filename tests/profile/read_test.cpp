// SPDX-License-Identifier: MIT
#include "profile/read.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <clocale>
#include <cstdint>
#include <fstream>
#include <limits>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "print.h"
#include "profile/find.h"
#include "support/fixture.h"

namespace dxfcut {
namespace {

// Checks how the reader turns TOML text into a Profile, or into a list of placed errors and no
// profile. Bundled and shop files are compared whole with expected records built by functions
// here, some of them by changing a shared base. Strings given straight to the reader cover layer
// forms, range ends and the locale, and a table of faulty texts runs as one parameterised suite. A
// fixture writes temporary files for what depends on the file itself, such as its size and line
// ends.
constexpr LayerRule Cut(double feed) { return {LayerUse::Cut, feed}; }
constexpr LayerRule Rapid(double feed = 0) { return {LayerUse::Rapid, feed}; }

// Formats errors in their given order, so that a whole list compares with plain strings and a
// failure prints readable text. No errors give an empty vector.
std::vector<std::string> Texts(const std::vector<ProfileError>& errors) {
  std::vector<std::string> texts;
  for (const ProfileError& error : errors) texts.push_back(ErrorText(error));
  return texts;
}

// The values each bundled file documents, written out in full rather than
// taken from the record's defaults.
Profile ExpectedClassic() {
  // Designated initialisers have to follow the order in which Profile declares its members.
  // Members not named here, kerf and tabs among them, are filled by the record itself. name and
  // source stay empty because they depend on how the profile was loaded; the callers set what they
  // expect before comparing.
  return {
      .name = "",
      .source = "",
      .layers = {{"0", Rapid(100)},
                 {"1", Cut(10)},
                 {"2", Cut(15)},
                 {"3", Cut(25)},
                 {"4", Cut(33)},
                 {"5", Cut(50)},
                 {"6", Cut(70)},
                 {"7", Cut(100)}},
      .defaultFeed = std::nullopt,
      .decimals = 2,
      .programEnd = "",
      .header = {},
      .footer = {},
      .extension = ".TXT",
      .toolMode = ToolMode::None,
      .toolOn = {},
      .toolOff = {},
      .safeZ = 5,
      .cutZ = -1,
      .plungeFeed = 100,
      .units = Units::Inch,
      .defaultUnits = Units::Mm,
      .entities = EntitySet::Classic,
      .tolerance = 0.01,
      .hiddenLayers = HiddenLayers::Skip,
      .contours = false,
      .joinTolerance = 0.01,
      .direction = Direction::AsDrawn,
      .rapidRate = 5000,
      .area = std::nullopt,
      .zRate = std::nullopt,
      .maxMoves = 10'000'000,
  };
}

// Serves the grbl and linuxcnc profiles as it is and the laser, router and torch ones as a base,
// so a change here reaches five expectations. The extension also decides cutterCompensation:
// ".ngc" turns it on, ".nc" leaves it off. The string_view makes that a comparison of characters;
// two const char pointers would compare addresses.
Profile ExpectedController(const char* extension) {
  return {
      .name = "",
      .source = "",
      .layers = {},
      .defaultFeed = 1000,
      .decimals = 3,
      .programEnd = "M2",
      .header = {"G17 G90 G94"},
      .footer = {},
      .extension = extension,
      .cutterCompensation = std::string_view(extension) == ".ngc",
      .toolMode = ToolMode::Lines,
      .toolOn = {"M3 S1000"},
      .toolOff = {"M5"},
      .safeZ = 5,
      .cutZ = -1,
      .plungeFeed = 100,
      .units = Units::Auto,
      .defaultUnits = Units::Mm,
      .entities = EntitySet::All,
      .tolerance = 0.01,
      .hiddenLayers = HiddenLayers::Skip,
      .contours = true,
      .joinTolerance = 0.01,
      .direction = Direction::AsDrawn,
      .rapidRate = 5000,
      .area = std::nullopt,
      .zRate = std::nullopt,
      .maxMoves = 10'000'000,
  };
}

// The bundled profiles of real machines, on the grbl and linuxcnc ones.
Profile ExpectedLaser() {
  Profile p = ExpectedController(".nc");
  p.layers = {{"CUT", LayerRule{LayerUse::Cut, 600, 1000}}, {"MARK", LayerRule{LayerUse::Engrave, 3000, 200}}};
  p.defaultFeed = 600;
  p.header = {"G17 G90 G94", "M8"};
  p.footer = {"M9"};
  p.toolOn = {"M4 S1000"};
  p.kerf = 0.15;
  p.tabs = 0;
  p.tabWidth = 0.5;
  p.leadIn = 1;
  p.leadKind = LeadKind::Line;
  return p;
}

Profile ExpectedRouter() {
  Profile p = ExpectedController(".nc");
  p.footer = {"M5"};
  p.toolMode = ToolMode::ZHeights;
  p.toolOn = {"M3 S12000"};
  p.toolOff = {};
  p.onWait = 3;
  p.cutZ = -6.3;
  p.depthPerPass = 2;
  p.plungeFeed = 300;
  p.direction = Direction::Climb;
  p.start = StartRule::LongEdge;
  p.kerf = 3.175;
  p.tabs = 4;
  p.tabWidth = 8;
  // With Z heights and tabs the reader wants cut_z at or below tab_z and tab_z at or below safe_z.
  // Here that is -6.3, -4.5 and the 5 that comes from the base; changing one of them means
  // checking it against the other two.
  p.tabZ = -4.5;
  p.leadIn = 3;
  p.leadKind = LeadKind::Arc;
  p.zRate = 500;
  return p;
}

Profile ExpectedTorch() {
  // Starting from ".ngc" rather than ".nc" also turns cutterCompensation on. The M5 in toolOff,
  // the M2 program end and the line tool mode are inherited from the base and not repeated here.
  Profile p = ExpectedController(".ngc");
  p.defaultFeed = 2000;
  p.toolOn = {"M3 S1"};
  p.direction = Direction::Climb;
  p.start = StartRule::LongEdge;
  p.kerf = 1.5;
  p.pierceDelay = 0.5;
  p.leadIn = 4;
  p.leadOut = 2;
  p.leadKind = LeadKind::Arc;
  p.smallHole = 25;
  p.smallHoleFeed = 60;
  return p;
}

// The plasma-table profile of a shop, every table filled in.
Profile ExpectedPlasma() {
  // Not built on ExpectedController, so ".ngc" does not set cutterCompensation here; that member
  // is left to the record. Without a default feed, layers matching neither CUT nor ETCH have no
  // rule. The cut height of 1.5 is above the default tab height of 0, which passes because tabs
  // are not turned on; with tabs = 3 the same heights are refused in kBadCases.
  return {
      .name = "",
      .source = "",
      .layers = {{"CUT", Cut(1800)}, {"ETCH", Cut(5000)}},
      .defaultFeed = std::nullopt,
      .decimals = 3,
      .programEnd = "M2",
      .header = {"G17 G90 G94"},
      .footer = {"G0 X0 Y600"},
      .extension = ".ngc",
      .toolMode = ToolMode::ZHeights,
      .toolOn = {"M3", "G4 P0.5"},
      .toolOff = {"M5"},
      .safeZ = 10,
      .cutZ = 1.5,
      .plungeFeed = 500,
      .units = Units::Mm,
      .defaultUnits = Units::Mm,
      .entities = EntitySet::All,
      .tolerance = 0.01,
      .hiddenLayers = HiddenLayers::Skip,
      .contours = true,
      .joinTolerance = 0.05,
      .direction = Direction::Climb,
      .rapidRate = 10000,
      .area = std::nullopt,
      .zRate = std::nullopt,
      .maxMoves = 10'000'000,
  };
}

// One file to load and the record it should give. name and source in expected stay empty, because
// the test sets both to the path; a new file needs no more than a row in the array below.
struct FileCase {
  const char* path;
  Profile expected;
};

TEST(LoadProfileFile, BundledAndShopProfilesGiveTheirDocumentedValues) {
  const FileCase cases[] = {
      {PROFILES_DIR "/classic.toml", ExpectedClassic()},
      {PROFILES_DIR "/grbl.toml", ExpectedController(".nc")},
      {PROFILES_DIR "/linuxcnc.toml", ExpectedController(".ngc")},
      {PROFILES_DIR "/grbl-laser.toml", ExpectedLaser()},
      {PROFILES_DIR "/grbl-router.toml", ExpectedRouter()},
      {PROFILES_DIR "/linuxcnc-plasma.toml", ExpectedTorch()},
      {TEST_DATA_DIR "/profile/plasma.toml", ExpectedPlasma()},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.path);
    const ProfileResult result = LoadProfileFile(c.path);
    // Compared before the profile is touched, so a file that fails to load shows its messages. The
    // assertion after it guards the dereference and leaves the whole test, so later rows are then
    // not tried.
    EXPECT_EQ(Texts(result.errors), std::vector<std::string>{});
    ASSERT_TRUE(result.profile.has_value());
    Profile expected = c.expected;
    expected.name = expected.source = c.path;
    EXPECT_EQ(*result.profile, expected);
  }
}

TEST(ClassicProfile, IsWhatClassicTomlGivesAndWhatAnEmptyFileGives) {
  // Found by name, the profile is called "classic" and has the file's path as its source, while
  // the built-in record has an empty source. Clearing it lets the remaining members be compared,
  // so classic.toml and ClassicProfile have to be changed together.
  const ProfileResult bundled = FindProfile("classic", {PROFILES_DIR});
  ASSERT_TRUE(bundled.profile.has_value()) << testing::PrintToString(Texts(bundled.errors));
  EXPECT_EQ(bundled.profile->source, PROFILES_DIR "/classic.toml");
  Profile fromFile = *bundled.profile;
  fromFile.source.clear();
  EXPECT_EQ(fromFile, ClassicProfile());

  // Ties the built-in record to the values written out above. Without this step the file and the
  // record could drift together and still match each other.
  Profile expected = ExpectedClassic();
  expected.name = "classic";
  EXPECT_EQ(ClassicProfile(), expected);

  // Three ways of saying nothing: no text, a comment, and tables without keys. All three give the
  // classic values, with name and source taken from the second argument. An empty [output] or
  // [tool] resets nothing, and the classic layers stay because there is no [layers] table.
  for (const char* text : {"", "# only a comment\n", "[output]\n[tool]\n"}) {
    SCOPED_TRACE(text);
    const ProfileResult empty = LoadProfileText(text, "empty");
    ASSERT_TRUE(empty.profile.has_value());
    Profile classic = ClassicProfile();
    classic.name = classic.source = "empty";
    EXPECT_EQ(*empty.profile, classic);
  }
}

TEST(LoadProfileText, NamedLayersAndADefaultFeedInFileOrder) {
  // Keys in an order no sorting gives: the profile keeps the file's.
  const ProfileResult result = LoadProfileText(
      "output.decimals = 4\n"
      "[layers]\n"
      "cut = 1200\n"
      "ETCH = { use = \"cut\", feed = 3000.5 }\n"
      "\"0\" = \"rapid\"\n"
      "Travel = { use = \"rapid\" }\n"
      "1 = 10\n"
      "Marks = { feed = 40 }\n"
      "Move = { use = \"rapid\", feed = 250 }\n"
      "default = 800\n",
      "shop.toml");
  ASSERT_TRUE(result.profile.has_value()) << testing::PrintToString(Texts(result.errors));
  const std::vector<NamedLayer> expected = {{"cut", Cut(1200)},  {"ETCH", Cut(3000.5)}, {"0", Rapid()},
                                            {"Travel", Rapid()}, {"1", Cut(10)},        {"Marks", Cut(40)},
                                            {"Move", Rapid(250)}};
  EXPECT_EQ(result.profile->layers, expected);
  EXPECT_EQ(result.profile->defaultFeed, 800);
  EXPECT_EQ(result.profile->decimals, 4);
  EXPECT_EQ(result.profile->name, "shop.toml");
  EXPECT_EQ(result.profile->source, "shop.toml");
  EXPECT_EQ(RuleForLayer(*result.profile, "CUT"), Cut(1200));
  EXPECT_EQ(RuleForLayer(*result.profile, "Hatch"), Cut(800));
}

TEST(LoadProfileText, ALayersTableReplacesTheClassicOne) {
  // Giving a [layers] table drops the classic layers 0 to 7 altogether instead of merging with
  // them. The classic "1" would cut at 10; here it has no rule, and without a default key there is
  // no feed to fall back on.
  const ProfileResult result = LoadProfileText("[layers]\nCUT = 1200\n", "shop.toml");
  ASSERT_TRUE(result.profile.has_value());
  EXPECT_EQ(result.profile->layers, (std::vector<NamedLayer>{{"CUT", Cut(1200)}}));
  EXPECT_EQ(result.profile->defaultFeed, std::nullopt);
  EXPECT_EQ(RuleForLayer(*result.profile, "1"), std::nullopt);
}

TEST(LoadProfileText, ValuesAtTheEndsOfTheirRanges) {
  // The lower bounds belong to their ranges: 2 decimals, 0.0001 for both tolerances, 1 move and a
  // kerf of 0. What limits safe_z here is cut_z, which keeps its default of -1 and must stay below
  // it, so -0.999 passes where -1 would be refused.
  const ProfileResult least = LoadProfileText(
      "[output]\ndecimals = 2\n[drawing]\ntolerance = 0.0001\n[path]\njoin_tolerance = 0.0001\n"
      "[limits]\nmax_moves = 1\n[tool]\nsafe_z = -0.999\n[cut]\nkerf = 0\n",
      "least.toml");
  ASSERT_TRUE(least.profile.has_value()) << testing::PrintToString(Texts(least.errors));
  EXPECT_EQ(least.profile->tolerance, 0.0001);
  EXPECT_EQ(least.profile->joinTolerance, 0.0001);
  EXPECT_EQ(least.profile->maxMoves, 1);
  EXPECT_EQ(least.profile->safeZ, -0.999);

  const ProfileResult most = LoadProfileText(
      "[output]\ndecimals = 4\nextension = \".g-code\"\ncutter_compensation = true\n[drawing]\ntolerance = 10\n[path]\njoin_tolerance = 10\n"
      "[limits]\nmax_moves = 9223372036854775807\n[cut]\nkerf = 100\ncompensation = \"controller\"\n",
      "most.toml");
  ASSERT_TRUE(most.profile.has_value()) << testing::PrintToString(Texts(most.errors));
  EXPECT_EQ(most.profile->decimals, 4);
  EXPECT_EQ(most.profile->extension, ".g-code");
  EXPECT_EQ(most.profile->tolerance, 10);
  // This is 2^63 - 1, which a double cannot hold: going through one would round it up to 2^63,
  // beyond the type. The exact match shows that the count is read as an integer.
  EXPECT_EQ(most.profile->maxMoves, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(most.profile->kerf, 100.0);
  EXPECT_EQ(most.profile->compensation, KerfBy::Controller);
}

TEST(LoadProfileText, NumbersDoNotDependOnTheProcessLocale) {
  // The C locale and the C++ global locale are both switched, since C functions and C++ streams
  // take their decimal mark from different ones. German uses a comma, so a reader that followed
  // the locale could stop at the dot and read 12.5 as 12.
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // setlocale returns null and changes nothing when the locale is missing, so there is nothing to
  // restore. The check also has to precede the std::locale constructor below, which throws for an
  // unknown name.
  if (german == nullptr) GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
  const std::locale previous = std::locale::global(std::locale("de_DE.UTF-8"));
  const ProfileResult result = LoadProfileText("[layers]\n\"1\" = 12.5\n[drawing]\ntolerance = 0.05\n", "de.toml");
  // Both locales are put back before the first assertion, because a failing ASSERT returns at once
  // and would leave the German ones to the tests that follow.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(result.profile.has_value()) << testing::PrintToString(Texts(result.errors));
  EXPECT_EQ(RuleForLayer(*result.profile, "1"), Cut(12.5));
  EXPECT_EQ(result.profile->tolerance, 0.05);
}

struct BadCase {
  // Becomes the test's name once characters other than letters and digits are replaced. It need
  // not be unique, as "string for lines" shows by standing twice; the row's index is appended.
  const char* kind;
  // A backslash-n in these literals ends a TOML line, while a doubled backslash leaves an escape
  // for the TOML parser to decode. That is how a line break gets inside a string of the tool's on
  // list without ending the TOML line.
  const char* text;
  // The complete list in the order of report, which is the order of the file. Each text starts
  // with the name passed to the reader, then the line and column, both counted from 1.
  std::vector<std::string> errors;
};

class BadProfile : public testing::TestWithParam<BadCase> {};

TEST_P(BadProfile, IsRefusedWithThePlaceOfEachFault) {
  const ProfileResult result = LoadProfileText(GetParam().text, "bad.toml");
  EXPECT_FALSE(result.profile.has_value());
  EXPECT_EQ(Texts(result.errors), GetParam().errors);
}

const BadCase kBadCases[] = {
    // toml++ words syntax errors; the place is what matters here.
    {"syntax", "[output\ndecimals = 3\n",
     {"bad.toml:1:8: Error while parsing table header: expected ']', saw '\\n'"}},
    {"key given twice", "[output]\ndecimals = 3\ndecimals = 4\n",
     {"bad.toml:3:12: Error while parsing key-value pair: cannot redefine existing integer 'decimals'"}},

    {"unknown key", "[output]\ndecimal = 3\n",
     {"bad.toml:2:1: [output] unknown key \"decimal\"; the keys are decimals, program_end, header, footer, "
      "extension, cutter_compensation"}},
    {"unknown sub-table", "[output.more]\nx = 1\n",
     {"bad.toml:1:9: [output] unknown key \"more\"; the keys are decimals, program_end, header, footer, "
      "extension, cutter_compensation"}},
    {"unknown table", "[outptu]\ndecimals = 3\n",
     {"bad.toml:1:2: unknown table [outptu]; the tables are layers, output, tool, drawing, path, cut, machine, "
      "limits"}},
    {"key outside the tables", "decimals = 3\n",
     {"bad.toml:1:1: unknown key \"decimals\"; keys belong in the tables layers, output, tool, drawing, path, "
      "cut, machine, limits"}},
    {"unknown key of a layer", "[layers]\n\"0\" = { fed = 100 }\n",
     {"bad.toml:2:9: [layers] \"0\" unknown key \"fed\"; the keys are op, use, feed, power, passes, kerf, tabs, "
      "pierce_delay, depth_per_pass, lead_in, lead_out, overcut, lead_kind, small_hole, small_hole_feed"}},

    {"table as a value", "output = 3\n", {"bad.toml:1:10: [output] must be a table, not 3"}},
    {"string for an integer", "[output]\ndecimals = \"3\"\n",
     {"bad.toml:2:12: [output] decimals must be an integer from 2 to 4, not \"3\""}},
    {"float for an integer", "[output]\ndecimals = 3.0\n",
     {"bad.toml:2:12: [output] decimals must be an integer from 2 to 4, not 3.0"}},
    {"date for an integer", "[output]\ndecimals = 1979-05-27\n",
     {"bad.toml:2:12: [output] decimals must be an integer from 2 to 4, not a date"}},
    {"string for a boolean", "[path]\ncontours = \"yes\"\n",
     {"bad.toml:2:12: [path] contours must be true or false, not \"yes\""}},
    {"string for lines", "[output]\nheader = \"G17\"\n",
     {"bad.toml:2:10: [output] header must be an array of strings, not \"G17\""}},
    {"number among lines", "[output]\nheader = [\"G17\", 3]\n",
     {"bad.toml:2:18: [output] header item 2 must be a string of one line without control characters, not 3"}},
    {"line break in a line", "[tool]\non = [\"M3\\nM5\"]\n",
     {"bad.toml:2:7: [tool] on item 1 must be a string of one line without control characters, not \"M3\\nM5\""}},
    {"string for lines", "[tool]\noff = \"M5\"\n",
     {"bad.toml:2:7: [tool] off must be an array of strings, not \"M5\""}},

    {"decimals below", "[output]\ndecimals = 1\n",
     {"bad.toml:2:12: [output] decimals must be an integer from 2 to 4, not 1"}},
    {"decimals above", "[output]\ndecimals = 5\n",
     {"bad.toml:2:12: [output] decimals must be an integer from 2 to 4, not 5"}},
    {"negative feed", "[layers]\nCUT = -5\n",
     {"bad.toml:2:7: [layers] \"CUT\" must be a feed above 0, \"rapid\", \"skip\" or a table such as { op = \"cut\", feed = "
      "100 }, not -5"}},
    {"zero feed", "[layers]\n\"1\" = 0.0\n",
     {"bad.toml:2:7: [layers] \"1\" must be a feed above 0, \"rapid\", \"skip\" or a table such as { op = \"cut\", feed = "
      "100 }, not 0.0"}},
    {"infinite feed", "[layers]\nCUT = inf\n",
     {"bad.toml:2:7: [layers] \"CUT\" must be a feed above 0, \"rapid\", \"skip\" or a table such as { op = \"cut\", feed "
      "= 100 }, not inf"}},
    {"feed not a number", "[layers]\nCUT = nan\n",
     {"bad.toml:2:7: [layers] \"CUT\" must be a feed above 0, \"rapid\", \"skip\" or a table such as { op = \"cut\", feed "
      "= 100 }, not nan"}},
    {"word for a feed", "[layers]\nCUT = \"fast\"\n",
     {"bad.toml:2:7: [layers] \"CUT\" must be a feed above 0, \"rapid\", \"skip\" or a table such as { op = \"cut\", feed "
      "= 100 }, not \"fast\""}},
    {"rapid feed of zero", "[layers]\n\"0\" = { use = \"rapid\", feed = 0 }\n",
     {"bad.toml:2:31: [layers] \"0\" feed must be a number above 0, not 0"}},
    {"layer use", "[layers]\n\"0\" = { use = \"travel\" }\n",
     {"bad.toml:2:15: [layers] \"0\" use must be \"cut\" or \"rapid\", not \"travel\""}},
    {"cutting layer without feed", "[layers]\nCUT = { use = \"cut\" }\n",
     {"bad.toml:2:7: [layers] \"CUT\" cuts and needs a feed"}},
    {"one layer number twice", "[layers]\n\"1\" = 10\n\"01\" = 12\n",
     {"bad.toml:3:1: [layers] \"01\" is the same layer as \"1\" (line 2)"}},
    {"one layer name twice", "[layers]\ncut = 10\n\nCUT = 12\n",
     {"bad.toml:4:1: [layers] \"CUT\" is the same layer as \"cut\" (line 2)"}},
    {"empty layer name", "[layers]\n\"\" = 10\n", {"bad.toml:2:1: [layers] a layer name must not be empty"}},
    {"default feed of zero", "[layers]\ndefault = 0\n",
     {"bad.toml:2:11: [layers] default must be a number above 0, not 0"}},
    {"rapid default", "[layers]\ndefault = \"rapid\"\n",
     {"bad.toml:2:11: [layers] default must be a number above 0, not \"rapid\""}},
    {"tolerance zero", "[drawing]\ntolerance = 0\n",
     {"bad.toml:2:13: [drawing] tolerance must be a number from 0.0001 to 10 (mm), not 0"}},
    {"tolerance too large", "[drawing]\ntolerance = 10.5\n",
     {"bad.toml:2:13: [drawing] tolerance must be a number from 0.0001 to 10 (mm), not 10.5"}},
    {"join tolerance too small", "[path]\njoin_tolerance = 0.00005\n",
     {"bad.toml:2:18: [path] join_tolerance must be a number from 0.0001 to 10 (mm), not 5e-05"}},
    {"rapid rate zero", "[path]\nrapid_rate = 0\n", {"bad.toml:2:14: [path] rapid_rate must be a number above 0, not 0"}},
    {"a layer's kerf too wide", "[layers]\nCUT = { feed = 100, kerf = 101 }\n",
     {"bad.toml:2:28: [layers] \"CUT\" kerf must be a number from 0 to 100 (mm), not 101"}},
    {"kerf negative", "[cut]\nkerf = -0.2\n", {"bad.toml:2:8: [cut] kerf must be a number from 0 to 100 (mm), not -0.2"}},
    {"kerf not a number", "[cut]\nkerf = nan\n", {"bad.toml:2:8: [cut] kerf must be a number from 0 to 100 (mm), not nan"}},
    {"compensation unknown", "[cut]\ncompensation = \"g41\"\n",
     {"bad.toml:2:16: [cut] compensation must be \"offset\" or \"controller\", not \"g41\""}},
    {"plunge feed negative", "[tool]\nplunge_feed = -1\n",
     {"bad.toml:2:15: [tool] plunge_feed must be a number above 0, not -1"}},
    {"infinite height", "[tool]\nsafe_z = inf\n", {"bad.toml:2:10: [tool] safe_z must be a finite number, not inf"}},
    {"safe height below the default cut", "[tool]\nsafe_z = -2\n",
     {"bad.toml:2:10: [tool] safe_z must be above cut_z (-1), not -2"}},
    {"equal heights", "[tool]\nsafe_z = 1\ncut_z = 1\n", {"bad.toml:2:10: [tool] safe_z must be above cut_z (1), not 1"}},
    {"cut above the default safe height", "[tool]\ncut_z = 6\n",
     {"bad.toml:2:9: [tool] cut_z must be below safe_z (5), not 6"}},
    {"pierce delay negative", "[cut]\npierce_delay = -0.5\n",
     {"bad.toml:2:16: [cut] pierce_delay must be a number from 0 to 3600 (seconds), not -0.5"}},
    {"spindle wait of an hour and more", "[tool]\non_wait = 3601\n",
     {"bad.toml:2:11: [tool] on_wait must be a number from 0 to 3600 (seconds), not 3601"}},
    {"passes thinner than the grid", "[tool]\ndepth_per_pass = 0.001\n",
     {"bad.toml:2:18: [tool] depth_per_pass must be 0 (one pass) or a number from 0.01 up (mm), not 0.001"}},
    {"passes negative", "[tool]\ndepth_per_pass = -1\n",
     {"bad.toml:2:18: [tool] depth_per_pass must be 0 (one pass) or a number from 0.01 up (mm), not -1"}},
    {"tabs as a float", "[cut]\ntabs = 2.0\n", {"bad.toml:2:8: [cut] tabs must be an integer from 0 to 100, not 2.0"}},
    {"tabs too many", "[cut]\ntabs = 101\n", {"bad.toml:2:8: [cut] tabs must be an integer from 0 to 100, not 101"}},
    {"a layer's small holes at no feed", "[layers]\nCUT = { feed = 100, small_hole = 10, small_hole_feed = 0 }\n",
     {"bad.toml:2:56: [layers] \"CUT\" small_hole_feed must be a number above 0 up to 100 (percent), not 0"}},
    {"a layer's tabs negative", "[layers]\nCUT = { feed = 100, tabs = -1 }\n",
     {"bad.toml:2:28: [layers] \"CUT\" tabs must be an integer from 0 to 100, not -1"}},
    {"tab of no width", "[cut]\ntab_width = 0\n",
     {"bad.toml:2:13: [cut] tab_width must be a number above 0 up to 1000 (mm), not 0"}},
    // Tabs left by Z, between the cut and the travel, whichever table comes first.
    {"tabs under the cut", "[tool]\nmode = \"z\"\n[cut]\ntabs = 2\ntab_z = -2\n",
     {"bad.toml:5:9: [cut] tab_z must be from cut_z (-1) to safe_z (5), not -2"}},
    {"tabs above the travel, the tool's table after", "[cut]\ntabs = 2\ntab_z = 5.5\n[tool]\nmode = \"z\"\n",
     {"bad.toml:3:9: [cut] tab_z must be from cut_z (-1) to safe_z (5), not 5.5"}},
    {"a cut above the tabs", "[cut]\ntabs = 1\n[tool]\nmode = \"z\"\ncut_z = 0.5\n",
     {"bad.toml:5:9: [tool] cut_z must be at or below [cut] tab_z (0), not 0.5"}},
    {"travel under the tabs", "[tool]\nmode = \"z\"\nsafe_z = -0.5\ncut_z = -2\n[cut]\ntabs = 1\n",
     {"bad.toml:3:10: [tool] safe_z must be at or above [cut] tab_z (0), not -0.5"}},
    {"tabs turned on under a raised cut", "[tool]\nmode = \"z\"\ncut_z = 1.5\nsafe_z = 10\n[cut]\ntabs = 3\n",
     {"bad.toml:3:9: [tool] cut_z must be at or below [cut] tab_z (0), not 1.5"}},
    {"tab height not finite", "[cut]\ntab_z = -inf\n", {"bad.toml:2:9: [cut] tab_z must be a finite number, not -inf"}},
    {"Z rate zero", "[machine]\nz_rate = 0\n", {"bad.toml:2:10: [machine] z_rate must be a number above 0, not 0"}},
    {"no moves", "[limits]\nmax_moves = 0\n", {"bad.toml:2:13: [limits] max_moves must be an integer above 0, not 0"}},
    {"moves as a float", "[limits]\nmax_moves = 1e7\n",
     {"bad.toml:2:13: [limits] max_moves must be an integer above 0, not 1e+07"}},

    {"program end", "[output]\nprogram_end = \"M3\"\n",
     {"bad.toml:2:15: [output] program_end must be \"\", \"M2\" or \"M30\", not \"M3\""}},
    {"program end in lower case", "[output]\nprogram_end = \"m2\"\n",
     {"bad.toml:2:15: [output] program_end must be \"\", \"M2\" or \"M30\", not \"m2\""}},
    {"long value cut short", "[output]\nprogram_end = \"M2 and then a comment that goes on and on and on\"\n",
     {"bad.toml:2:15: [output] program_end must be \"\", \"M2\" or \"M30\", not \"M2 and then a comment that goes on "
      "and o...\""}},
    {"extension without dot", "[output]\nextension = \"nc\"\n",
     {"bad.toml:2:13: [output] extension must be \".\" and a name without \"/\" or \"\\\", as \".nc\", not \"nc\""}},
    {"extension of a dot alone", "[output]\nextension = \".\"\n",
     {"bad.toml:2:13: [output] extension must be \".\" and a name without \"/\" or \"\\\", as \".nc\", not \".\""}},
    {"extension with a folder", "[output]\nextension = \".d/nc\"\n",
     {"bad.toml:2:13: [output] extension must be \".\" and a name without \"/\" or \"\\\", as \".nc\", not "
      "\".d/nc\""}},
    {"extension with a backslash", "[output]\nextension = '.d\\nc'\n",
     {"bad.toml:2:13: [output] extension must be \".\" and a name without \"/\" or \"\\\", as \".nc\", not "
      "\".d\\\\nc\""}},
    {"tool mode", "[tool]\nmode = \"Z\"\n", {"bad.toml:2:8: [tool] mode must be \"none\", \"lines\" or \"z\", not \"Z\""}},
    {"units", "[drawing]\nunits = \"metric\"\n",
     {"bad.toml:2:9: [drawing] units must be \"inch\", \"mm\" or \"auto\", not \"metric\""}},
    {"default units", "[drawing]\ndefault_units = \"auto\"\n",
     {"bad.toml:2:17: [drawing] default_units must be \"inch\" or \"mm\", not \"auto\""}},
    {"entities", "[drawing]\nentities = \"modern\"\n",
     {"bad.toml:2:12: [drawing] entities must be \"classic\" or \"all\", not \"modern\""}},
    {"direction", "[path]\ndirection = \"clockwise\"\n",
     {"bad.toml:2:13: [path] direction must be \"as-drawn\", \"cw\", \"ccw\", \"climb\" or \"conventional\", not "
      "\"clockwise\""}},

    // Values the controller refuses or misreads: F0, a 301-digit word, a
    // byte it calls a bad character, a program read as inches.
    {"feed below 1", "[layers]\nCUT = 0.999\n",
     {"bad.toml:2:7: [layers] \"CUT\" must be a feed from 1 to 1000000 (mm/min), not 0.999"}},
    {"default feed above a million", "[layers]\ndefault = 1e300\n",
     {"bad.toml:2:11: [layers] default must be a feed from 1 to 1000000 (mm/min), not 1e+300"}},
    {"feed of a rapid layer", "[layers]\n\"0\" = { use = \"rapid\", feed = 1000000.5 }\n",
     {"bad.toml:2:31: [layers] \"0\" feed must be a feed from 1 to 1000000 (mm/min), not 1000000.5"}},
    {"plunge feed", "[tool]\nplunge_feed = 1e-9\n",
     {"bad.toml:2:15: [tool] plunge_feed must be a feed from 1 to 1000000 (mm/min), not 1e-09"}},
    {"rapid rate", "[path]\nrapid_rate = 1e-300\n",
     {"bad.toml:2:14: [path] rapid_rate must be a feed from 1 to 1000000 (mm/min), not 1e-300"}},
    {"Z rate", "[machine]\nz_rate = 2e6\n",
     {"bad.toml:2:10: [machine] z_rate must be a feed from 1 to 1000000 (mm/min), not 2e+06"}},
    {"tab height", "[cut]\ntab_z = -1e7\n",
     {"bad.toml:2:9: [cut] tab_z must be a height from -1000000 to 1000000 (mm), not -1e+07"}},
    {"height", "[tool]\nsafe_z = 1e300\ncut_z = -1000001\n",
     {"bad.toml:2:10: [tool] safe_z must be a height from -1000000 to 1000000 (mm), not 1e+300",
      "bad.toml:3:9: [tool] cut_z must be a height from -1000000 to 1000000 (mm), not -1000001"}},
    {"C1 control in a header", "[output]\nheader = [\"G17\\u0085\"]\n",
     {"bad.toml:2:11: [output] header item 1 must be printable ASCII only, not U+0085 at character 4"}},
    {"letters beyond ASCII, a tab among them", "[tool]\non = [\"M3\\tS1000\"]\noff = [\"M5\\t(fin \u00e9)\"]\n",
     {"bad.toml:3:8: [tool] off item 1 must be printable ASCII only, not U+00E9 at character 9"}},
    {"inches", "[output]\nheader = [\"G17\", \"G90 G20\"]\n",
     {"bad.toml:2:18: [output] header item 2 must not hold G20: the program is in millimetres (G21)"}},
    {"relative moves", "[output]\nfooter = [\"g91 G0 Z5\"]\n",
     {"bad.toml:2:11: [output] footer item 1 must not hold G91: the program's coordinates are absolute (G90)"}},
    {"absolute arc centres", "[tool]\non = [\"G90.1\"]\n",
     {"bad.toml:2:7: [tool] on item 1 must not hold G90.1: its arc centres are relative to the arc's start "
      "(G91.1)"}},
    {"another plane, spaced", "[tool]\noff = [\"M5 G 1 8\"]\n",
     {"bad.toml:2:8: [tool] off item 1 must not hold G18: its arcs are in the XY plane (G17)"}},
    {"the plane of YZ", "[output]\nheader = [\"G19.0\"]\n",
     {"bad.toml:2:11: [output] header item 1 must not hold G19: its arcs are in the XY plane (G17)"}},

    // Tables come back from toml++ sorted by name; the errors are in file order.
    {"every fault, in file order",
     "[tool]\nmode = \"Z\"\n[output]\ndecimals = 9\ndecimal = 3\n[drawing]\nunits = 25.4\n",
     {"bad.toml:2:8: [tool] mode must be \"none\", \"lines\" or \"z\", not \"Z\"",
      "bad.toml:4:12: [output] decimals must be an integer from 2 to 4, not 9",
      "bad.toml:5:1: [output] unknown key \"decimal\"; the keys are decimals, program_end, header, footer, extension, "
      "cutter_compensation",
      "bad.toml:7:9: [drawing] units must be \"inch\", \"mm\" or \"auto\", not 25.4"}},
};

// googletest takes names made of letters, digits and underscores, and wants them unique within the
// suite. The second row, "key given twice", becomes "key_given_twice_1". Since the index is part
// of the name, a row put in the middle renames the tests after it, which matters to a saved test
// filter.
INSTANTIATE_TEST_SUITE_P(Kinds, BadProfile, testing::ValuesIn(kBadCases), [](const auto& param) {
  std::string name;
  // The cast keeps the argument in the range isalnum accepts: a negative char, as a byte beyond
  // ASCII can be, would be undefined behaviour.
  for (const char c : std::string(param.param.kind)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + "_" + std::to_string(param.index);
});

// The edges of what the controller takes, and words it reads as dxfcut's own
// modes or not at all.
TEST(ProfileText, ControllerAcceptsTheseValues) {
  // The bounds themselves pass: feeds of 1 and 1000000, heights of 1000000 and -1000000. Modes
  // that agree with the program's own are allowed, and G91.1 is not taken for the forbidden G91,
  // nor G200 for G20. Text in parentheses or after a semicolon is not checked for modes, so G20,
  // G91 and G18 pass there.
  const char* const accepted[] = {
      "[layers]\nCUT = 1\ndefault = 1000000\n",
      "[tool]\nplunge_feed = 1.0\nsafe_z = 1000000\ncut_z = -1000000\n",
      "[path]\nrapid_rate = 1e6\n",
      "[output]\nheader = [\"G21 G90 G17 G91.1 G94\", \"(G20 G91 in a comment) G17\", \"G17 ; G18 after the end\"]\n",
      "[output]\nfooter = [\"G200\", \"G2\", \"G0 X0 Y0\", \"M30 (done)\"]\n",
  };
  for (const char* text : accepted) {
    SCOPED_TRACE(text);
    const ProfileResult result = LoadProfileText(text, "good.toml");
    EXPECT_TRUE(result.profile.has_value());
    EXPECT_EQ(Texts(result.errors), std::vector<std::string>{});
  }
}

TEST(ErrorText, LeavesOutWhatTheErrorDoesNotHave) {
  // A line of 0 stands for no place, as real lines count from 1, and an empty file name goes
  // together with its colon, which leaves the bare message.
  EXPECT_EQ(ErrorText({"a.toml", 3, 7, "what"}), "a.toml:3:7: what");
  EXPECT_EQ(ErrorText({"a.toml", 0, 0, "what"}), "a.toml: what");
  EXPECT_EQ(ErrorText({"", 0, 0, "what"}), "what");
}

// For tests that need a real file. The files are not removed afterwards, so a later run in the
// same temporary directory writes over them.
class ProfileFile : public testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + "profile_read_" + name;
    // Binary mode writes the bytes as given, which the tests of the size limit and of CrLf rely
    // on. The stream is a temporary, destroyed at the end of this statement, so the file is
    // flushed and closed before the path is returned and read back. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(ProfileFile, ErrorsNameTheFile) {
  const std::string path = Write("bad.toml", "[output]\n\ndecimals = 7\n");
  EXPECT_EQ(Texts(LoadProfileFile(path).errors),
            std::vector<std::string>{path + ":3:12: [output] decimals must be an integer from 2 to 4, not 7"});
}

TEST_F(ProfileFile, AFileThatCannotBeReadIsOneErrorWithoutAPlace) {
  // There is no text and so no place: the path is followed directly by the reason, without line or
  // column. The wording after "cannot be read" is the system's message for a missing file.
  EXPECT_EQ(Texts(LoadProfileFile("/nonexistent/own.toml").errors),
            std::vector<std::string>{"/nonexistent/own.toml: cannot be read: No such file or directory"});
  EXPECT_EQ(Texts(LoadProfileFile(PROFILES_DIR).errors),
            std::vector<std::string>{PROFILES_DIR ": cannot be read: Is a directory"});
}

// A FIFO's open() waits for a writer: --profile FIFO hung before it was read.
TEST_F(ProfileFile, AFifoIsRefusedUnopened) {
  const std::string path = testing::TempDir() + "profile_read_fifo.toml";
  std::remove(path.c_str());
  test::WaitingFifo fifo(path);
  EXPECT_EQ(Texts(LoadProfileFile(path).errors),
            std::vector<std::string>{path + ": is not a regular file: not a profile"});
  // The error text alone would not show that the file was left unopened; the helper, which lives
  // to the end of the test, is asked for that.
  EXPECT_FALSE(fifo.opened());
  // Opening /dev/null would not block, but it reads as empty, and an empty text gives the classic
  // profile. The kind of file therefore has to be checked, or this path would load without an
  // error.
  EXPECT_EQ(Texts(LoadProfileFile("/dev/null").errors),
            std::vector<std::string>{"/dev/null: is not a regular file: not a profile"});
}

TEST_F(ProfileFile, AFileOverOneMebibyteIsNotReadAsAProfile) {
  const std::string comment = "#" + std::string(1022, 'x') + "\n";  // 1024 bytes
  std::string text;
  // 1024 lines of 1024 bytes make 1048576 bytes, exactly 1 MiB, which is still accepted. The text
  // is comments throughout, so size is the one thing that can have it refused; the second file is
  // a single byte longer.
  for (int i = 0; i < 1024; ++i) text += comment;
  const ProfileResult largest = LoadProfileFile(Write("largest.toml", text));
  EXPECT_TRUE(largest.profile.has_value()) << testing::PrintToString(Texts(largest.errors));
  const std::string path = Write("larger.toml", text + "\n");
  EXPECT_EQ(Texts(LoadProfileFile(path).errors),
            std::vector<std::string>{path + ": is larger than 1 MiB: not a profile"});
}

TEST_F(ProfileFile, ByteOrderMarkAndCrLfLineEnds) {
  // The first three bytes are the UTF-8 byte order mark. The hex escape ends before "[" because
  // that is not a hex digit; a letter from a to f there would be read as part of it.
  const ProfileResult result = LoadProfileFile(Write("crlf.toml", "\xEF\xBB\xBF[output]\r\ndecimals = 3\r\n"));
  ASSERT_TRUE(result.profile.has_value()) << testing::PrintToString(Texts(result.errors));
  EXPECT_EQ(result.profile->decimals, 3);
}

}  // namespace
}  // namespace dxfcut
