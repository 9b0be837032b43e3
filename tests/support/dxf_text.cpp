// SPDX-License-Identifier: MIT
#include "support/dxf_text.h"

namespace dxfcut::test {

// Builds DXF text by appending to one string: a group code and its value each take a line, and the
// section and entity methods are chains of such pairs. The appending methods return the object
// itself, so calls chain in file order, and the functions at the end convert a finished chain to
// std::string. Nothing checks the nesting. Header and Entities close the section they open;
// elsewhere the caller adds EndSec, Seqend, EndBlk and Eof.
DxfText& DxfText::Pair(int code, std::string_view value) {
  text_ += std::to_string(code);
  text_ += '\n';
  text_ += value;
  text_ += '\n';
  return *this;
}

DxfText& DxfText::Pairs(DxfPairs pairs) {
  for (const auto& [code, value] : pairs) Pair(code, value);
  return *this;
}

// Adds no line end, so the bytes must bring their own if a pair is to follow.
DxfText& DxfText::Raw(std::string_view bytes) {
  text_ += bytes;
  return *this;
}

DxfText& DxfText::Section(std::string_view name) { return Pair(0, "SECTION").Pair(2, name); }

DxfText& DxfText::EndSec() { return Pair(0, "ENDSEC"); }

DxfText& DxfText::Header(DxfPairs variables) { return Section("HEADER").Pairs(variables).EndSec(); }

DxfText& DxfText::Entities(DxfPairs pairs) { return Section("ENTITIES").Pairs(pairs).EndSec(); }

DxfText& DxfText::Line(std::string_view layer, std::string_view x0, std::string_view y0, std::string_view x1,
                       std::string_view y1) {
  return Pair(0, "LINE").Pair(8, layer).Pair(10, x0).Pair(20, y0).Pair(11, x1).Pair(21, y1);
}

DxfText& DxfText::Square(std::string_view layer, double x, double y, double side) {
  // std::to_string writes six decimals, so 1.5 becomes 1.500000 and finer coordinates are rounded.
  // Shared corners come from the same expressions, so their text matches exactly.
  const auto n = [](double v) { return std::to_string(v); };
  return Line(layer, n(x), n(y), n(x + side), n(y))
      .Line(layer, n(x + side), n(y), n(x + side), n(y + side))
      .Line(layer, n(x + side), n(y + side), n(x), n(y + side))
      .Line(layer, n(x), n(y + side), n(x), n(y));
}

DxfText& DxfText::Arc(std::string_view layer, std::string_view cx, std::string_view cy, std::string_view radius,
                      std::string_view startAngle, std::string_view endAngle) {
  return Pair(0, "ARC")
      .Pair(8, layer)
      .Pair(10, cx)
      .Pair(20, cy)
      .Pair(40, radius)
      .Pair(50, startAngle)
      .Pair(51, endAngle);
}

DxfText& DxfText::Polyline(std::string_view layer) { return Pair(0, "POLYLINE").Pair(8, layer); }

DxfText& DxfText::Vertex(std::string_view x, std::string_view y) { return Pair(0, "VERTEX").Pair(10, x).Pair(20, y); }

DxfText& DxfText::Seqend() { return Pair(0, "SEQEND"); }

DxfText& DxfText::Insert(std::string_view block) { return Pair(0, "INSERT").Pair(2, block); }

DxfText& DxfText::Block(std::string_view name) { return Pair(0, "BLOCK").Pair(5, name); }

DxfText& DxfText::EndBlk() { return Pair(0, "ENDBLK"); }

DxfText& DxfText::Eof() { return Pair(0, "EOF"); }

std::string Dxf(DxfPairs pairs) { return DxfText().Pairs(pairs); }

std::string LineDxf() { return DxfText().Section("ENTITIES").Line("1", "0", "0", "1", "0").EndSec().Eof(); }

std::string GapDxf() {
  // The gap runs from x = 1 to x = 1.1, and 0.1 inch is 2.54 mm.
  return DxfText().Section("ENTITIES").Line("1", "0", "0", "1", "0").Line("1", "1.1", "0", "2", "0").EndSec().Eof();
}

std::string NoFeedLayerDxf() { return DxfText().Section("ENTITIES").Line("9", "0", "0", "2", "0").EndSec().Eof(); }

std::string MissingBlockDxf(std::string_view block) {
  return DxfText().Section("ENTITIES").Insert(block).EndSec().Eof();
}

std::string EmptyDxf() { return DxfText().Section("ENTITIES").EndSec().Eof(); }

std::string ChainDxf(std::size_t count, std::string_view layer) {
  DxfText text;
  text.Section("ENTITIES");
  // Each line starts where the last one ended: count 3 gives 0 to 1, 1 to 2, 2 to 3. Count 0 gives
  // the same text as EmptyDxf.
  for (std::size_t i = 0; i < count; ++i) text.Line(layer, std::to_string(i), "0", std::to_string(i + 1), "0");
  return text.EndSec().Eof();
}

}  // namespace dxfcut::test
