// SPDX-License-Identifier: MIT
// Writes the icon's SVG and 32 x 32 PNG: make_icon OUT.svg OUT.png
#include <QFile>
#include <cstdio>

#include "gui/icon_art.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icon OUT.svg OUT.png\n");
    return 2;
  }
  QFile svg(QFile::decodeName(argv[1]));
  if (!svg.open(QIODevice::WriteOnly) || svg.write(dxfcut::IconSvg().toUtf8()) < 0) return 1;
  svg.close();
  return dxfcut::IconImage().save(QFile::decodeName(argv[2]), "PNG") ? 0 : 1;
}
