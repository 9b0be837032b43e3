#include "conversion.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <streambuf>
#include <string>

#include "dxf/reader.h"
#include "gcode/writer.h"
#include "log/text_out.h"
#include "log/ui.h"
#include "model/drawing.h"
#include "path/builder.h"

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
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return ch;
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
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
  explicit CappedTextOut(std::size_t cap) : std::ostream(nullptr), capped_(cap), crlf_(&capped_) {
    UseClassicNumbers(*this);
    rdbuf(&crlf_);
  }

 private:
  CappedBuf capped_;
  CrLfBuf crlf_;
};

constexpr std::size_t kOutputCap = std::size_t{1} << 20;

}  // namespace

void ReadOnly(std::string_view data) {
  DiscardUi screen;
  NullLog noLog;
  ConversionState state;
  std::istringstream input{std::string(data)};
  (void)ReadDrawing(state, input, {noLog, screen});
  ResetDrawing(state);
}

void ConvertInMemory(std::string_view data, bool withRunLog) {
  DiscardUi screen;
  CappedTextOut log(kOutputCap);
  NullLog noLog;
  const Reports reports{withRunLog ? static_cast<std::ostream&>(log) : noLog, screen};
  ConversionState state;
  std::istringstream input{std::string(data)};
  (void)ReadDrawing(state, input, reports);
  (void)BuildCuttingLine(state, reports);
  CappedTextOut gcode(kOutputCap);
  WriteGCode(state, state.pathStart, gcode, reports);
  gcode.flush();
  ResetDrawing(state);
}

}  // namespace dxfcut::fuzz
