// SPDX-License-Identifier: MIT
// Small main-program drawings built straight through the model, and a
// readable form of the cutting line a builder left behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/drawing.h"

namespace dxfcut::test {

struct Ent {
  std::int32_t kind;
  double x0, y0, x1, y1;
};

inline void BuildMainList(ConversionState& state, const std::vector<Ent>& entities) {
  state.inEntitiesSection = true;
  for (const Ent& e : entities) {
    Line* record = e.kind == kKindArc        ? NewArc(state)
                   : e.kind == kKindPolyline ? NewPolyline(state)
                   : e.kind == kKindInsert   ? NewInsert(state)
                                             : NewLine(state);
    record->x0 = e.x0;
    record->y0 = e.y0;
    record->x1 = e.x1;
    record->y1 = e.y1;
    AppendEntity(state, record);
  }
  state.inEntitiesSection = false;
  state.recordOpen = false;
}

inline int ListIndex(const ConversionState& state, const Line* entity) {
  int index = 0;
  for (const Line* e = state.mainFirst; e != nullptr; e = e->next, ++index) {
    if (e == entity) return index;
  }
  return -1;
}

// The chain as list indices in path order, "r" after a reversed entity:
// "2 0r 1". Also checks that exactly the chained entities are used, that the
// chain ends at pathTail and that unplaced entities were left alone.
inline std::string ChainOf(const ConversionState& state, std::string* problems) {
  std::string chain;
  std::vector<const Line*> seen;
  for (const Line* e = state.pathStart; e != nullptr; e = e->pathNext) {
    if (seen.size() > static_cast<std::size_t>(state.primaryCount)) {
      *problems += "chain loops; ";
      break;
    }
    seen.push_back(e);
    if (!chain.empty()) chain += ' ';
    chain += std::to_string(ListIndex(state, e));
    if (e->reversed) chain += 'r';
    if (!e->used) *problems += "chained entity not used; ";
  }
  if (!seen.empty() && state.pathTail != seen.back()) *problems += "pathTail is not the chain's end; ";
  if (seen.empty() && state.pathTail != nullptr) *problems += "pathTail set without a chain; ";
  std::size_t used = 0;
  for (const Line* e = state.mainFirst; e != nullptr; e = e->next) {
    if (e->used) ++used;
    if (!e->used && (e->reversed || e->pathNext != nullptr)) *problems += "unplaced entity touched; ";
  }
  if (used != seen.size()) *problems += "used entities off the chain; ";
  return chain;
}

}  // namespace dxfcut::test
