// SPDX-License-Identifier: MIT
// DXF text for the tests, LF line ends: whole drawings, or pieces for a case
// to cut off, damage or join. Values are text, as a file holds them.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace dxfcut::test {

using DxfPairs = std::initializer_list<std::pair<int, std::string>>;

class DxfText {
 public:
  DxfText& Pair(int code, std::string_view value);
  DxfText& Pairs(DxfPairs pairs);
  // Bytes as they stand: a group-code line no integer reads, a file cut off.
  DxfText& Raw(std::string_view bytes);

  DxfText& Section(std::string_view name);
  DxfText& EndSec();
  // A HEADER section holding the pairs: "9 $NAME" and its values.
  DxfText& Header(DxfPairs variables);
  // An ENTITIES section holding the pairs.
  DxfText& Entities(DxfPairs pairs);
  DxfText& Line(std::string_view layer, std::string_view x0, std::string_view y0, std::string_view x1,
                std::string_view y1);
  DxfText& Arc(std::string_view layer, std::string_view cx, std::string_view cy, std::string_view radius,
               std::string_view startAngle, std::string_view endAngle);
  // A square of side `side` at (x, y), counter-clockwise as four LINEs.
  DxfText& Square(std::string_view layer, double x, double y, double side);
  DxfText& Polyline(std::string_view layer);
  DxfText& Vertex(std::string_view x, std::string_view y);
  DxfText& Seqend();
  DxfText& Insert(std::string_view block);
  // Named by group 5, the code the reader takes a block's name from.
  DxfText& Block(std::string_view name);
  DxfText& EndBlk();
  DxfText& Eof();

  const std::string& str() const { return text_; }
  operator std::string() const { return text_; }

 private:
  std::string text_;
};

// Just the pairs, in order.
std::string Dxf(DxfPairs pairs);

// Small whole drawings, named by what they show.
// One LINE on layer 1 from (0,0) to (1,0) inches: converts without errors.
std::string LineDxf();
// Two LINEs on layer 1 with a 2.54 mm gap between them: a discontinuity.
std::string GapDxf();
// One LINE from (0,0) to (2,0) inches on layer 9, which has no feed rate.
std::string NoFeedLayerDxf();
// One INSERT of a block that the drawing does not define.
std::string MissingBlockDxf(std::string_view block);
// An ENTITIES section with nothing in it.
std::string EmptyDxf();
// count LINEs on layer end to end along X, one unit each, from the origin: a
// clean drawing whose size, listing and program grow with count.
std::string ChainDxf(std::size_t count, std::string_view layer = "1");

}  // namespace dxfcut::test
