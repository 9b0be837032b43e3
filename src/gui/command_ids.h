// SPDX-License-Identifier: MIT
// Command and control identifiers of the window's menu and main dialog.
#pragma once

namespace dxfcut {

inline constexpr int CM_FILEOPEN = 11843;
inline constexpr int CM_FILESAVE = 11842;
inline constexpr int CM_FILESAVEAS = 11844;
inline constexpr int CM_HELPABOUT = 11845;
inline constexpr int CM_HELPTOPICS = 11846;
inline constexpr int CM_FILERUN = 11847;
inline constexpr int CM_FILEPROFILE = 11848;
inline constexpr int CM_FILESAVEANYWAY = 11849;
// CM_FILERECENT1 + i: drawing i of the recent list, newest first (0-based).
inline constexpr int CM_FILERECENT1 = 11850;
inline constexpr int CM_WHATSTHIS = 902;
inline constexpr int CM_EXIT = 24310;

inline constexpr int IDC_LOGLIST = 101;
inline constexpr int IDC_OPENBUTTON = 109;
inline constexpr int IDC_SAVEBUTTON = 110;
inline constexpr int IDC_LOGLABEL = 113;

}  // namespace dxfcut
