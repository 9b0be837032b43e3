#include "dxf/reader.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dxf/line_source.h"
#include "dxf/numbers.h"
#include "log/text_out.h"
#include "model/feeds.h"

namespace dxfcut {

namespace {

// 180 / 3.1415926, not 180 / pi: the machines' programs were made with it.
constexpr double kDegreesPerRadian = 57.295780490442965;

// Lengths from here on must round to a whole millimetre that fits in 32 bits
// (floor(v + 0.5)), so the bound sits half a millimetre below 2^31.
constexpr double kLengthLimit = 2147483647.5;

inline bool LengthFits(double mm) { return std::fabs(mm) < kLengthLimit; }  // false for NaN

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

class DrawingReader {
 public:
  DrawingReader(ConversionState& state, std::istream& input, const Reports& reports, const ReadOptions& options)
      : state_(state),
        options_(options),
        input_(input),
        source_(input.rdbuf()),
        log_(reports.log),
        screen_(reports.screen),
        problems_(reports.problems),
        echo_(!log_.fail()) {}

  Findings Run() {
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
        if (!StartRecord(value)) {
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
    if (!reports_.empty() && state_.recordOpen && echo_) log_ << '\n';
    FlushReports();
    if (echo_) log_ << "End of file.  " << state_.primaryCount << " Primary drawing entities found\n\n";
    return errorFound_ ? Findings::Errors : Findings::Clean;
  }

 private:
  // An error line for both logs, held until the run log is at a line start.
  void Report(std::string text, ProblemKind kind = ProblemKind::LeftOut) {
    errorFound_ = true;
    if (problems_ != nullptr) problems_->push_back({kind, text});
    reports_.push_back(std::move(text));
  }
  void Warn(std::string text) {
    if (problems_ != nullptr) problems_->push_back({ProblemKind::LayerWithoutFeed, text, false, 0, 0, false, 0, 0, false});
    reports_.push_back(std::move(text));
  }

  void FlushReports() {
    for (const std::string& text : reports_) {
      screen_.AddLogLine(text);
      if (echo_) log_ << text << '\n';
    }
    reports_.clear();
  }

  void EndRecord() {
    if (state_.recordOpen) {
      if (recordKeyword_ == Keyword::Arc) {
        Arc& arc = *static_cast<Arc*>(state_.currentEntity);
        FinishArc(arc, log_);
        if (!dropped_ && !(LengthFits(arc.x0) && LengthFits(arc.y0) && LengthFits(arc.x1) && LengthFits(arc.y1))) {
          LeaveOut("**ERROR** Line " + std::to_string(recordLine_) +
                   ": the ARC's endpoints are out of range; the ARC is left out");
        }
      } else if (recordKeyword_ == Keyword::Vertex && !dropped_) {
        const Line& vertex = *state_.currentEntity;
        Polyline& polyline = *state_.currentPolyline;
        if (vertex.prev == nullptr) {
          polyline.x0 = vertex.x0;
          polyline.y0 = vertex.y0;
        }
        polyline.x1 = vertex.x0;
        polyline.y1 = vertex.y0;
      }
      state_.recordOpen = false;
      if (echo_) log_ << '\n';
    }
    CheckLayer();
    FlushReports();
  }

  // Reports the layer of the entity record just ended if it has no feed rate,
  // once for each layer.
  void CheckLayer() {
    if (layerEntity_ == nullptr) return;
    const Line& entity = *layerEntity_;
    layerEntity_ = nullptr;
    if (options_.layerHasFeed) {
      const std::string& name = state_.layerNames[entity.layerName];
      if (!options_.layerHasFeed(name) && reportedOutOfRange_.insert(name).second) {
        Report("**ERROR** Layer " + Quoted(name) + " has no feed rate", ProblemKind::LayerWithoutFeed);
      }
      return;
    }
    const std::uint32_t layer = entity.layer;
    if (HasFeed(layer)) return;
    const bool first =
        layerOutOfRange_ ? reportedOutOfRange_.insert(layerText_).second : reportedLayers_.insert(layer).second;
    if (first) Report("**ERROR** Layer " + Quoted(layerText_) + " has no feed rate", ProblemKind::LayerWithoutFeed);
  }

  // Handles a group 0 keyword; false when reading ends with it.
  bool StartRecord(std::string_view value) {
    recordKeyword_ = KeywordOf(value);
    recordLine_ = valueLine_;
    switch (recordKeyword_) {
      case Keyword::Section:
        state_.recordOpen = true;
        break;
      case Keyword::Endsec:
      case Keyword::Eof:
        if (state_.inEntitiesSection && echo_) log_ << "End of main progam\n";
        if (state_.inBlocksSection && echo_) log_ << "End of sub-progam blocks\n";
        state_.inEntitiesSection = false;
        state_.inBlocksSection = false;
        EndPolyline();
        state_.inBlock = false;
        // Whatever follows the end of the drawing is not part of it.
        if (recordKeyword_ == Keyword::Eof) return false;
        break;
      case Keyword::Seqend:
        EndPolyline();
        break;
      case Keyword::Endblk:
        EndPolyline();
        state_.inBlock = false;
        break;
      case Keyword::Block:
        if (state_.inBlocksSection) {
          NewBlock(state_);
          if (echo_) log_ << "\nBlock: ";
        }
        break;
      case Keyword::Line:
        if (echo_) log_ << "Line:";
        Append(NewLine(state_));
        break;
      case Keyword::Arc:
        if (echo_) log_ << "Arc:";
        Append(NewArc(state_));
        break;
      case Keyword::Polyline: {
        if (echo_) log_ << "Polyline:";
        Polyline* polyline = NewPolyline(state_);
        Append(polyline);
        state_.currentPolyline = polyline;
        break;
      }
      case Keyword::Vertex:
        if (state_.currentPolyline != nullptr) {
          if (echo_) log_ << "Vertex:";
          Append(NewLine(state_));
        }
        break;
      case Keyword::Insert:
        if (echo_) log_ << "Cycle:";
        Append(NewInsert(state_));
        break;
      case Keyword::Lwpolyline:
      case Keyword::Spline:
      case Keyword::Circle:
      case Keyword::Ellipse: {
        std::string text(value);
        text += "not  implemented";
        if (echo_) log_ << text << '\n';
        screen_.AddLogLine(text);
        if (problems_ != nullptr) problems_->push_back({ProblemKind::Unsupported, text});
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
      const Polyline& p = *state_.currentPolyline;
      if (echo_) {
        log_ << "End Polyline " << GeneralNumber(p.x0) << "/" << GeneralNumber(p.y0) << " to " << GeneralNumber(p.x1)
             << "/" << GeneralNumber(p.y1) << '\n';
      }
      state_.currentPolyline = nullptr;
    }
    if (echo_) log_ << '\n';
  }

  void Append(Line* record) {
    // The same choice of list that AppendEntity makes.
    if (state_.currentPolyline != nullptr) {
      Polyline& polyline = *state_.currentPolyline;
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
      case Keyword::Line:
      case Keyword::Arc:
      case Keyword::Polyline:
      case Keyword::Vertex:
      case Keyword::Insert:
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
      if (recordKeyword_ == Keyword::Section) {
        state_.recordOpen = false;
        const bool blocks = value == "BLOCKS";
        const bool entities = value == "ENTITIES";
        if (blocks && echo_) log_ << value << " section\n";
        if (entities && echo_) log_ << "Main Program\n";
        state_.inBlocksSection = blocks;
        state_.inEntitiesSection = entities;
      } else if (recordKeyword_ == Keyword::Insert) {
        static_cast<Insert*>(state_.currentEntity)->blockName.emplace(value);
      }
      return;
    }
    if (code == 5) {
      if (state_.inBlock) {
        state_.recordOpen = false;
        NameBlockOnce(state_.blocks, value);
        if (echo_) log_ << value << '\n';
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
        if (recordKeyword_ == Keyword::Arc) SetLength(static_cast<Arc&>(entity).radius, value, " R=", "radius");
        break;
      case 50:
        if (recordKeyword_ == Keyword::Arc) {
          static_cast<Arc&>(entity).startAngle = ReadReal(value);
          if (echo_)
            log_ << " \xD8"
                    "0="
                 << value;
        }
        break;
      case 51:
        if (recordKeyword_ == Keyword::Arc) {
          static_cast<Arc&>(entity).endAngle = ReadReal(value);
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
    const std::string_view name = Trimmed(value);
    // Entities mostly come in runs of one layer: skip the map for those.
    if (lastLayer_ == nullptr || *lastLayer_ != name) {
      const auto [known, added] =
          layerIndex_.try_emplace(std::string(name), static_cast<std::uint32_t>(state_.layerNames.size()));
      if (added) state_.layerNames.emplace_back(name);
      lastLayer_ = &known->first;
      lastLayerIndex_ = known->second;
    }
    entity.layerName = lastLayerIndex_;
    const std::optional<std::int64_t> read = ReadInteger(value);
    if (!read) {
      // The classic reading knows layers by number only: say so once, as a
      // drawing of named layers would otherwise be cut as travel unnoticed.
      if (!options_.layerHasFeed && !name.empty() && warnedNames_.insert(*lastLayer_).second) {
        Warn("**WARNING** Layer " + Quoted(value) + " is not a number: its entities are read as layer 0, rapid moves");
      }
      return;
    }
    const bool fits =
        *read >= std::numeric_limits<std::int32_t>::min() && *read <= std::numeric_limits<std::uint32_t>::max();
    // Negative layers wrap to two's complement, like a 32-bit store.
    entity.layer = fits ? static_cast<std::uint32_t>(*read) : kOutOfRangeLayer;
    if (!HasFeed(entity.layer)) {
      layerText_.assign(Trimmed(value));
      layerOutOfRange_ = !fits;
    }
  }

  void SetLength(double& field, std::string_view value, const char* label, const char* name) {
    field = InchesToMm(value, options_.decimals);
    if (echo_) log_ << label << GeneralNumber(field);
    if (!dropped_ && !LengthFits(field)) {
      const char* keyword = KindName(KindOf(recordKeyword_));
      LeaveOut("**ERROR** Line " + std::to_string(valueLine_) + ": " + name + " of " + Quoted(value) +
               " inches is out of range; the " + keyword + " is left out");
    }
  }

  ConversionState& state_;
  const ReadOptions& options_;
  std::istream& input_;
  LineSource source_;
  std::ostream& log_;
  Ui& screen_;
  std::vector<Problem>* problems_;
  const bool echo_;  // writes to a failed log are dropped anyway; skip formatting them
  Keyword recordKeyword_ = Keyword::NotKeyword;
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
  std::unordered_map<std::string, std::uint32_t> layerIndex_{{"0", 0}};
  const std::string* lastLayer_ = nullptr;  // key of layerIndex_ met last
  std::uint32_t lastLayerIndex_ = 0;
  std::unordered_set<std::string_view> warnedNames_;  // keys of layerIndex_
};

}  // namespace

Findings ReadDrawing(ConversionState& state, std::istream& input, const Reports& reports,
                     const ReadOptions& options) {
  if (options.modern) return ReadModernDrawing(state, input, reports, options);
  DrawingReader reader(state, input, reports, options);
  return reader.Run();
}

void FinishArc(Arc& curve, std::ostream& log) {
  curve.cx = curve.x0;
  curve.cy = curve.y0;
  curve.x0 = curve.cx + curve.radius * std::cos(curve.startAngle / kDegreesPerRadian);
  curve.y0 = curve.cy + curve.radius * std::sin(curve.startAngle / kDegreesPerRadian);
  curve.x1 = curve.cx + curve.radius * std::cos(curve.endAngle / kDegreesPerRadian);
  curve.y1 = curve.cy + curve.radius * std::sin(curve.endAngle / kDegreesPerRadian);
  if (!log.fail()) {
    log << " -->> " << GeneralNumber(curve.x0) << "/" << GeneralNumber(curve.y0) << " to " << GeneralNumber(curve.x1)
        << "/" << GeneralNumber(curve.y1) << '\n';
  }
}

}  // namespace dxfcut
