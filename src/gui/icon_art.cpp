// SPDX-License-Identifier: MIT
#include "gui/icon_art.h"

namespace dxfcut {

namespace {

// Turns the rows of palette characters into the icon, as a 32 x 32 image or as SVG text. Both go
// through the rows from the top and look each character up here: '7' gives 7, 'B' gives 11, and a
// character that is no upper-case hex digit, such as '.', gives -1, a pixel left transparent.
int PaletteIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

QImage IconImage() {
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const int index = PaletteIndex(kIconRows[y][x]);
      // The palette holds no alpha, so full opacity is added to its colours; 0 is transparent.
      image.setPixel(x, y, index < 0 ? 0u : 0xFF000000u | kIconPalette[index]);
    }
  }
  return image;
}

QString IconSvg() {
  QString svg = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\" "
      "shape-rendering=\"crispEdges\">\n"
      "<title>dxfcut</title>\n");
  for (int y = 0; y < kIconSize; ++y) {
    int x = 0;
    while (x < kIconSize) {
      const char c = kIconRows[y][x];
      int end = x + 1;
      while (end < kIconSize && kIconRows[y][end] == c) ++end;
      const int index = PaletteIndex(c);
      if (index >= 0) {
        // Padded to six digits, since a colour such as 0x000080 would otherwise come out as "80".
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"#%4\"/>\n")
                   .arg(x)
                   .arg(y)
                   .arg(end - x)
                   .arg(kIconPalette[index], 6, 16, QLatin1Char('0'));
      }
      x = end;
    }
  }
  svg += QStringLiteral("</svg>\n");
  return svg;
}

}  // namespace dxfcut
