// dxfcut-gui: the converter as a desktop window. Arguments are ignored.
#include "gui/conv_app.h"

int main(int argc, char** argv) { return dxfcut::RunGui(argc, argv); }
