// SPDX-License-Identifier: MIT
#include "support/recording_ui.h"
