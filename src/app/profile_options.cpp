#include "app/profile_options.h"

namespace dxfcut {

bool ReadsClassicLayers(const Profile& profile) {
  return profile.layers == ClassicLayers() && !profile.defaultFeed;
}

bool WritesClassicProgram(const Profile& profile) {
  const Profile classic = ClassicProfile();
  return ReadsClassicLayers(profile) && profile.decimals == classic.decimals &&
         profile.programEnd == classic.programEnd && profile.header == classic.header &&
         profile.footer == classic.footer && profile.toolMode == ToolMode::None;
}

ReadOptions ReadOptionsFor(const Profile& profile) {
  ReadOptions options;
  options.modern = profile.entities == EntitySet::All;
  options.units = profile.units;
  options.defaultUnits = profile.defaultUnits;
  options.tolerance = profile.tolerance;
  options.decimals = profile.decimals;
  if (!ReadsClassicLayers(profile)) {
    options.layerHasFeed = [&profile](std::string_view name) { return RuleForLayer(profile, name).has_value(); };
  }
  return options;
}

ContourOptions ContourOptionsFor(const Profile& profile) {
  ContourOptions options;
  options.joinTolerance = profile.joinTolerance;
  options.direction = profile.direction;
  return options;
}

ProgramOptions ProgramOptionsFor(const Profile& profile, const Drawing& drawing) {
  ProgramOptions options;
  options.classic = WritesClassicProgram(profile);
  if (options.classic) return options;

  WalkOptions& walk = options.walk;
  walk.decimals = profile.decimals;
  walk.modalFeed = true;
  walk.arcsFromTool = true;
  walk.toolEvents = profile.toolMode != ToolMode::None;
  const double unlisted = SlowestFeed(profile);
  if (!ReadsClassicLayers(profile)) {
    walk.layers.reserve(drawing.layerNames.size());
    for (const std::string& name : drawing.layerNames) {
      const std::optional<LayerRule> rule = RuleForLayer(profile, name);
      // A layer without a feed is an error of the conversion; forced out,
      // it is cut at the slowest feed, as the classic table does.
      walk.layers.push_back(rule ? WalkLayer{rule->use == LayerUse::Rapid, rule->feed} : WalkLayer{false, unlisted});
    }
  }

  DialectOptions& dialect = options.dialect;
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
