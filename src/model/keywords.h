// SPDX-License-Identifier: MIT
// The DXF keywords the reader knows. A keyword's index in KeywordTable is the
// kind of the entity record it creates.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dxfcut {

enum class Keyword : std::int32_t {
  Section, Endsec, Seqend, Block, Endblk, Line, Arc, Lwpolyline,
  Polyline, Vertex, Insert, Layer, Spline, Circle, Ellipse, Eof,
  NotKeyword,  // any other group 0 value
};

inline constexpr int kKeywordCount = static_cast<int>(Keyword::NotKeyword);

// In the order of Keyword.
inline constexpr std::array<const char*, kKeywordCount> KeywordTable = {
    "SECTION", "ENDSEC", "SEQEND", "BLOCK",  "ENDBLK", "LINE",   "ARC",     "LWPOLYLINE",
    "POLYLINE", "VERTEX", "INSERT", "LAYER", "SPLINE", "CIRCLE", "ELLIPSE", "EOF"};

constexpr std::int32_t KindOf(Keyword keyword) { return static_cast<std::int32_t>(keyword); }

inline constexpr std::int32_t kKindLine = KindOf(Keyword::Line);
inline constexpr std::int32_t kKindArc = KindOf(Keyword::Arc);
inline constexpr std::int32_t kKindPolyline = KindOf(Keyword::Polyline);
inline constexpr std::int32_t kKindInsert = KindOf(Keyword::Insert);

// The keyword a group 0 value names; NotKeyword for any other text.
inline Keyword KeywordOf(std::string_view value) {
  // Views with their lengths known, so most values are told apart by length.
  static constexpr auto kViews = [] {
    std::array<std::string_view, kKeywordCount> views;
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = KeywordTable[i];
    return views;
  }();
  for (std::size_t i = 0; i < kViews.size(); ++i) {
    if (value == kViews[i]) return static_cast<Keyword>(i);
  }
  return Keyword::NotKeyword;
}

// The keyword of an entity kind; "" for a kind outside the table.
inline const char* KindName(std::int32_t kind) {
  if (kind < 0 || kind >= kKeywordCount) return "";
  return KeywordTable[static_cast<std::size_t>(kind)];
}

}  // namespace dxfcut
