#include "dxf/reader.h"

#include <algorithm>
#include <memory>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <streambuf>
#include <string>
#include <unordered_set>
#include <vector>

#include "gcode/writer.h"
#include "log/run_log.h"
#include "log/ui.h"

namespace dxfcut {

namespace {

enum Keyword : int {
  kSection = 0,
  kEndsec = 1,
  kSeqend = 2,
  kBlock = 3,
  kEndblk = 4,
  kLine = 5,
  kArc = 6,
  kLwpolyline = 7,
  kPolyline = 8,
  kVertex = 9,
  kInsert = 10,
  kLayer = 11,
  kSpline = 12,
  kCircle = 13,
  kEllipse = 14,
  kEof = 15,
  kNotKeyword = kKeywordCount,
};

// 180 / 3.1415926, not 180 / pi: the machines' programs were made with it.
constexpr double kDegreesPerRadian = 57.295780490442965;

// Lengths from here on must round to a whole millimetre that fits in 32 bits
// (floor(v + 0.5)), so the bound sits half a millimetre below 2^31.
constexpr double kLengthLimit = 2147483647.5;

inline bool LengthFits(double mm) { return std::fabs(mm) < kLengthLimit; }  // false for NaN

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Magnitudes are read up to 2^63, the size of the most negative int64.
constexpr std::uint64_t kMagnitudeLimit = std::uint64_t{1} << 63;

struct Magnitude {
  std::uint64_t value = 0;
  bool saturated = false;
};

template <unsigned kBase>
Magnitude ReadDigits(const char* p, const char* end) {
  Magnitude magnitude;
  for (; p < end; ++p) {
    const auto digit = static_cast<unsigned>(DigitValue(*p));
    if (digit >= kBase) break;
    if (magnitude.value > (kMagnitudeLimit - digit) / kBase) {
      magnitude.saturated = true;
    } else {
      magnitude.value = magnitude.value * kBase + digit;
    }
  }
  return magnitude;
}

int KeywordIndex(std::string_view value) {
  static const auto keywords = [] {
    std::array<std::string_view, kKeywordCount> views;
    for (std::size_t i = 0; i < views.size(); ++i) views[i] = KeywordTable[i];
    return views;
  }();
  for (int i = 0; i < kKeywordCount; ++i) {
    if (value == keywords[static_cast<std::size_t>(i)]) return i;
  }
  return kNotKeyword;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A value as quoted in an error line: trimmed, and cut short when long.
std::string Quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  value = Trimmed(value);
  if (value.size() <= kShown) return std::string(value);
  return std::string(value.substr(0, kShown)) + "...";
}

// The list a record was linked into, so that it can be taken out again.
struct ListRef {
  Line** first = nullptr;
  Line** last = nullptr;
  std::int32_t* count = nullptr;
};

// Splits the input into lines, reading the stream buffer in large chunks.
// Views it hands out stay valid until the next call.
class LineSource {
 public:
  explicit LineSource(std::streambuf* in) : in_(in) {
    if (in_ == nullptr) ended_ = true;
  }

  // Skips blanks and line ends; false when the input has ended.
  bool SkipBlanks() {
    for (;;) {
      while (pos_ < end_) {
        const char c = buffer_[pos_];
        if (c == '\n') {
          ++line_;
        } else if (!IsBlank(c)) {
          return true;
        }
        ++pos_;
      }
      if (!Fill()) return false;
    }
  }

  // The group code at the start of the current line, which is consumed
  // unless it holds no integer that fits in 32 bits.
  std::optional<std::int32_t> ReadCode() {
    const char* lf = FindLineEnd(buffer_.size());
    const char* begin = buffer_.data() + pos_;
    const std::optional<std::int64_t> read =
        ReadInteger({begin, static_cast<std::size_t>((lf != nullptr ? lf : buffer_.data() + end_) - begin)});
    if (!read || *read < std::numeric_limits<std::int32_t>::min() || *read > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    if (lf != nullptr) {
      pos_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
      ++line_;
    } else {
      SkipLine();
    }
    return static_cast<std::int32_t>(*read);
  }

  // The next line without its line end, cut at kMaxValueLength characters;
  // the rest of a longer line stays for the next read.
  std::string_view ReadValue() {
    // A full value, a CR and the LF.
    const char* lf = FindLineEnd(kMaxValueLength + 2);
    const char* begin = buffer_.data() + pos_;
    if (lf != nullptr) {
      std::size_t length = static_cast<std::size_t>(lf - begin);
      if (length > 0 && begin[length - 1] == '\r') --length;
      if (length <= kMaxValueLength) {
        pos_ = static_cast<std::size_t>(lf - buffer_.data()) + 1;
        ++line_;
        return {begin, length};
      }
    }
    const std::size_t length = std::min(end_ - pos_, kMaxValueLength);
    pos_ += length;
    return {begin, length};
  }

  std::int64_t line() const { return line_; }
  bool ended() const { return ended_ && pos_ == end_; }

  // Once the input has ended, the number of its last line: a line end at the
  // very end starts no further line, and an empty input is line 1.
  std::int64_t lastLine() const { return endsWithLineEnd_ ? line_ - 1 : line_; }

 private:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  // Consumes the rest of a line longer than the buffer.
  void SkipLine() {
    for (;;) {
      const void* lf = std::memchr(buffer_.data() + pos_, '\n', end_ - pos_);
      if (lf != nullptr) {
        pos_ = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
        ++line_;
        return;
      }
      pos_ = end_;
      if (!Fill()) return;
    }
  }

  // Reads more input behind what is left; false when none came.
  bool Fill() {
    if (ended_) return false;
    if (pos_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buffer_.size()) return false;
    const std::streamsize got = in_->sgetn(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
    if (got <= 0) {
      ended_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
    endsWithLineEnd_ = buffer_[end_ - 1] == '\n';
    return true;
  }

  // The line feed ending the current line if it lies within limit
  // characters; null when it does not or the input ends first.
  const char* FindLineEnd(std::size_t limit) {
    std::size_t searched = 0;
    for (;;) {
      const std::size_t available = std::min(end_ - pos_, limit);
      if (available > searched) {
        const void* lf = std::memchr(buffer_.data() + pos_ + searched, '\n', available - searched);
        if (lf != nullptr) return static_cast<const char*>(lf);
        searched = available;
      }
      if (available >= limit || !Fill()) return nullptr;
    }
  }

  std::streambuf* in_;
  // Left uninitialised: zeroing a large buffer per read costs more than small
  // drawings take to read, and only bytes sgetn wrote are ever looked at.
  struct Chunk {
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kBufferSize);
    char* data() { return bytes.get(); }
    std::size_t size() const { return kBufferSize; }
    char operator[](std::size_t i) const { return bytes[i]; }
  } buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  bool endsWithLineEnd_ = false;  // of what has been read so far
  std::int64_t line_ = 1;
};

class DrawingReader {
 public:
  DrawingReader(ConversionState& state, std::istream& input)
      : state_(state), input_(input), source_(input.rdbuf()), log_(RunLog()), echo_(!log_.fail()) {}

  bool Run() {
    bool stopped = false;
    bool eofRecord = false;
    std::int64_t stopLine = 0;
    for (;;) {
      if (!source_.SkipBlanks()) break;
      const std::optional<std::int32_t> code = source_.ReadCode();
      if (!code) {
        stopped = true;
        stopLine = source_.line();
        break;
      }
      valueLine_ = source_.line();
      const std::string_view value = source_.ReadValue();
      if (*code == 0) {
        EndRecord();
        if (!Keyword(value)) {
          eofRecord = true;
          break;
        }
      } else {
        ValueGroup(*code, value);
      }
    }
    if (source_.ended()) input_.setstate(std::ios::eofbit);

    CheckLayer();
    if (stopped) {
      Report("**ERROR** Line " + std::to_string(stopLine) + " is not a group code: reading stopped");
    } else if (!eofRecord) {
      // A drawing cut off in transfer must not convert as a whole one.
      Report("**ERROR** File ends at line " + std::to_string(source_.lastLine()) +
             " without an EOF record: it may be cut off");
    }
    if (!reports_.empty() && state_.recordOpen && echo_) log_ << std::endl;
    FlushReports();
    if (echo_) log_ << "End of file.  " << state_.primaryCount << " Primary drawing entities found\n\n";
    return errorFound_;
  }

 private:
  // An error line for both logs, held until the run log is at a line start.
  void Report(std::string text) {
    errorFound_ = true;
    reports_.push_back(std::move(text));
  }

  void FlushReports() {
    for (const std::string& text : reports_) {
      AddLogLine(text);
      if (echo_) log_ << text << std::endl;
    }
    reports_.clear();
  }

  void EndRecord() {
    if (state_.recordOpen) {
      if (recordKeyword_ == kArc) {
        Curve& arc = *static_cast<Curve*>(state_.currentEntity);
        FinishArc(arc);
        if (!dropped_ && !(LengthFits(arc.x0) && LengthFits(arc.y0) && LengthFits(arc.x1) && LengthFits(arc.y1))) {
          LeaveOut("**ERROR** Line " + std::to_string(recordLine_) +
                   ": the ARC's endpoints are out of range; the ARC is left out");
        }
      } else if (recordKeyword_ == kVertex && !dropped_) {
        const Line& vertex = *state_.currentEntity;
        Polydishwasher& polyline = *state_.currentPolyline;
        if (vertex.prev == nullptr) {
          polyline.x0 = vertex.x0;
          polyline.y0 = vertex.y0;
        }
        polyline.x1 = vertex.x0;
        polyline.y1 = vertex.y0;
      }
      state_.recordOpen = false;
      if (echo_) log_ << std::endl;
    }
    CheckLayer();
    FlushReports();
  }

  // Reports the layer of the entity record just ended if it has no feed rate,
  // once for each layer.
  void CheckLayer() {
    if (layerEntity_ == nullptr) return;
    const std::uint32_t layer = layerEntity_->layer;
    layerEntity_ = nullptr;
    if (layer < static_cast<std::uint32_t>(kFeedLayers)) return;
    const bool first =
        layerOutOfRange_ ? reportedOutOfRange_.insert(layerText_).second : reportedLayers_.insert(layer).second;
    if (first) Report("**ERROR** Layer " + Quoted(layerText_) + " has no feed rate");
  }

  // Handles a group 0 keyword; false when reading ends with it.
  bool Keyword(std::string_view value) {
    recordKeyword_ = KeywordIndex(value);
    recordLine_ = valueLine_;
    switch (recordKeyword_) {
      case kSection:
        state_.recordOpen = true;
        break;
      case kEndsec:
      case kEof:
        if (state_.inEntitiesSection && echo_) log_ << "End of main progam\n";
        if (state_.inBlocksSection && echo_) log_ << "End of sub-progam blocks\n";
        state_.inEntitiesSection = false;
        state_.inBlocksSection = false;
        EndPolyline();
        state_.inBlock = false;
        // Whatever follows the end of the drawing is not part of it.
        if (recordKeyword_ == kEof) return false;
        break;
      case kSeqend:
        EndPolyline();
        break;
      case kEndblk:
        EndPolyline();
        state_.inBlock = false;
        break;
      case kBlock:
        if (state_.inBlocksSection) {
          NewBlock(state_);
          if (echo_) log_ << "\nBlock: ";
        }
        break;
      case kLine:
        if (echo_) log_ << "Line:";
        Append(NewLine(state_));
        break;
      case kArc:
        if (echo_) log_ << "Arc:";
        Append(NewCurve(state_));
        break;
      case kPolyline: {
        if (echo_) log_ << "Polyline:";
        Polydishwasher* polyline = NewPolyline(state_);
        Append(polyline);
        state_.currentPolyline = polyline;
        break;
      }
      case kVertex:
        if (state_.currentPolyline != nullptr) {
          if (echo_) log_ << "Vertex:";
          Append(NewLine(state_));
        }
        break;
      case kInsert:
        if (echo_) log_ << "Cycle:";
        Append(NewInsert(state_));
        break;
      case kLwpolyline:
      case kSpline:
      case kCircle:
      case kEllipse: {
        std::string text(value);
        text += "not  implemented";
        if (echo_) log_ << text << '\n';
        AddLogLine(text);
        errorFound_ = true;
        break;
      }
      default:
        break;
    }
    return true;
  }

  // SEQEND: closes the open polyline, if any.
  void EndPolyline() {
    if (state_.currentPolyline != nullptr) {
      const Polydishwasher& p = *state_.currentPolyline;
      if (echo_) log_ << "End Polyline " << p.x0 << "/" << p.y0 << " to " << p.x1 << "/" << p.y1 << '\n';
      state_.currentPolyline = nullptr;
    }
    if (echo_) log_ << std::endl;
  }

  void Append(Line* record) {
    // The same choice of list that AppendEntity makes.
    if (state_.currentPolyline != nullptr) {
      Polydishwasher& polyline = *state_.currentPolyline;
      list_ = {&polyline.firstVertex, &polyline.lastVertex, &polyline.vertexCount};
    } else if (state_.inEntitiesSection) {
      list_ = {&state_.mainFirst, &state_.mainLast, &state_.primaryCount};
    } else if (state_.inBlocksSection && state_.inBlock) {
      list_ = {&state_.blocks->first, &state_.blocks->last, &state_.blocks->count};
    } else {
      list_ = {};
    }
    AppendEntity(state_, record);
    layerEntity_ = record;
    dropped_ = false;
  }

  // Takes the current record out of its list, so that no later stage sees a
  // length it cannot convert; state.unlisted still owns it.
  void LeaveOut(std::string report) {
    Report(std::move(report));
    dropped_ = true;
    Line* record = state_.currentEntity;
    if (list_.first == nullptr) return;
    if (record->prev != nullptr) {
      record->prev->next = record->next;
    } else {
      *list_.first = record->next;
    }
    if (record->next != nullptr) {
      record->next->prev = record->prev;
    } else {
      *list_.last = record->prev;
    }
    record->prev = nullptr;
    record->next = nullptr;
    --*list_.count;
    list_ = {};
    state_.unlisted.push_back(record);
  }

  bool InEntityRecord() const {
    switch (recordKeyword_) {
      case kLine:
      case kArc:
      case kPolyline:
      case kVertex:
      case kInsert:
        return true;
      default:
        return false;
    }
  }

  void ValueGroup(std::int32_t code, std::string_view value) {
    if (!state_.recordOpen) {
      if (code == 5 && state_.inBlock) NameBlockOnce(state_.blocks, value);
      return;
    }
    if (code == 2) {
      if (recordKeyword_ == kSection) {
        state_.recordOpen = false;
        const bool blocks = value == "BLOCKS";
        const bool entities = value == "ENTITIES";
        if (blocks && echo_) log_ << value << " section\n";
        if (entities && echo_) log_ << "Main Program\n";
        state_.inBlocksSection = blocks;
        state_.inEntitiesSection = entities;
      } else if (recordKeyword_ == kInsert) {
        static_cast<Insert*>(state_.currentEntity)->blockName.emplace(value);
      }
      return;
    }
    if (code == 5) {
      if (state_.inBlock) {
        state_.recordOpen = false;
        NameBlockOnce(state_.blocks, value);
        if (echo_) log_ << value << std::endl;
      }
      return;
    }
    if (!InEntityRecord()) return;
    Line& entity = *state_.currentEntity;
    switch (code) {
      case 8:
        SetLayer(entity, value);
        if (echo_) log_ << " Layer=" << value;
        break;
      case 10:
        SetLength(entity.x0, value, " X0=", "X0");
        break;
      case 20:
        SetLength(entity.y0, value, " Y0=", "Y0");
        break;
      case 11:
        SetLength(entity.x1, value, " X1=", "X1");
        break;
      case 21:
        SetLength(entity.y1, value, " Y1=", "Y1");
        break;
      case 40:
        if (recordKeyword_ == kArc) SetLength(static_cast<Curve&>(entity).radius, value, " R=", "radius");
        break;
      case 50:
        if (recordKeyword_ == kArc) {
          static_cast<Curve&>(entity).startAngle = ReadReal(value);
          if (echo_)
            log_ << " \xD8"
                    "0="
                 << value;
        }
        break;
      case 51:
        if (recordKeyword_ == kArc) {
          static_cast<Curve&>(entity).endAngle = ReadReal(value);
          if (echo_)
            log_ << " \xD8"
                    "1="
                 << value;
        }
        break;
      default:
        break;
    }
  }

  void SetLayer(Line& entity, std::string_view value) {
    const std::optional<std::int64_t> read = ReadInteger(value);
    if (!read) return;
    const bool fits =
        *read >= std::numeric_limits<std::int32_t>::min() && *read <= std::numeric_limits<std::uint32_t>::max();
    // Negative layers wrap to two's complement, like a 32-bit store.
    entity.layer = fits ? static_cast<std::uint32_t>(*read) : kOutOfRangeLayer;
    if (entity.layer >= static_cast<std::uint32_t>(kFeedLayers)) {
      layerText_.assign(Trimmed(value));
      layerOutOfRange_ = !fits;
    }
  }

  void SetLength(double& field, std::string_view value, const char* label, const char* name) {
    field = InchesToMm(value);
    if (echo_) log_ << label << field;
    if (!dropped_ && !LengthFits(field)) {
      const char* keyword = KeywordTable[static_cast<std::size_t>(recordKeyword_)];
      LeaveOut("**ERROR** Line " + std::to_string(valueLine_) + ": " + name + " of " + Quoted(value) +
               " inches is out of range; the " + keyword + " is left out");
    }
  }

  ConversionState& state_;
  std::istream& input_;
  LineSource source_;
  std::ostream& log_;
  const bool echo_;  // writes to a failed log are dropped anyway; skip formatting them
  int recordKeyword_ = kNotKeyword;
  bool errorFound_ = false;
  std::vector<std::string> reports_;

  std::int64_t valueLine_ = 0;   // line of the value being handled
  std::int64_t recordLine_ = 0;  // line of the current record's keyword
  ListRef list_;                 // where the current entity record was linked
  bool dropped_ = false;         // the current entity record was left out

  Line* layerEntity_ = nullptr;  // entity record whose layer is checked when it ends
  std::string layerText_;        // its group 8 value as written, when out of the feed table
  bool layerOutOfRange_ = false;
  std::unordered_set<std::uint32_t> reportedLayers_;
  std::unordered_set<std::string> reportedOutOfRange_;
};

}  // namespace

bool ReadDrawing(ConversionState& state, std::istream& input) {
  DrawingReader reader(state, input);
  return reader.Run();
}

void FinishArc(Curve& curve) {
  curve.cx = curve.x0;
  curve.cy = curve.y0;
  curve.x0 = curve.cx + curve.radius * std::cos(curve.startAngle / kDegreesPerRadian);
  curve.y0 = curve.cy + curve.radius * std::sin(curve.startAngle / kDegreesPerRadian);
  curve.x1 = curve.cx + curve.radius * std::cos(curve.endAngle / kDegreesPerRadian);
  curve.y1 = curve.cy + curve.radius * std::sin(curve.endAngle / kDegreesPerRadian);
  std::ostream& log = RunLog();
  if (!log.fail()) log << " -->> " << curve.x0 << "/" << curve.y0 << " to " << curve.x1 << "/" << curve.y1 << '\n';
}

double InchesToMm(std::string_view value) {
  const double v = ReadReal(value);
  return std::floor(v * 25.4 * 100 + 0.5) / 100;
}

double ReadReal(std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end && IsBlank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const start = p;
  const char* const intBegin = p;
  while (p < end && IsDigit(*p)) ++p;
  const char* const intEnd = p;
  const char* fracBegin = p;
  const char* fracEnd = p;
  if (p < end && *p == '.') {
    fracBegin = ++p;
    while (p < end && IsDigit(*p)) ++p;
    fracEnd = p;
  }
  if (intBegin == intEnd && fracBegin == fracEnd) return 0.0;
  std::int64_t exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    bool exponentNegative = false;
    if (q < end && (*q == '+' || *q == '-')) {
      exponentNegative = *q == '-';
      ++q;
    }
    if (q < end && IsDigit(*q)) {
      while (q < end && IsDigit(*q)) {
        // Capped far beyond any double's range, so it cannot overflow.
        if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
        ++q;
      }
      if (exponentNegative) exponent = -exponent;
      p = q;
    }
  }

  double result = 0.0;
  const std::from_chars_result parsed = std::from_chars(start, p, result, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the power of ten of the leading
    // significant digit tells which.
    std::int64_t lead = 0;
    const char* digit = std::find_if(intBegin, intEnd, [](char c) { return c != '0'; });
    if (digit != intEnd) {
      lead = (intEnd - digit) - 1;
    } else {
      digit = std::find_if(fracBegin, fracEnd, [](char c) { return c != '0'; });
      lead = -((digit - fracBegin) + 1);
    }
    result = lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (parsed.ec != std::errc()) {
    result = 0.0;
  }
  return negative ? -result : result;
}

std::optional<std::int64_t> ReadInteger(std::string_view value) {
  const char* p = value.data();
  const char* const end = p + value.size();
  while (p < end && (IsBlank(*p) || *p == '\n')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || !IsDigit(*p)) return std::nullopt;
  Magnitude magnitude;
  if (*p != '0') {
    magnitude = ReadDigits<10>(p, end);
  } else if (end - p > 2 && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
    magnitude = ReadDigits<16>(p + 2, end);
  } else {
    magnitude = ReadDigits<8>(p, end);
  }
  if (negative) {
    if (magnitude.saturated || magnitude.value == kMagnitudeLimit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude.value);
  }
  if (magnitude.saturated || magnitude.value == kMagnitudeLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude.value);
}

}  // namespace dxfcut
