#include "path/builder.h"
