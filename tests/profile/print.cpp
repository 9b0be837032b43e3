// SPDX-License-Identifier: MIT
#include "print.h"

#include <locale>
#include <string>
#include <vector>

namespace dxfcut {

namespace {

// Turns layer rules and profiles into one line of text, which googletest prints when a comparison
// fails; it finds the PrintTo overloads by argument-dependent lookup. The profile overload sets
// the stream's locale first and then writes in a fixed order, passing layers to the rule overload
// and lists of lines to PrintLines on that same stream.
void PrintLines(const char* key, const std::vector<std::string>& lines, std::ostream& out) {
  out << ' ' << key << "=[";
  for (const std::string& line : lines) out << '"' << line << "\",";
  out << ']';
}

}  // namespace

void PrintTo(const LayerRule& rule, std::ostream* out) {
  *out << (rule.use == LayerUse::Rapid ? "rapid" : "cut") << '@' << rule.feed;
}

void PrintTo(const Profile& p, std::ostream* stream) {
  std::ostream& out = *stream;
  // Keeps the decimal point a dot and digits ungrouped even if the global locale was changed
  // before the stream was made.
  out.imbue(std::locale::classic());
  out << "{name=\"" << p.name << "\" source=\"" << p.source << "\" layers=[";
  for (const NamedLayer& layer : p.layers) {
    out << '"' << layer.name << "\"=";
    PrintTo(layer.rule, &out);
    out << ',';
  }
  out << "] default=";
  // "none" keeps a missing default apart from a feed of 0.
  if (p.defaultFeed) {
    out << *p.defaultFeed;
  } else {
    out << "none";
  }
  out << " decimals=" << p.decimals << " program_end=\"" << p.programEnd << '"';
  PrintLines("header", p.header, out);
  PrintLines("footer", p.footer, out);
  out << " extension=\"" << p.extension << "\" mode=" << ToText(p.toolMode);
  PrintLines("on", p.toolOn, out);
  PrintLines("off", p.toolOff, out);
  out << " safe_z=" << p.safeZ << " cut_z=" << p.cutZ << " plunge_feed=" << p.plungeFeed
      << " units=" << ToText(p.units) << " default_units=" << ToText(p.defaultUnits)
      << " entities=" << ToText(p.entities) << " tolerance=" << p.tolerance << " contours=" << p.contours
      << " join_tolerance=" << p.joinTolerance << " direction=" << ToText(p.direction)
      << " rapid_rate=" << p.rapidRate << " kerf=" << p.kerf << " compensation=" << ToText(p.compensation)
      << " max_moves=" << p.maxMoves << '}';
}

}  // namespace dxfcut
