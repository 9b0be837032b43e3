#include "gcode/writer.h"
