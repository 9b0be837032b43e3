// SPDX-License-Identifier: MIT
// The picture of the last conversion with what joins it to the conversion's
// on-screen lines, made in one go at the end of an Open (off the GUI thread
// in the window).
#pragma once

#include "app/commands.h"
#include "picture/links.h"
#include "picture/picture.h"

namespace dxfcut {

struct ConversionPicture {
  Picture picture;
  PictureLinks links;  // lines counted from the Open's first (Converter::RecordScreenTags)
};

// Like SavePicture, a program over the move limit shows its problems alone.
[[nodiscard]] ConversionPicture PictureOfConversion(Converter& converter);

}  // namespace dxfcut
