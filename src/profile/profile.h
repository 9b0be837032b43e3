// SPDX-License-Identifier: MIT
// A machine profile: the feed of each layer and the G-code dialect of one
// machine, as a plain record. Every field's default is the value of the
// built-in classic profile, so an empty profile file reads as classic.
// profiles/README.md is the reference of the file's keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/machine.h"

namespace dxfcut {

// Cut: cut along; Rapid: travel the user drew, walked as drawn; Engrave: cut
// before every cutting layer (marks, text outlines); Skip: neither cut nor travelled.
enum class LayerUse : std::uint8_t { Cut, Rapid, Engrave, Skip };

struct LayerRule {
  constexpr LayerRule() = default;
  constexpr LayerRule(LayerUse use_, double feed_, std::optional<double> power_ = std::nullopt, int passes_ = 1)
      : use(use_), feed(feed_), power(power_), passes(passes_) {}

  LayerUse use = LayerUse::Cut;
  // mm/min. On a rapid layer: the F word the classic dialect writes on its
  // G0 lines (0: none; other dialects write no F on G0).
  double feed = 0.0;
  std::optional<double> power;  // the S word of its cuts (a laser's power); none: the tool's own
  int passes = 1;               // each contour cut this many times over
  std::optional<double> kerf;   // mm, the width of its cut; none: [cut] kerf
  std::optional<int> tabs;      // tabs on each of its outlines; none: [cut] tabs
  std::optional<double> pierceDelay;   // s; none: [cut] pierce_delay
  std::optional<double> depthPerPass;  // mm; none: [tool] depth_per_pass
  std::optional<double> leadIn;   // mm; none: [cut] lead_in
  std::optional<double> leadOut;  // mm; none: [cut] lead_out
  std::optional<double> overcut;  // mm; none: [cut] overcut
  std::optional<LeadKind> leadKind;  // none: [cut] lead_kind
  std::optional<double> smallHole;      // mm; none: [cut] small_hole
  std::optional<double> smallHoleFeed;  // percent; none: [cut] small_hole_feed
  bool operator==(const LayerRule&) const = default;
};

// Whether a layer's entities are cut (or engraved) at all.
inline bool IsWorked(LayerUse use) { return use == LayerUse::Cut || use == LayerUse::Engrave; }

// What a drawing's hidden layers (off, frozen, not plotted) become.
enum class HiddenLayers : std::uint8_t { Skip, Cut };

// One entry of [layers]: the name as the file writes it ("1", "CUT").
struct NamedLayer {
  std::string name;
  LayerRule rule;
  bool operator==(const NamedLayer&) const = default;
};

// "classic": the R12 entities as the classic machine needs them; "all": every entity kind with a cutting path
enum class EntitySet : std::uint8_t { Classic, All };

// Who offsets the path by half the kerf: dxfcut, or the controller (G41/G42).
enum class KerfBy : std::uint8_t { Offset, Controller };

// The classic feed table: layer "0" travels (its G0 lines carry F100), "1"
// to "7" cut at 10, 15, 25, 33, 50, 70 and 100 mm/min.
std::vector<NamedLayer> ClassicLayers();

struct Profile {
  std::string name;    // "classic", "grbl", ... or the file path it was asked by
  std::string source;  // file it was read from; "" for the built-in classic profile

  // [layers], in file order; a file's [layers] table replaces the whole list.
  std::vector<NamedLayer> layers = ClassicLayers();
  // [layers] default: feed of every layer not listed; none: such a layer is an error.
  std::optional<double> defaultFeed;

  // [output]
  int decimals = 2;                // 2..4, coordinates fixed-point, trailing zeros dropped
  std::string programEnd;          // "", "M2" or "M30"
  std::vector<std::string> header;  // lines after the "G21" every program starts with
  std::vector<std::string> footer;  // lines after the last move, before programEnd
  std::string extension = ".TXT";  // of the output file name derived from the drawing's
  bool cutterCompensation = false;  // the controller offsets the tool itself (G41.1/G42.1 D, G40)

  // [tool]
  ToolMode toolMode = ToolMode::None;
  std::vector<std::string> toolOn;   // e.g. {"M3 S1000"}
  std::vector<std::string> toolOff;  // e.g. {"M5"}
  double safeZ = 5.0;                // mm, travel height (mode z)
  double cutZ = -1.0;                // mm, cutting depth (mode z), below safeZ
  double plungeFeed = 100.0;         // mm/min, from safeZ down to cutZ (mode z)
  double onWait = 0.0;               // s, after the on lines start the spindle
  double depthPerPass = 0.0;         // mm (mode z): passes at -d, -2d, ... down to cutZ; 0: one pass

  // [drawing]
  Units units = Units::Inch;
  Units defaultUnits = Units::Mm;  // Inch or Mm: for units = auto without $INSUNITS
  EntitySet entities = EntitySet::Classic;
  double tolerance = 0.01;  // mm, largest distance of a written path from a curve
  HiddenLayers hiddenLayers = HiddenLayers::Skip;  // modern reading only


  // [path]
  bool contours = false;        // false: one cutting line, as the classic machine needs
  double joinTolerance = 0.01;  // mm, ends this close join one contour
  Direction direction = Direction::AsDrawn;
  double rapidRate = 5000.0;  // mm/min, for the machining time estimate
  StartRule start = StartRule::Nearest;

  // [cut]
  double kerf = 0.0;  // mm, the width of the cut; 0: the tool's centre follows the drawn line
  KerfBy compensation = KerfBy::Offset;
  double pierceDelay = 0.0;  // s, after the tool goes on before the first cut
  int tabs = 0;              // bridges left on each outline
  double tabWidth = 5.0;     // mm, each along the outline
  double tabZ = 0.0;         // mm, the top of a tab (mode z)
  double leadIn = 0.0;   // mm along the lead-in from the pierce point; 0: none
  double leadOut = 0.0;  // mm
  LeadKind leadKind = LeadKind::Arc;
  double overcut = 0.0;         // mm cut again past the start
  double smallHole = 0.0;       // mm, the size under which a closed hole is cut slower; 0: none
  double smallHoleFeed = 100.0;  // percent of the layer's feed a small hole is cut at

  // [machine]
  std::optional<std::pair<double, double>> area;  // mm, X and Y the machine reaches; none: unchecked
  std::optional<double> zRate;  // mm/min, Z by rapid, for the time estimate; none: rapidRate

  // [limits]
  std::int64_t maxMoves = 10'000'000;  // move lines a save may write

  bool operator==(const Profile&) const = default;
};

// The built-in default; profiles/classic.toml reads as the same record.
Profile ClassicProfile();

// How a drawing's layer is cut: the listed layer of that name, else the
// default feed, else none (an error naming the layer). Names match exactly
// first, then as equivalent: names that are whole decimal numbers by value
// ("01" is "1", "-0" is "0"), other names ignoring ASCII case ("cut" is "CUT").
std::optional<LayerRule> RuleForLayer(const Profile& profile, std::string_view layerName);

// True when two layer names are the same layer in the sense of RuleForLayer.
bool SameLayer(std::string_view a, std::string_view b);

// The slowest feed of the cutting layers and the default feed: what the
// classic writer cuts a layer without an entry at (10). 0 when there is none.
double SlowestFeed(const Profile& profile);

// Values as the profile file spells them ("as-drawn", "z", "mm", ...).
std::string_view ToText(ToolMode mode);
std::string_view ToText(Units units);
std::string_view ToText(EntitySet entities);
std::string_view ToText(Direction direction);
std::string_view ToText(LayerUse use);
std::string_view ToText(HiddenLayers hidden);
std::string_view ToText(KerfBy compensation);
std::string_view ToText(LeadKind kind);
std::string_view ToText(StartRule rule);

// The profile as a TOML file that reads back as the same record: every key,
// in the file's tables (dxfcut --show-profile).
std::string ProfileToml(const Profile& profile);

}  // namespace dxfcut
