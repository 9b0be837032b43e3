// SPDX-License-Identifier: MIT
// What a machine profile asks of each stage: the reader's, the walk's and the
// dialect's options, made from the profile record.
#pragma once

#include "dxf/reader.h"
#include "gcode/writer.h"
#include "moves/figures.h"
#include "model/drawing.h"
#include "path/contours.h"
#include "path/tabs.h"
#include "profile/profile.h"

namespace dxfcut {

// Layers by number with the feed table, as the classic machine knows them.
bool ReadsClassicLayers(const Profile& profile);

// The profile's [layers], [output] and [tool] are those of classic: it writes
// the classic program, byte for byte.
bool WritesClassicProgram(const Profile& profile);

ReadOptions ReadOptionsFor(const Profile& profile);

ContourOptions ContourOptionsFor(const Profile& profile);
// With the operations of the drawing's layers: engraved first, passes.
ContourOptions ContourOptionsFor(const Profile& profile, const Drawing& drawing);

// The tabs of each of the drawing's layers: its rule's count, else [cut]
// tabs; engraved layers none. Empty when no layer has any, and without a
// tool to switch off or raise.
std::vector<TabRule> TabRulesFor(const Profile& profile, const Drawing& drawing);

// The time the Z moves of the profile's programs take.
ZTimes ZTimesFor(const Profile& profile);

// The walk's layers come from the drawing's layer names, so this is made
// after reading.
ProgramOptions ProgramOptionsFor(const Profile& profile, const Drawing& drawing);

}  // namespace dxfcut
