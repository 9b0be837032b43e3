// SPDX-License-Identifier: MIT
#include "conversion.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

#include "app/commands.h"
#include "dxf/reader.h"
#include "gcode/writer.h"
#include "log/text_out.h"
#include "log/ui.h"
#include "model/drawing.h"
#include "path/builder.h"
#include "picture/picture.h"
#include "picture/svg.h"
#include "profile/read.h"

namespace dxfcut::fuzz {

namespace {

class DiscardUi : public Ui {
 public:
  void AddLogLine(const std::string&) override {}
  void MessageBox(const std::string&, const std::string&, unsigned) override {}
};

// Nested blocks can multiply the output far beyond the input's size; past
// the cap the target refuses text like a full disk, and the writer stops.
class CappedBuf : public std::streambuf {
 public:
  explicit CappedBuf(std::size_t cap) : room_(cap) {}

 protected:
  int_type overflow(int_type ch) override {
    // An eof argument carries no character, so it succeeds without using up room.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return ch;
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    // A short count makes the ostream set badbit: with room for 3, a write of 5 returns 3, and
    // later formatted output is skipped.
    const auto taken = std::min(static_cast<std::size_t>(count), room_);
    room_ -= taken;
    return static_cast<std::streamsize>(taken);
  }

 private:
  std::size_t room_;
};

// A CR LF text stream, as TextStringOut, that keeps only a count.
class CappedTextOut : public std::ostream {
 public:
  // The base is built before the members, so it starts without a buffer; rdbuf attaches crlf_ once
  // it exists and clears the badbit the null buffer had set.
  explicit CappedTextOut(std::size_t cap) : std::ostream(nullptr), capped_(cap), crlf_(&capped_) {
    UseClassicNumbers(*this);
    rdbuf(&crlf_);
  }

 private:
  CappedBuf capped_;
  CrLfBuf crlf_;
};

constexpr std::size_t kOutputCap = std::size_t{1} << 20;

// Enough for any drawing a few kilobytes describe without blocks, small
// enough that block-multiplied ones end quickly as over the limit.
constexpr std::uint64_t kMachineMoveLimit = 200'000;

const Profile& Grbl() {
  static const std::optional<Profile> profile = [] {
    ProfileResult result = LoadProfileFile(PROFILES_DIR "/grbl.toml");
    // A harness without its profile would fuzz nothing of what it names.
    if (!result.profile) std::abort();
    return result.profile;
  }();
  return *profile;
}

std::string ScratchPath() {
  // The process id keeps fuzzers running side by side from overwriting each other's input.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("dxfcut-fuzz-" + std::to_string(getpid()) + ".dxf")).string();
  return path;
}

}  // namespace

void ReadOnly(std::string_view data) {
  DiscardUi screen;
  NullLog noLog;
  Drawing drawing;
  std::istringstream input{std::string(data)};
  (void)ReadDrawing(drawing, input, {noLog, screen});
}

void ConvertInMemory(std::string_view data, bool withRunLog) {
  DiscardUi screen;
  CappedTextOut log(kOutputCap);
  NullLog noLog;
  const Reports reports{withRunLog ? static_cast<std::ostream&>(log) : noLog, screen};
  Drawing drawing;
  std::istringstream input{std::string(data)};
  (void)ReadDrawing(drawing, input, reports);
  const Planned planned = BuildCuttingLine(drawing, reports);
  CappedTextOut gcode(kOutputCap);
  WriteGCode(drawing, planned.plan, gcode, reports);
  gcode.flush();
}

void ConvertForMachine(std::string_view data, bool contours) {
  const std::string path = ScratchPath();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  Profile profile = Grbl();
  profile.contours = contours;
  // With contours, the length (beside its parity) picks the cutting stages too:
  // as drawn; a kerf with arc leads, an overcut, tabs and the corner rule; a
  // router's passes with line leads, tabs over them and slow small holes.
  switch (contours ? data.size() / 2 % 3 : 0) {
    case 1:
      profile.kerf = 1.5;
      profile.leadIn = 3.0;
      profile.leadOut = 2.0;
      profile.overcut = 1.0;
      profile.tabs = 3;
      profile.tabWidth = 2.0;
      profile.start = StartRule::Corner;
      break;
    case 2:
      profile.kerf = 3.175;
      profile.toolMode = ToolMode::ZHeights;
      profile.depthPerPass = 0.4;
      profile.leadIn = 2.0;
      profile.leadKind = LeadKind::Line;
      profile.tabs = 2;
      profile.tabZ = -0.5;
      profile.smallHole = 10.0;
      profile.smallHoleFeed = 50.0;
      profile.start = StartRule::LongEdge;
      break;
    default:
      break;
  }
  DiscardUi screen;
  CappedTextOut log(kOutputCap);
  ConversionState state;
  {
    Converter converter(state, screen, log, "");
    converter.SetProfile(profile);
    converter.SetMaxMoves(kMachineMoveLimit);
    if (converter.OpenDrawing(path) != OpenResult::NotFound) {
      CappedBuf gcode(kOutputCap);
      (void)converter.SaveProgramTo(gcode, "fuzz.nc");
      if (!converter.OverMoveLimit()) {
        const std::string svg = PictureSvg(DrawPicture(converter.ProgramMoves(), converter.problems()));
        if (svg.empty()) std::abort();
      }
    }
  }
  ResetDrawing(state);
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace dxfcut::fuzz
