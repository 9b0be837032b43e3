// SPDX-License-Identifier: MIT
#include "profile/profile.h"

#include <algorithm>
#include <cstddef>

namespace dxfcut {

namespace {

// Digits of a whole decimal number without sign and leading zeros ("0" for
// zero), with its sign; nullopt for names that are not such a number.
struct WholeNumber {
  bool negative = false;
  // A view into the name that was parsed, so it is valid only as long as that name.
  std::string_view digits;
};

// Strips the sign, then the leading zeros: "+007" gives "7" and "-12" gives "12" with negative
// set. "1.0", "1a" and a lone "-" are no whole numbers.
std::optional<WholeNumber> AsWholeNumber(std::string_view name) {
  WholeNumber number;
  if (!name.empty() && (name.front() == '+' || name.front() == '-')) {
    number.negative = name.front() == '-';
    name.remove_prefix(1);
  }
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // For "000" the search finds nothing and the minimum is index 2, so the last zero remains as the
  // digits "0".
  const std::size_t first = std::min(name.find_first_not_of('0'), name.size() - 1);
  number.digits = name.substr(first);
  // Makes "-0" and "0" compare equal.
  if (number.digits == "0") number.negative = false;
  return number;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::vector<NamedLayer> ClassicLayers() {
  return {
      {"0", {LayerUse::Rapid, 100}}, {"1", {LayerUse::Cut, 10}}, {"2", {LayerUse::Cut, 15}},
      {"3", {LayerUse::Cut, 25}},    {"4", {LayerUse::Cut, 33}}, {"5", {LayerUse::Cut, 50}},
      {"6", {LayerUse::Cut, 70}},    {"7", {LayerUse::Cut, 100}},
  };
}

Profile ClassicProfile() {
  Profile profile;
  profile.name = "classic";
  return profile;
}

// Numbers are compared as digit strings, never converted, so names of any length compare without
// overflow. When just one of the two is a number they differ.
bool SameLayer(std::string_view a, std::string_view b) {
  const std::optional<WholeNumber> numberA = AsWholeNumber(a);
  const std::optional<WholeNumber> numberB = AsWholeNumber(b);
  if (numberA || numberB) {
    return numberA && numberB && numberA->negative == numberB->negative && numberA->digits == numberB->digits;
  }
  // The form with four iterators also compares the lengths, so "CUT" does not match "CUT2".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// Two passes, so that an exact name wins wherever it stands: with "01" listed before "1", layer
// "1" still gets the rule of "1". Layers marked Skip or Rapid are returned like the others; the
// caller has to look at the use.
std::optional<LayerRule> RuleForLayer(const Profile& profile, std::string_view layerName) {
  for (const NamedLayer& layer : profile.layers) {
    if (layer.name == layerName) return layer.rule;
  }
  for (const NamedLayer& layer : profile.layers) {
    if (SameLayer(layer.name, layerName)) return layer.rule;
  }
  if (profile.defaultFeed) return LayerRule{LayerUse::Cut, *profile.defaultFeed};
  return std::nullopt;
}

// A value of 0.0 stands for "none found yet". Rapid and skipped layers do not count: in the
// classic table layer "0" is passed over and the result is 10, from layer "1". A default feed of 5
// would make it 5.
double SlowestFeed(const Profile& profile) {
  double slowest = profile.defaultFeed.value_or(0.0);
  for (const NamedLayer& layer : profile.layers) {
    if (IsWorked(layer.rule.use) && (slowest == 0.0 || layer.rule.feed < slowest)) slowest = layer.rule.feed;
  }
  return slowest;
}

// The profile reader builds the words it accepts from these ToText functions, so changing a
// spelling here also changes which profile files load.
std::string_view ToText(ToolMode mode) {
  switch (mode) {
    case ToolMode::None:
      return "none";
    case ToolMode::Lines:
      return "lines";
    case ToolMode::ZHeights:
      return "z";
  }
  return "";
}

std::string_view ToText(Units units) {
  switch (units) {
    case Units::Inch:
      return "inch";
    case Units::Mm:
      return "mm";
    case Units::Auto:
      return "auto";
  }
  return "";
}

std::string_view ToText(EntitySet entities) {
  switch (entities) {
    case EntitySet::Classic:
      return "classic";
    case EntitySet::All:
      return "all";
  }
  return "";
}

std::string_view ToText(Direction direction) {
  switch (direction) {
    case Direction::AsDrawn:
      return "as-drawn";
    case Direction::Cw:
      return "cw";
    case Direction::Ccw:
      return "ccw";
    case Direction::Climb:
      return "climb";
    case Direction::Conventional:
      return "conventional";
  }
  return "";
}

std::string_view ToText(LayerUse use) {
  switch (use) {
    case LayerUse::Cut:
      return "cut";
    case LayerUse::Rapid:
      return "rapid";
    case LayerUse::Engrave:
      return "engrave";
    case LayerUse::Skip:
      return "skip";
  }
  return "";
}

// The functions with a plain two-way choice would give a further enumerator the second word, so
// they need a switch once their enum grows.
std::string_view ToText(HiddenLayers hidden) { return hidden == HiddenLayers::Skip ? "skip" : "cut"; }

std::string_view ToText(KerfBy compensation) {
  return compensation == KerfBy::Offset ? "offset" : "controller";
}

std::string_view ToText(LeadKind kind) { return kind == LeadKind::Arc ? "arc" : "line"; }

std::string_view ToText(StartRule rule) {
  switch (rule) {
    case StartRule::Nearest:
      return "nearest";
    case StartRule::Corner:
      return "corner";
    case StartRule::LongEdge:
      return "long-edge";
  }
  return "";
}

}  // namespace dxfcut
