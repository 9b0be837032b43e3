// SPDX-License-Identifier: MIT
// Dialog units, the way Windows maps a dialog template onto pixels.
#pragma once

#include <QFont>
#include <QRect>

namespace dxfcut {

struct DialogBaseUnits {
  int x = 0;  // average character width, pixels
  int y = 0;  // character height, pixels

  // A rectangle of the template, in dialog units, in pixels.
  QRect Map(int left, int top, int width, int height) const;
};

// Windows takes the width of "A..Za..z" over 52, rounded, and the font height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Stands in for the template's "MS Sans Serif", 8 points.
QFont DialogFont();

}  // namespace dxfcut
