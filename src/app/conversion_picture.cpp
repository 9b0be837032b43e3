// SPDX-License-Identifier: MIT
#include "app/conversion_picture.h"

#include <sstream>

#include "moves/figures.h"

namespace dxfcut {

// Gathers in one pass what a view shows of the last conversion. PictureOfConversion asks the
// converter for its moves once, and that single list feeds the drawing, the links, the running
// times and the layer colours, so index i means the same move in moves, paths and elapsed. The
// program text is filled by the same call and split into lines afterwards.
std::string_view ProgramText::Line(std::size_t index) const {
  if (index >= LineCount()) return {};
  std::string_view line(text.data() + lineStarts[index], lineStarts[index + 1] - lineStarts[index]);
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  // The '\r' is last only once the '\n' is gone, so the order of these two steps matters.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

ProgramText SplitProgram(std::string text) {
  ProgramText program;
  program.text = std::move(text);
  const std::string& t = program.text;
  // "G0\nG1" gives starts 0 and 3, then the closing 5: two lines. A final '\n' adds no empty line,
  // and empty text leaves only the closing 0, so LineCount() is 0.
  for (std::size_t at = 0; at < t.size();) {
    program.lineStarts.push_back(at);
    const std::size_t end = t.find('\n', at);
    at = end == std::string::npos ? t.size() : end + 1;
  }
  program.lineStarts.push_back(t.size());
  return program;
}

std::vector<double> ElapsedSeconds(const std::vector<NumberedMove>& moves, double rapidRate) {
  std::vector<double> elapsed;
  elapsed.reserve(moves.size());
  FiguresSink sum(rapidRate);
  for (const NumberedMove& m : moves) {
    sum.Moved(m.move);
    elapsed.push_back(sum.figures().minutes * 60.0);
  }
  return elapsed;
}

std::vector<LayerSummary> SummariseLayers(const Drawing& drawing, const std::vector<NumberedMove>& moves,
                                          const std::vector<PicturePath>& paths) {
  std::vector<LayerSummary> layers(drawing.layerNames.size());
  for (std::size_t i = 0; i < layers.size(); ++i) layers[i].name = drawing.layerNames[i];
  for (const Entity& entity : drawing.entities) {
    if (entity.layerName < layers.size()) ++layers[entity.layerName].entities;
  }
  for (std::size_t m = 0; m < moves.size() && m < paths.size(); ++m) {
    const Move& move = moves[m].move;
    if (!IsCut(move) || move.entity == kNoEntity || move.entity >= drawing.entities.size()) continue;
    LayerSummary& layer = layers[drawing.entities[move.entity].layerName];
    // The first cut in program order fixes the layer's colour; later cuts on it change nothing.
    if (layer.drawn) continue;
    layer.drawn = true;
    layer.colour = paths[m].colour;
  }
  return layers;
}

ConversionPicture PictureOfConversion(Converter& converter) {
  ConversionPicture result;
  std::stringbuf text;
  const std::vector<NumberedMove> moves =
      converter.OverMoveLimit() ? std::vector<NumberedMove>() : converter.ProgramMoves(&text);
  result.picture = DrawPicture(moves, converter.problems(), {}, converter.state().drawnContours);
  const ScreenTags& tags = converter.screenTags();
  result.links = LinkPicture(moves, tags.lines(), tags.problemLines(), converter.problems().size());
  // Must follow ProgramMoves, which writes into text; the buffer is moved out here and is not
  // usable afterwards.
  if (!converter.OverMoveLimit()) result.program = SplitProgram(std::move(text).str());
  result.elapsed = ElapsedSeconds(moves, converter.profile().rapidRate);
  result.layers = SummariseLayers(converter.state().drawing, moves, result.picture.paths);
  return result;
}

}  // namespace dxfcut
