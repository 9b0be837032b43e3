// SPDX-License-Identifier: MIT
// The operations the commands need from the GUI platform, served by Qt in
// the window and by the console in the command-line converter.
#pragma once

#include <cstdint>
#include <string>

#include "log/ui.h"

namespace dxfcut {

// File-dialog flags, with the values the dialog-data records are set up with.
inline constexpr std::uint32_t OFN_OVERWRITEPROMPT = 2;
inline constexpr std::uint32_t OFN_HIDEREADONLY = 4;
inline constexpr std::uint32_t OFN_FILEMUSTEXIST = 4096;

// Settings and last chosen path of one file dialog. It outlives each run of
// the dialog, so the next run starts from the path chosen last.
struct DialogData {
  std::uint32_t flags = 0;
  std::string filter;  // "Description|pattern"
  std::string defaultExt;
  std::string fileName;  // full path chosen last; empty at first
};

class Platform : public Ui {
 public:
  // Run a modal file dialog over data. True (IDOK) when the operator chose a
  // file; its full path then stands in data.fileName. False means Cancel.
  virtual bool RunFileOpenDialog(DialogData& data) = 0;
  virtual bool RunFileSaveDialog(DialogData& data) = 0;
};

}  // namespace dxfcut
