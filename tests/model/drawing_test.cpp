#include <gtest/gtest.h>

#include "model/drawing.h"

namespace dxfcut {
namespace {

TEST(AppendEntity, FirstRecordOfEmptyListIsFirstAndLast) {
  ConversionState state;
  state.inEntitiesSection = true;
  Line* line = AppendEntity(state, NewLine(state));
  EXPECT_EQ(state.mainFirst, line);
  EXPECT_EQ(state.mainLast, line);
  EXPECT_EQ(line->prev, nullptr);
  EXPECT_EQ(line->next, nullptr);
  EXPECT_EQ(state.primaryCount, 1);
  EXPECT_EQ(state.currentEntity, line);
  EXPECT_TRUE(state.recordOpen);
}

TEST(AppendEntity, OpenPolylineTakesEveryKindAsVertex) {
  ConversionState state;
  state.inEntitiesSection = true;
  auto* polyline = static_cast<Polyline*>(AppendEntity(state, NewPolyline(state)));
  state.currentPolyline = polyline;
  Line* records[] = {AppendEntity(state, NewLine(state)), AppendEntity(state, NewArc(state)),
                     AppendEntity(state, NewInsert(state)), AppendEntity(state, NewPolyline(state))};
  EXPECT_EQ(state.primaryCount, 1);
  EXPECT_EQ(polyline->vertexCount, 4);
  EXPECT_EQ(polyline->firstVertex, records[0]);
  EXPECT_EQ(polyline->lastVertex, records[3]);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(records[i]->prev, records[i - 1]);
    EXPECT_EQ(records[i - 1]->next, records[i]);
  }
}

TEST(AppendEntity, RecordsOutsideListsAreNotCounted) {
  ConversionState state;
  AppendEntity(state, NewLine(state));  // outside every section
  state.inBlocksSection = true;
  AppendEntity(state, NewLine(state));  // BLOCKS section, no block open
  EXPECT_EQ(state.primaryCount, 0);
  EXPECT_EQ(state.mainFirst, nullptr);
  EXPECT_NE(state.currentEntity, nullptr);

  Block* block = NewBlock(state);
  Line* inside = AppendEntity(state, NewLine(state));
  EXPECT_EQ(block->count, 1);
  EXPECT_EQ(block->first, inside);
  EXPECT_EQ(block->last, inside);
}

TEST(Blocks, SameNameKeptNewestFirstAndNamedOnce) {
  ConversionState state;
  Block* older = NewBlock(state);
  NameBlockOnce(older, "DOOR");
  Block* newer = NewBlock(state);
  NameBlockOnce(newer, "DOOR");
  NameBlockOnce(newer, "WINDOW");
  EXPECT_EQ(state.blocks, newer);
  EXPECT_EQ(newer->next, older);
  EXPECT_EQ(newer->name, "DOOR");
  EXPECT_TRUE(state.inBlock);
}

TEST(ResetDrawing, ReleasesEverythingAndKeepsConvertedAndTool) {
  ConversionState state;
  state.inEntitiesSection = true;
  auto* polyline = static_cast<Polyline*>(AppendEntity(state, NewPolyline(state)));
  state.currentPolyline = polyline;
  // A polyline inside a polyline inside ...: deep enough to overflow a
  // recursive release.
  for (int i = 0; i < 200000; ++i) {
    auto* inner = static_cast<Polyline*>(AppendEntity(state, NewPolyline(state)));
    state.currentPolyline = inner;
  }
  state.currentPolyline = nullptr;
  auto* insert = static_cast<Insert*>(AppendEntity(state, NewInsert(state)));
  insert->blockName = std::string(1, 'B');  // not = "B": g++ 12 -O2 warns wrongly (-Wrestrict)
  state.pathStart = insert;
  state.inEntitiesSection = false;
  state.inBlocksSection = true;
  NewBlock(state);
  AppendEntity(state, NewArc(state));
  state.inBlock = false;
  AppendEntity(state, NewLine(state));  // joins no list
  state.toolX = 3.0;

  ResetDrawing(state);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(state.mainFirst, nullptr);
    EXPECT_EQ(state.mainLast, nullptr);
    EXPECT_EQ(state.pathStart, nullptr);
    EXPECT_EQ(state.currentEntity, nullptr);
    EXPECT_EQ(state.currentPolyline, nullptr);
    EXPECT_EQ(state.blocks, nullptr);
    EXPECT_EQ(state.primaryCount, 0);
    EXPECT_FALSE(state.recordOpen || state.inBlock || state.inBlocksSection || state.inEntitiesSection);
    EXPECT_EQ(state.toolX, 3.0);
    ResetDrawing(state);
  }
}

TEST(KeywordTable, IndicesAreEntityKinds) {
  EXPECT_STREQ(KeywordTable[kKindLine], "LINE");
  EXPECT_STREQ(KeywordTable[kKindArc], "ARC");
  EXPECT_STREQ(KeywordTable[kKindPolyline], "POLYLINE");
  EXPECT_STREQ(KeywordTable[kKindInsert], "INSERT");
  EXPECT_STREQ(KeywordTable[15], "EOF");
}

}  // namespace
}  // namespace dxfcut
