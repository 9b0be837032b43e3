// SPDX-License-Identifier: MIT
#include "app/conversion_picture.h"

namespace dxfcut {

ConversionPicture PictureOfConversion(Converter& converter) {
  ConversionPicture result;
  const std::vector<NumberedMove> moves =
      converter.OverMoveLimit() ? std::vector<NumberedMove>() : converter.ProgramMoves();
  result.picture = DrawPicture(moves, converter.problems(), {}, converter.state().drawnContours);
  const ScreenTags& tags = converter.screenTags();
  result.links = LinkPicture(moves, tags.lines(), tags.problemLines(), converter.problems().size());
  return result;
}

}  // namespace dxfcut
