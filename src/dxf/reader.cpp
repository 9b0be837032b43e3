#include "dxf/reader.h"
