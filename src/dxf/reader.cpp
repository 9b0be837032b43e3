// SPDX-License-Identifier: MIT
#include "dxf/reader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dxf/group_loop.h"
#include "dxf/line_source.h"
#include "dxf/numbers.h"
#include "dxf/reserve.h"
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

// A value as quoted in an error line: trimmed, and cut short when long.
std::string Quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  value = Trim(value);
  if (value.size() <= kShown) return std::string(value);
  return std::string(value.substr(0, kShown)) + "...";
}

// The container a record went to, so that it can be taken out again.
struct ListRef {
  enum Kind : std::uint8_t { None, Main, Block, Polyline };
  Kind kind = None;
  std::uint32_t index = 0;  // of the block, or the polyline's entity
};

// The parse state of the classic reading, private to it.
class DrawingReader {
 public:
  DrawingReader(Drawing& drawing, std::istream& input, const Reports& reports, const ReadOptions& options)
      : drawing_(drawing),
        options_(options),
        input_(input),
        source_(input.rdbuf()),
        reports_(reports),
        echo_(!reports.log.fail()) {}

  Findings Run() {
    const GroupsEnd end = ReadGroups(source_, input_, [this](std::int32_t code, std::string_view value,
                                                              std::int64_t line) {
      valueLine_ = line;
      if (code != 0) {
        ValueGroup(code, value);
        return true;
      }
      EndRecord();
      return StartRecord(value);
    });
    CheckLayer();
    if (const auto error = GroupsEndError(end, source_)) Report(*error);
    if (!held_.empty() && recordOpen_ && echo_) reports_.LogLine();
    FlushReports();
    // On screen only: the run log and the program stay the classic ones.
    if (ofToday_) reports_.ScreenLine("Note: a drawing of today's CAD programs: --profile grbl or linuxcnc reads it");
    if (echo_) reports_.Log("End of file.  ", drawing_.main.size(), " Primary drawing entities found\n\n");
    return errorFound_ ? Findings::Errors : Findings::Clean;
  }

 private:
  // An error for both logs, held until the run log is at a line start.
  void Report(std::string text, ProblemKind kind = ProblemKind::LeftOut) {
    errorFound_ = true;
    held_.push_back({kind, std::move(text), true});
  }
  void Warn(std::string text) { held_.push_back({ProblemKind::LayerWithoutFeed, std::move(text), false}); }

  void FlushReports() {
    for (const Held& held : held_) {
      if (held.error) {
        (void)reports_.Error(held.kind, {}, held.text);
      } else {
        (void)reports_.Warning(held.kind, {}, held.text);
      }
    }
    held_.clear();
  }

  Entity& Current() { return drawing_[current_]; }

  void EndRecord() {
    if (recordOpen_) {
      if (recordKeyword_ == Keyword::Arc) {
        Entity& arc = Current();
        FinishArc(arc, drawing_.ArcOf(arc), reports_);
        if (!dropped_ && !(LengthFits(arc.x0) && LengthFits(arc.y0) && LengthFits(arc.x1) && LengthFits(arc.y1))) {
          LeaveOut("**ERROR** Line " + std::to_string(recordLine_) +
                   ": the ARC's endpoints are out of range; the ARC is left out");
        }
      } else if (recordKeyword_ == Keyword::Vertex && !dropped_) {
        const Entity vertex = Current();
        Entity& polyline = drawing_[polyline_];
        if (drawing_.PolylineOf(polyline).vertices.size() == 1) {
          polyline.x0 = vertex.x0;
          polyline.y0 = vertex.y0;
        }
        polyline.x1 = vertex.x0;
        polyline.y1 = vertex.y0;
      }
      recordOpen_ = false;
      if (echo_) reports_.LogLine();
    }
    CheckLayer();
    FlushReports();
  }

  // Reports the layer of the entity record just ended if it has no feed rate,
  // once for each layer.
  void CheckLayer() {
    if (layerEntity_ == kNoEntity) return;
    const Entity& entity = drawing_[layerEntity_];
    layerEntity_ = kNoEntity;
    if (options_.layerHasFeed) {
      const std::string& name = drawing_.layerNames[entity.layerName];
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

  // Ends the sections (ENDSEC, EOF): the design's own words for them, which
  // the golden run logs keep, "progam" spelling included.
  void EndSection() {
    if (inEntitiesSection_ && echo_) reports_.Log("End of main progam\n");
    if (inBlocksSection_ && echo_) reports_.Log("End of sub-progam blocks\n");
    inEntitiesSection_ = false;
    inBlocksSection_ = false;
    EndPolyline();
    inBlock_ = false;
  }

  // Handles a group 0 keyword; false when reading ends with it.
  bool StartRecord(std::string_view value) {
    recordKeyword_ = KeywordOf(value);
    recordLine_ = valueLine_;
    switch (recordKeyword_) {
      case Keyword::Section:
        recordOpen_ = true;
        break;
      case Keyword::Endsec:
      case Keyword::Eof:
        EndSection();
        // Whatever follows the end of the drawing is not part of it.
        if (recordKeyword_ == Keyword::Eof) return false;
        break;
      case Keyword::Seqend:
        EndPolyline();
        break;
      case Keyword::Endblk:
        EndPolyline();
        inBlock_ = false;
        break;
      case Keyword::Block:
        if (inBlocksSection_) {
          block_ = AddBlock(drawing_);
          inBlock_ = true;
          recordOpen_ = true;
          if (echo_) reports_.Log("\nBlock: ");
        }
        break;
      case Keyword::Line:
        if (echo_) reports_.Log("Line:");
        Append(AddLine(drawing_));
        break;
      case Keyword::Arc:
        if (echo_) reports_.Log("Arc:");
        Append(AddArc(drawing_));
        break;
      case Keyword::Polyline: {
        if (echo_) reports_.Log("Polyline:");
        const EntityId polyline = AddPolyline(drawing_);
        Append(polyline);
        polyline_ = polyline;
        break;
      }
      case Keyword::Vertex:
        if (polyline_ != kNoEntity) {
          if (echo_) reports_.Log("Vertex:");
          Append(AddLine(drawing_));
        }
        break;
      case Keyword::Insert:
        if (echo_) reports_.Log("Cycle:");
        Append(AddInsert(drawing_));
        break;
      case Keyword::Lwpolyline:
      case Keyword::Spline:
      case Keyword::Circle:
      case Keyword::Ellipse:
        Unsupported(value);
        break;
      default:
        break;
    }
    return true;
  }

  // The HEADER's $ACADVER of AC1015 (R2000) or later: a drawing the classic
  // reading was not made for.
  void NoticeVersion(std::int32_t code, std::string_view value) {
    if (code == 9) {
      versionNext_ = Trim(value) == "$ACADVER";
    } else if (versionNext_ && code == 1) {
      versionNext_ = false;
      const std::string_view version = Trim(value);
      if (version.size() == 6 && version.starts_with("AC") && version >= "AC1015") ofToday_ = true;
    }
  }

  void Unsupported(std::string_view keyword) {
    if (keyword == "LWPOLYLINE" || keyword == "CIRCLE") ofToday_ = true;
    std::string text(keyword);
    text += "not  implemented";
    errorFound_ = true;
    (void)reports_.Error(ProblemKind::Unsupported, {}, text, text);
  }

  // Closes the open polyline, if any, at SEQEND, ENDBLK, ENDSEC and EOF; the
  // run log gets a blank line either way.
  void EndPolyline() {
    if (polyline_ != kNoEntity) {
      const Entity& p = drawing_[polyline_];
      if (echo_) {
        reports_.Log("End Polyline ", GeneralNumber(p.x0), "/", GeneralNumber(p.y0), " to ", GeneralNumber(p.x1), "/",
                     GeneralNumber(p.y1), '\n');
      }
      polyline_ = kNoEntity;
    }
    if (echo_) reports_.LogLine();
  }

  // The container a new record joins: the open polyline, the main program
  // or the current block, the first that applies; none otherwise.
  ListRef ListFor() const {
    if (polyline_ != kNoEntity) return {ListRef::Polyline, polyline_};
    if (inEntitiesSection_) return {ListRef::Main, 0};
    if (inBlocksSection_ && inBlock_) return {ListRef::Block, block_};
    return {};
  }

  std::vector<EntityId>* List(ListRef ref) {
    switch (ref.kind) {
      case ListRef::Main:
        return &drawing_.main;
      case ListRef::Block:
        return &drawing_.blocks[ref.index].entities;
      case ListRef::Polyline:
        return &drawing_.PolylineOf(drawing_[ref.index]).vertices;
      case ListRef::None:
        break;
    }
    return nullptr;
  }

  void Append(EntityId record) {
    recordOpen_ = true;
    current_ = record;
    list_ = ListFor();
    if (std::vector<EntityId>* list = List(list_)) list->push_back(record);
    layerEntity_ = record;
    dropped_ = false;
  }

  // Takes the current record out of its container, so that no later stage
  // sees a length it cannot convert. It is still the last one there: no
  // record has started since.
  void LeaveOut(std::string report) {
    Report(std::move(report));
    dropped_ = true;
    if (std::vector<EntityId>* list = List(list_)) list->pop_back();
    list_ = {};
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
    NoticeVersion(code, value);
    if (!recordOpen_) {
      if (code == 5 && inBlock_) NameBlockOnce(drawing_, block_, value);
      return;
    }
    if (code == 2) {
      if (recordKeyword_ == Keyword::Section) {
        recordOpen_ = false;
        const bool blocks = value == "BLOCKS";
        const bool entities = value == "ENTITIES";
        if (blocks && echo_) reports_.Log(value, " section\n");
        if (entities && echo_) reports_.Log("Main Program\n");
        inBlocksSection_ = blocks;
        inEntitiesSection_ = entities;
      } else if (recordKeyword_ == Keyword::Insert) {
        drawing_.InsertOf(Current()).blockName.emplace(value);
      }
      return;
    }
    if (code == 5) {
      if (inBlock_) {
        recordOpen_ = false;
        NameBlockOnce(drawing_, block_, value);
        if (echo_) reports_.LogLine(value);
      }
      return;
    }
    if (InEntityRecord()) EntityGroup(code, value);
  }

  void EntityGroup(std::int32_t code, std::string_view value) {
    switch (code) {
      case 8:
        SetLayer(Current(), value);
        if (echo_) reports_.Log(" Layer=", value);
        break;
      case 10:
        SetLength(&Entity::x0, value, " X0=", "X0");
        break;
      case 20:
        SetLength(&Entity::y0, value, " Y0=", "Y0");
        break;
      case 11:
        SetLength(&Entity::x1, value, " X1=", "X1");
        break;
      case 21:
        SetLength(&Entity::y1, value, " Y1=", "Y1");
        break;
      case 40:
        if (recordKeyword_ == Keyword::Arc) SetLength(&Arc::radius, value, " R=", "radius");
        break;
      case 50:
        if (recordKeyword_ == Keyword::Arc) {
          drawing_.ArcOf(Current()).startAngle = ReadReal(value);
          if (echo_) reports_.Log(" \xD8" "0=", value);
        }
        break;
      case 51:
        if (recordKeyword_ == Keyword::Arc) {
          drawing_.ArcOf(Current()).endAngle = ReadReal(value);
          if (echo_) reports_.Log(" \xD8" "1=", value);
        }
        break;
      default:
        break;
    }
  }

  void SetLayer(Entity& entity, std::string_view value) {
    const std::string_view name = Trim(value);
    // Entities mostly come in runs of one layer: skip the map for those.
    if (lastLayer_ == nullptr || *lastLayer_ != name) {
      const auto [known, added] =
          layerIndex_.try_emplace(std::string(name), static_cast<std::uint32_t>(drawing_.layerNames.size()));
      if (added) drawing_.layerNames.emplace_back(name);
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
      layerText_.assign(Trim(value));
      layerOutOfRange_ = !fits;
    }
  }

  // A length of the current record: a field of its entity or of its ARC.
  template <typename Record>
  void SetLength(double Record::*field, std::string_view value, const char* label, const char* name) {
    double& stored = [&]() -> double& {
      if constexpr (std::is_same_v<Record, Arc>) {
        return drawing_.ArcOf(Current()).*field;
      } else {
        return Current().*field;
      }
    }();
    stored = InchesToMm(value, options_.decimals);
    if (echo_) reports_.Log(label, GeneralNumber(stored));
    if (!dropped_ && !LengthFits(stored)) {
      const char* keyword = KindName(KindOf(recordKeyword_));
      LeaveOut("**ERROR** Line " + std::to_string(valueLine_) + ": " + name + " of " + Quoted(value) +
               " inches is out of range; the " + keyword + " is left out");
    }
  }

  Drawing& drawing_;
  const ReadOptions& options_;
  std::istream& input_;
  LineSource source_;
  const Reports& reports_;
  const bool echo_;  // writes to a failed log are dropped anyway; skip formatting them
  Keyword recordKeyword_ = Keyword::NotKeyword;
  bool errorFound_ = false;
  bool versionNext_ = false;  // the group after "9 $ACADVER" names the version
  bool ofToday_ = false;      // AC1015 or later, or entities only today's readings know
  // Problems found in a record, reported once its run-log line has ended.
  struct Held {
    ProblemKind kind;
    std::string text;
    bool error;
  };
  std::vector<Held> held_;

  bool recordOpen_ = false;  // a record whose value groups are read
  bool inBlocksSection_ = false;
  bool inEntitiesSection_ = false;
  bool inBlock_ = false;                // between BLOCK and ENDBLK
  std::uint32_t block_ = 0;             // the block started last
  EntityId current_ = kNoEntity;        // the entity record being read
  EntityId polyline_ = kNoEntity;       // the open POLYLINE: records join it as vertices

  std::int64_t valueLine_ = 0;   // line of the value being handled
  std::int64_t recordLine_ = 0;  // line of the current record's keyword
  ListRef list_;                 // where the current entity record went
  bool dropped_ = false;         // the current entity record was left out

  EntityId layerEntity_ = kNoEntity;  // entity record whose layer is checked when it ends
  std::string layerText_;             // its group 8 value as written, when out of the feed table
  bool layerOutOfRange_ = false;
  std::unordered_set<std::uint32_t> reportedLayers_;
  std::unordered_set<std::string> reportedOutOfRange_;
  std::unordered_map<std::string, std::uint32_t> layerIndex_{{"0", 0}};
  const std::string* lastLayer_ = nullptr;  // key of layerIndex_ met last
  std::uint32_t lastLayerIndex_ = 0;
  std::unordered_set<std::string_view> warnedNames_;  // keys of layerIndex_
};

}  // namespace

Findings ReadDrawing(Drawing& drawing, std::istream& input, const Reports& reports, const ReadOptions& options) {
  drawing = Drawing{};
  // The entity records, reserved by the input's size as a file gives it:
  // they never grow by copying, and the pages of the reserve never written
  // are never mapped in. Capped at 192 MiB of address space: beyond it they
  // grow as they come.
  constexpr std::size_t kLeastBytesPerEntity = 32;
  constexpr std::size_t kMostReserved = std::size_t{1} << 22;  // records
  if (const std::size_t bytes = BytesLeft(input); bytes > 0) {
    drawing.entities.reserve(std::min(bytes / kLeastBytesPerEntity, kMostReserved));
  }
  if (options.modern) return ReadModernDrawing(drawing, input, reports, options);
  DrawingReader reader(drawing, input, reports, options);
  return reader.Run();
}

void FinishArc(Entity& head, Arc& curve, const Reports& reports) {
  curve.cx = head.x0;
  curve.cy = head.y0;
  head.x0 = curve.cx + curve.radius * std::cos(curve.startAngle / kDegreesPerRadian);
  head.y0 = curve.cy + curve.radius * std::sin(curve.startAngle / kDegreesPerRadian);
  head.x1 = curve.cx + curve.radius * std::cos(curve.endAngle / kDegreesPerRadian);
  head.y1 = curve.cy + curve.radius * std::sin(curve.endAngle / kDegreesPerRadian);
  if (!reports.log.fail()) reports.Log(" -->> ", GeneralNumber(head.x0), "/", GeneralNumber(head.y0), " to ",
                                          GeneralNumber(head.x1), "/", GeneralNumber(head.y1), '\n');
}

}  // namespace dxfcut
