// SPDX-License-Identifier: MIT
#include "gui/dialog_units.h"

#include <QFontMetrics>

namespace dxfcut {

namespace {

// round(a * b / c), as the Windows MulDiv.
int MulDiv(int a, int b, int c) {
  // Widened before multiplying, so the product can't overflow int.
  const long long p = static_cast<long long>(a) * b;
  // Halves round away from zero, for positive c: 7 * 6 / 4 gives 88 / 8 = 11, and -7 gives -11.
  return static_cast<int>(p >= 0 ? (2 * p + c) / (2 * c) : -((-2 * p + c) / (2 * c)));
}

}  // namespace

QRect DialogBaseUnits::Map(int left, int top, int width, int height) const {
  // Edges and sizes round separately: with x = 6, left 1 and width 1 both become 2.
  return QRect(MulDiv(left, x, 4), MulDiv(top, y, 8), MulDiv(width, x, 4), MulDiv(height, y, 8));
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // 338 pixels give 13, then 14 / 2 = 7.
  return DialogBaseUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont() {
  QFont font(QStringLiteral("Sans Serif"));
  // Guides the substitute if the family is missing.
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

}  // namespace dxfcut
