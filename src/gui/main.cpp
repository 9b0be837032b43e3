// dxfcut-gui [FILE]: the converter as a desktop window, converting FILE at start.
#include "gui/conv_app.h"
#include "io/live_temporaries.h"

int main(int argc, char** argv) {
  // A window ended by a signal leaves no temporary file and keeps its run log's lines.
  dxfcut::InstallCleanupOnSignals();
  return dxfcut::RunGui(argc, argv);
}
