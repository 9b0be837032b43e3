// SPDX-License-Identifier: MIT
// dxfcut-gui [FILE]: the converter as a desktop window, converting FILE at start.
#include <cstring>
#include <iostream>

#include "gui/conv_app.h"
#include "io/live_temporaries.h"

namespace {

constexpr const char* kHelp =
    "Usage: dxfcut-gui [FILE]\n"
    "\n"
    "Opens the window \"DXF->G-Code\", which converts DXF drawings into G-code\n"
    "programs for the machine of a profile; FILE, when given, is opened and\n"
    "converted at start, as File, Open would.\n"
    "\n"
    "File, Open converts a drawing and lists its cutting line; File, Save writes\n"
    "the program beside the drawing, File, Save As elsewhere; File, Profile...\n"
    "picks the machine (classic, grbl, linuxcnc, or a profile file). The run log\n"
    "quon.txt is written in the folder the window was started from.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "Qt's own options (such as -platform) are taken as well.\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything is opened: no window, no run log.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "dxfcut-gui " DXFCUT_VERSION "\n";
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kHelp;
    return 0;
  }
  // A window ended by a signal leaves no temporary file and keeps its run log's lines.
  dxfcut::InstallCleanupOnSignals();
  return dxfcut::RunGui(argc, argv);
}
