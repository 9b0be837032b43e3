// SPDX-License-Identifier: MIT
// The window icon as a 32 x 32 picture in the 16 standard colours: a
// computer screen, an arrow down to the right, and a gantry cutting machine
// over its work table. The SVG and PNG under resources/ are made from it.
#pragma once

#include <QImage>
#include <QString>
#include <array>

namespace dxfcut {

inline constexpr int kIconSize = 32;

// One character a pixel: '.' transparent, else a hex digit into kIconPalette.
inline constexpr std::array<const char*, kIconSize> kIconRows = {
    "FFFFFFFFFFFFF8..................",
    "F7777777777778..................",
    "F744444444447899................",
    "F744EEEEEE4478199...............",
    "F744E4444E4478.199..............",
    "F744E4AA4E4478..199....91.......",
    "F744E4444E4478...199..991.......",
    "F744EEEEEE4478....1999991.......",
    "F7444444444478.....199991.......",
    "F7777777777A78.....999991.......",
    "F8888888888888....9999991.......",
    ".....8888........11111111.......",
    "...77777777.....................",
    "...88888888.....................",
    "..............BBBB3.............",
    "...EEEEEEEEEEEBBBB3EEEEEEEEEE...",
    "...CCCCCCCCCCCBBBB3CCCCCCCCCC...",
    "...44444444444BBBB34444444444...",
    "....78........BBBB3.......78....",
    "....78........33333.......78....",
    "....78.........000........78....",
    "....78.........000........78....",
    "....78..........8.........78....",
    "....78........B.8.B.......78....",
    "....78.........B9B........78....",
    "....78..FFFFFFFF9FFFFFFFF.78....",
    "....78..77777777777777777.78....",
    ".666666666666666666666666666666.",
    ".333333333333333333333333333333.",
    ".111111111111111111111111111111.",
    "..11...........11...........11..",
    "..11...........11...........11..",
};

// The 16 colours of the standard palette, 0xRRGGBB.
inline constexpr std::array<unsigned, 16> kIconPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

QImage IconImage();
// One rect for each run of one colour in a row.
QString IconSvg();

}  // namespace dxfcut
