// SPDX-License-Identifier: MIT
#include "app/profile_options.h"

namespace dxfcut {

// Translates a machine profile into the options that the reader, the contour planner, the tabs and
// the program writer take. Two tests steer it: a profile with the classic layers gets no per-layer
// lists for contours or the walk, and one that writes the classic program gets default walk and
// dialect options. Per-layer lists follow the order of drawing.layerNames, so entry i belongs to
// name i and the same drawing must be used throughout. A default feed alone makes the layers
// non-classic.
bool ReadsClassicLayers(const Profile& profile) {
  return profile.layers == ClassicLayers() && !profile.defaultFeed;
}

// One difference is enough to leave the classic writer: the classic layers with another number of
// decimals already give false.
bool WritesClassicProgram(const Profile& profile) {
  const Profile classic = ClassicProfile();
  return ReadsClassicLayers(profile) && profile.decimals == classic.decimals &&
         profile.programEnd == classic.programEnd && profile.header == classic.header &&
         profile.footer == classic.footer && profile.toolMode == ToolMode::None &&
         // The classic dialect has no words for the controller's compensation.
         !profile.cutterCompensation;
}

ReadOptions ReadOptionsFor(const Profile& profile) {
  ReadOptions options;
  options.modern = profile.entities == EntitySet::All;
  options.units = profile.units;
  options.defaultUnits = profile.defaultUnits;
  options.tolerance = profile.tolerance;
  options.decimals = profile.decimals;
  if (!ReadsClassicLayers(profile)) {
    // The callbacks hold the profile by reference, so it must outlive the returned options. Having
    // a rule is what counts as having a feed here, whatever the rule's use.
    options.layerHasFeed = [&profile](std::string_view name) { return RuleForLayer(profile, name).has_value(); };
  }
  options.skipHiddenLayers = profile.hiddenLayers == HiddenLayers::Skip;
  // Separate contours have no travel of the user's own: a rapid layer would
  // be walked along as if it were a part, and could hold the parts inside it.
  options.layerLeftOut = [&profile](std::string_view name) {
    const std::optional<LayerRule> rule = RuleForLayer(profile, name);
    return rule && rule->use == LayerUse::Skip;
  };
  if (profile.contours) {
    options.layerLeftOutButInserts = [&profile](std::string_view name) {
      const std::optional<LayerRule> rule = RuleForLayer(profile, name);
      return rule && rule->use == LayerUse::Rapid;
    };
  }
  return options;
}

ContourOptions ContourOptionsFor(const Profile& profile) {
  ContourOptions options;
  options.joinTolerance = profile.joinTolerance;
  options.direction = profile.direction;
  options.startRule = profile.start;
  return options;
}

ContourOptions ContourOptionsFor(const Profile& profile, const Drawing& drawing) {
  ContourOptions options = ContourOptionsFor(profile);
  // Both lists stay empty for the classic layers.
  if (ReadsClassicLayers(profile)) return options;
  options.engraveLayers.reserve(drawing.layerNames.size());
  options.layerPasses.reserve(drawing.layerNames.size());
  for (const std::string& name : drawing.layerNames) {
    const std::optional<LayerRule> rule = RuleForLayer(profile, name);
    options.engraveLayers.push_back(rule && rule->use == LayerUse::Engrave ? 1 : 0);
    // A layer without a rule is cut in one pass and, above, is not engraved.
    options.layerPasses.push_back(rule ? rule->passes : 1);
  }
  return options;
}

std::vector<TabRule> TabRulesFor(const Profile& profile, const Drawing& drawing) {
  std::vector<TabRule> rules;
  // A machine that cuts all the time cannot leave a bridge standing.
  if (profile.toolMode == ToolMode::None) return rules;
  bool any = false;
  rules.reserve(drawing.layerNames.size());
  for (const std::string& name : drawing.layerNames) {
    const std::optional<LayerRule> rule = RuleForLayer(profile, name);
    // A count in the rule wins even when it is 0: with profile.tabs at 4, a rule saying 0 gives
    // none, while a rule without a count gives 4.
    int count = rule && rule->tabs ? *rule->tabs : profile.tabs;
    // Marks and text hold nothing up.
    if (rule && rule->use == LayerUse::Engrave) count = 0;
    any |= count > 0;
    rules.push_back({count, profile.tabWidth});
  }
  // When no layer has tabs the list is emptied, so a caller sees no rules instead of a row of zero
  // counts.
  if (!any) rules.clear();
  return rules;
}

ZTimes ZTimesFor(const Profile& profile) {
  // Z moves are timed at the rapid rate when the profile gives no rate of their own.
  return {profile.safeZ, profile.plungeFeed, profile.zRate.value_or(profile.rapidRate)};
}

ProgramOptions ProgramOptionsFor(const Profile& profile, const Drawing& drawing) {
  ProgramOptions options;
  options.classic = WritesClassicProgram(profile);
  // Nothing set below reaches a classic program, so a new option that must affect it has to be set
  // before this return.
  if (options.classic) return options;

  WalkOptions& walk = options.walk;
  walk.decimals = profile.decimals;
  walk.modalFeed = true;
  walk.arcsFromTool = true;
  walk.toolEvents = profile.toolMode != ToolMode::None;
  walk.pierceDelay = profile.pierceDelay;
  walk.onWait = profile.onWait;
  walk.toolOffStops = !profile.toolOff.empty();
  walk.heights = profile.toolMode == ToolMode::ZHeights;
  walk.safeZ = profile.safeZ;
  walk.cutZ = profile.cutZ;
  walk.depthPerPass = profile.depthPerPass;
  walk.tabZ = profile.tabZ;
  const double unlisted = SlowestFeed(profile);
  // The classic layers can still get here, for instance with another header; walk.layers then
  // stays empty.
  if (!ReadsClassicLayers(profile)) {
    walk.layers.reserve(drawing.layerNames.size());
    for (const std::string& name : drawing.layerNames) {
      const std::optional<LayerRule> rule = RuleForLayer(profile, name);
      // A layer without a feed is an error of the conversion; forced out,
      // it is cut at the slowest feed, as the classic table does.
      walk.layers.push_back(rule ? WalkLayer{rule->use == LayerUse::Rapid, rule->feed, rule->power.value_or(-1.0),
                                             rule->pierceDelay.value_or(-1.0), rule->depthPerPass.value_or(-1.0)}
                                 : WalkLayer{false, unlisted});
    }
  }

  DialectOptions& dialect = options.dialect;
  // Decimals, safeZ and cutZ go to the walk and the dialect alike, from the same profile fields;
  // change one copy and the other must follow.
  dialect.decimals = profile.decimals;
  dialect.header = profile.header;
  dialect.footer = profile.footer;
  dialect.programEnd = profile.programEnd;
  dialect.tool = profile.toolMode;
  dialect.toolOn = profile.toolOn;
  dialect.toolOff = profile.toolOff;
  dialect.safeZ = profile.safeZ;
  dialect.cutZ = profile.cutZ;
  dialect.plungeFeed = profile.plungeFeed;
  return options;
}

}  // namespace dxfcut
