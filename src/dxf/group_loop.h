// The one loop over the group codes of a DXF text, shared by the classic and
// the modern reading: each reads its records from what this hands it.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "dxf/line_source.h"

namespace dxfcut {

// How the groups ended.
struct GroupsEnd {
  bool stopped = false;       // at a line that is no group code
  bool eofRecord = false;     // at the EOF record (the handler said so)
  std::int64_t stopLine = 0;  // the line that stopped it
};

// Calls group(code, value, valueLine) for every group pair of source; a
// group returning false ends the loop there (the EOF record). Marks input at
// its end when the source has ended.
template <typename Group>
GroupsEnd ReadGroups(LineSource& source, std::istream& input, Group&& group) {
  GroupsEnd end;
  for (;;) {
    if (!source.SkipBlanks()) break;
    const std::optional<std::int32_t> code = source.ReadCode();
    if (!code) {
      end.stopped = true;
      end.stopLine = source.line();
      break;
    }
    const std::int64_t valueLine = source.line();
    const std::string_view value = source.ReadValue();
    if (!group(*code, value, valueLine)) {
      end.eofRecord = true;
      break;
    }
  }
  if (source.ended()) input.setstate(std::ios::eofbit);
  return end;
}

// The error line for groups that did not end at an EOF record; none when they did.
inline std::optional<std::string> GroupsEndError(const GroupsEnd& end, const LineSource& source) {
  if (end.stopped) return "**ERROR** Line " + std::to_string(end.stopLine) + " is not a group code: reading stopped";
  // A drawing cut off in transfer must not convert as a whole one.
  if (!end.eofRecord) {
    return "**ERROR** File ends at line " + std::to_string(source.lastLine()) +
           " without an EOF record: it may be cut off";
  }
  return std::nullopt;
}

}  // namespace dxfcut
