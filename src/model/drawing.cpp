// SPDX-License-Identifier: MIT
#include "model/drawing.h"

namespace dxfcut {

namespace {

template <typename Record>
Record* Created(ConversionState& state, Record* record) {
  state.recordOpen = true;
  return record;
}

// Appends record to the list first..last, counting it in count.
template <typename Count>
void LinkLast(Line*& first, Line*& last, Count& count, Line* record) {
  if (last != nullptr) last->next = record;
  record->prev = last;
  last = record;
  if (first == nullptr) first = record;
  ++count;
}

// Releases a list and everything its records own. Polylines may hold
// polylines to any depth (a POLYLINE met inside an open one becomes its
// vertex), so the walk keeps its own stack instead of recursing.
void ReleaseList(Line* head) {
  std::vector<Line*> pending;
  if (head != nullptr) pending.push_back(head);
  while (!pending.empty()) {
    Line* record = pending.back();
    pending.pop_back();
    while (record != nullptr) {
      Line* following = record->next;
      switch (record->kind) {
        case kKindArc:
          delete static_cast<Arc*>(record);
          break;
        case kKindPolyline: {
          auto* polyline = static_cast<Polyline*>(record);
          if (polyline->firstVertex != nullptr) pending.push_back(polyline->firstVertex);
          delete polyline;
          break;
        }
        case kKindInsert:
          delete static_cast<Insert*>(record);
          break;
        case kKindPath:
          delete static_cast<PathEntity*>(record);
          break;
        default:
          delete record;
          break;
      }
      record = following;
    }
  }
}

}  // namespace

Line* NewLine(ConversionState& state) { return Created(state, new Line); }
Arc* NewArc(ConversionState& state) { return Created(state, new Arc); }
Polyline* NewPolyline(ConversionState& state) { return Created(state, new Polyline); }
Insert* NewInsert(ConversionState& state) { return Created(state, new Insert); }
PathEntity* NewPath(ConversionState& state) { return Created(state, new PathEntity); }

Block* NewBlock(ConversionState& state) {
  auto* block = new Block;
  block->next = state.blocks;
  state.blocks = block;
  state.inBlock = true;
  state.recordOpen = true;
  return block;
}

Line* AppendEntity(ConversionState& state, Line* record) {
  state.currentEntity = record;
  if (state.currentPolyline != nullptr) {
    Polyline& polyline = *state.currentPolyline;
    LinkLast(polyline.firstVertex, polyline.lastVertex, polyline.vertexCount, record);
  } else if (state.inEntitiesSection) {
    LinkLast(state.mainFirst, state.mainLast, state.primaryCount, record);
  } else if (state.inBlocksSection && state.inBlock) {
    Block& block = *state.blocks;
    LinkLast(block.first, block.last, block.count, record);
  } else {
    state.unlisted.push_back(record);
  }
  return record;
}

void NameBlockOnce(Block* block, std::string_view text) {
  if (block != nullptr && !block->name) block->name.emplace(text);
}

void ResetDrawing(ConversionState& state) {
  ReleaseList(state.mainFirst);
  state.mainFirst = nullptr;
  state.mainLast = nullptr;
  state.primaryCount = 0;
  state.pathStart = nullptr;
  state.pathTail = nullptr;
  state.currentEntity = nullptr;

  Block* block = state.blocks;
  while (block != nullptr) {
    Block* older = block->next;
    ReleaseList(block->first);
    delete block;
    block = older;
  }
  state.blocks = nullptr;

  for (Line* record : state.unlisted) {
    record->next = nullptr;  // joined no list; release it alone
    ReleaseList(record);
  }
  state.unlisted.clear();

  state.layerNames.assign(1, "0");
  state.currentPolyline = nullptr;
  state.recordOpen = false;
  state.inBlock = false;
  state.inBlocksSection = false;
  state.inEntitiesSection = false;
}

ConversionState::~ConversionState() { ResetDrawing(*this); }

}  // namespace dxfcut
