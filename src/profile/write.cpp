// SPDX-License-Identifier: MIT
// The profile record written back as TOML, every key, so that a user sees
// what a chain of base files and --set settings came to.
#include <charconv>
#include <cmath>
#include <string>

#include "profile/profile.h"

namespace dxfcut {

namespace {

// Shortest text that reads back as the same double; a whole value keeps
// ".0" so that the file says it is a number, not a count.
std::string Real(double value) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 bytes are enough and the call cannot run out of room.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string text(buffer, result.ptr);
  // 10 comes out of to_chars as "10" and becomes "10.0", while "2.5" and "1e+20" already read as
  // floats in TOML. Infinity and NaN are left alone, because "inf.0" would not be TOML.
  if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
      constexpr char kHex[] = "0123456789ABCDEF";
      // Unsigned, so that the shift and the mask give indexes from 0 to 15: 0x1F gives '1' and
      // 'F'.
      const auto byte = static_cast<unsigned char>(c);
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

// A one-line TOML array. No lines gives "[]", which still states the key as an empty list instead
// of leaving it out.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? ", " : "") + Quoted(lines[i]);
  return text + "]";
}

// The shortest form that reads back as rule: a feed, a word, or a table.
std::string RuleText(const LayerRule& rule) {
  // True when nothing but use and feed needs saying. An optional that holds 0 still counts as set,
  // so an explicit zero is not lost. A member added to LayerRule must be tested here as well as
  // written in the table below, or the short forms would drop it silently.
  const bool plain = !rule.power && rule.passes == 1 && !rule.kerf && !rule.tabs && !rule.pierceDelay &&
                     !rule.depthPerPass && !rule.leadIn && !rule.leadOut && !rule.overcut && !rule.leadKind &&
                     !rule.smallHole && !rule.smallHoleFeed;
  // A bare number stands for a cut at that feed, so feed 10 is written as 10.0.
  if (plain && rule.use == LayerUse::Cut) return Real(rule.feed);
  if (plain && rule.use == LayerUse::Skip) return "\"skip\"";
  // A rapid with a feed of its own falls through to the table, since the word alone has no room
  // for the number.
  if (plain && rule.use == LayerUse::Rapid && rule.feed == 0.0) return "\"rapid\"";
  std::string text = "{ op = " + Quoted(ToText(rule.use));
  // A skipped layer's feed is left out here just as in the short form. A rapid's feed is written
  // when it is not 0, and a cut's feed even when it is 0.
  if (rule.use != LayerUse::Skip && (rule.feed != 0.0 || rule.use != LayerUse::Rapid)) {
    text += ", feed = " + Real(rule.feed);
  }
  if (rule.power) text += ", power = " + Real(*rule.power);
  if (rule.passes != 1) text += ", passes = " + std::to_string(rule.passes);
  if (rule.kerf) text += ", kerf = " + Real(*rule.kerf);
  if (rule.tabs) text += ", tabs = " + std::to_string(*rule.tabs);
  if (rule.pierceDelay) text += ", pierce_delay = " + Real(*rule.pierceDelay);
  if (rule.depthPerPass) text += ", depth_per_pass = " + Real(*rule.depthPerPass);
  if (rule.leadIn) text += ", lead_in = " + Real(*rule.leadIn);
  if (rule.leadOut) text += ", lead_out = " + Real(*rule.leadOut);
  if (rule.overcut) text += ", overcut = " + Real(*rule.overcut);
  if (rule.leadKind) text += ", lead_kind = " + Quoted(ToText(*rule.leadKind));
  if (rule.smallHole) text += ", small_hole = " + Real(*rule.smallHole);
  if (rule.smallHoleFeed) text += ", small_hole_feed = " + Real(*rule.smallHoleFeed);
  return text + " }";
}

}  // namespace

// Builds the text from top to bottom, one table after another. In TOML a key belongs to the last
// [table] header above it, so a line moved past a header would change its meaning and not just its
// place.
std::string ProfileToml(const Profile& profile) {
  std::string text = "# dxfcut profile " + Quoted(profile.name);
  if (!profile.source.empty()) text += " (" + profile.source + ")";
  text += ", as in force\n\n[layers]\n";
  // An unset default feed has no line at all, so it reads back as unset and not as 0.
  if (profile.defaultFeed) text += "default = " + Real(*profile.defaultFeed) + "\n";
  // Names are quoted because a bare TOML key cannot hold spaces or most punctuation, which layer
  // names may contain. The layers keep the order of the record.
  for (const NamedLayer& layer : profile.layers) text += Quoted(layer.name) + " = " + RuleText(layer.rule) + "\n";

  text += "\n[output]\n";
  // Counts go through std::to_string and not Real, so that they stay TOML integers: 3, not 3.0.
  text += "decimals = " + std::to_string(profile.decimals) + "\n";
  text += "program_end = " + Quoted(profile.programEnd) + "\n";
  text += "header = " + Lines(profile.header) + "\n";
  text += "footer = " + Lines(profile.footer) + "\n";
  text += "extension = " + Quoted(profile.extension) + "\n";
  // The std::string is needed: both operands of the first + would otherwise be character pointers,
  // which cannot be added.
  text += std::string("cutter_compensation = ") + (profile.cutterCompensation ? "true" : "false") + "\n";

  text += "\n[tool]\n";
  text += "mode = " + Quoted(ToText(profile.toolMode)) + "\n";
  text += "on = " + Lines(profile.toolOn) + "\n";
  text += "off = " + Lines(profile.toolOff) + "\n";
  text += "safe_z = " + Real(profile.safeZ) + "\n";
  text += "cut_z = " + Real(profile.cutZ) + "\n";
  text += "plunge_feed = " + Real(profile.plungeFeed) + "\n";
  text += "on_wait = " + Real(profile.onWait) + "\n";
  text += "depth_per_pass = " + Real(profile.depthPerPass) + "\n";

  text += "\n[drawing]\n";
  text += "units = " + Quoted(ToText(profile.units)) + "\n";
  text += "default_units = " + Quoted(ToText(profile.defaultUnits)) + "\n";
  text += "entities = " + Quoted(ToText(profile.entities)) + "\n";
  text += "tolerance = " + Real(profile.tolerance) + "\n";
  text += "hidden_layers = " + Quoted(ToText(profile.hiddenLayers)) + "\n";

  text += "\n[path]\n";
  text += std::string("contours = ") + (profile.contours ? "true" : "false") + "\n";
  text += "join_tolerance = " + Real(profile.joinTolerance) + "\n";
  text += "direction = " + Quoted(ToText(profile.direction)) + "\n";
  text += "rapid_rate = " + Real(profile.rapidRate) + "\n";
  text += "start = " + Quoted(ToText(profile.start)) + "\n";

  text += "\n[cut]\n";
  text += "kerf = " + Real(profile.kerf) + "\n";
  text += "compensation = " + Quoted(ToText(profile.compensation)) + "\n";
  text += "pierce_delay = " + Real(profile.pierceDelay) + "\n";
  text += "tabs = " + std::to_string(profile.tabs) + "\n";
  text += "tab_width = " + Real(profile.tabWidth) + "\n";
  text += "tab_z = " + Real(profile.tabZ) + "\n";
  text += "lead_in = " + Real(profile.leadIn) + "\n";
  text += "lead_out = " + Real(profile.leadOut) + "\n";
  text += "lead_kind = " + Quoted(ToText(profile.leadKind)) + "\n";
  text += "overcut = " + Real(profile.overcut) + "\n";
  text += "small_hole = " + Real(profile.smallHole) + "\n";
  text += "small_hole_feed = " + Real(profile.smallHoleFeed) + "\n";

  text += "\n[machine]\n";
  // TOML has no null, so an unset optional becomes a comment line. The user sees that the key
  // exists, and a reader still finds it unset.
  if (profile.area) {
    text += "area = [" + Real(profile.area->first) + ", " + Real(profile.area->second) + "]\n";
  } else {
    text += "# area = [X, Y]  (mm; unset: a program of any size)\n";
  }
  if (profile.zRate) {
    text += "z_rate = " + Real(*profile.zRate) + "\n";
  } else {
    text += "# z_rate = MM_PER_MIN  (unset: [path] rapid_rate)\n";
  }

  text += "\n[limits]\n";
  text += "max_moves = " + std::to_string(profile.maxMoves) + "\n";
  return text;
}

}  // namespace dxfcut
