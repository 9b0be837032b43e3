// SPDX-License-Identifier: MIT
// Profiles printed in full, so that a failed comparison shows which field differs.
#pragma once

#include <ostream>

#include "profile/profile.h"

namespace dxfcut {

void PrintTo(const LayerRule& rule, std::ostream* out);
void PrintTo(const Profile& profile, std::ostream* out);

}  // namespace dxfcut
