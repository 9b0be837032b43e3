// dxfcut-gui [FILE]: the converter as a desktop window, converting FILE at start.
#include "gui/conv_app.h"

int main(int argc, char** argv) { return dxfcut::RunGui(argc, argv); }
