// SPDX-License-Identifier: MIT
// The reading of today's drawings: R2000 and later as well as R12, every
// entity kind with a cutting path turned into lines and arcs in world
// millimetres, blocks by their group 2 name with base point and placements.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "dxf/group_loop.h"
#include "dxf/line_source.h"
#include "dxf/numbers.h"
#include "dxf/reader.h"
#include "dxf/reserve.h"
#include "geom/ellipse.h"
#include "geom/spline.h"
#include "geom/transform.h"
#include "io/text_decoding.h"

namespace dxfcut {

namespace {

using geom::Segment;
using geom::Vec;

// The factor mm multiplies every length of the drawing as it is read, and name goes into the units
// line of the report.
struct UnitCode {
  int code;
  double mm;
  const char* name;
};

// $INSUNITS: the standard codes and what one unit is in millimetres.
constexpr std::array<UnitCode, 24> kUnits = {{
    {1, 25.4, "inch"},
    {2, 304.8, "foot"},
    {3, 1609344.0, "mile"},
    {4, 1.0, "mm"},
    {5, 10.0, "cm"},
    {6, 1000.0, "m"},
    {7, 1e6, "km"},
    {8, 2.54e-5, "microinch"},
    {9, 0.0254, "mil"},
    {10, 914.4, "yard"},
    {11, 1e-7, "angstrom"},
    {12, 1e-6, "nm"},
    {13, 1e-3, "micron"},
    {14, 100.0, "dm"},
    {15, 1e4, "dam"},
    {16, 1e5, "hm"},
    {17, 1e12, "Gm"},
    {18, 1.495978707e14, "AU"},
    {19, 9.4607304725808e18, "light year"},
    {20, 3.0856775814913673e19, "parsec"},
    {21, 1200.0 / 3937.0 * 1000.0, "US survey foot"},
    {22, 1000.0 / 39.37, "US survey inch"},
    {23, 3600.0 / 3937.0 * 1000.0, "US survey yard"},
    {24, 6336000.0 / 3937.0 * 1000.0, "US survey mile"},
}};

// Gives nullptr for a code outside the table, 0 included. ChooseUnits uses the result for codes 1
// and 4 without a check, so those two entries must stay in kUnits.
const UnitCode* FindUnit(int code) {
  for (const UnitCode& unit : kUnits) {
    if (unit.code == code) return &unit;
  }
  return nullptr;
}

// A record's keyword against one of the kinds: compared in place, as the
// library's compare of a few characters is a call for each.
constexpr bool Is(std::string_view text, std::string_view keyword) {
  if (text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (text[i] != keyword[i]) return false;
  }
  return true;
}

// Entity kinds with nothing to cut along: counted, never errors.
bool HasNoCuttingPath(std::string_view keyword) {
  // The set is built once, on the first call, from views of string literals that live as long as
  // the program. A keyword missing here and not handled by FinishRecord becomes an error, so
  // adding one turns that error into a count.
  static const std::unordered_set<std::string_view> kinds = {
      "TEXT",     "MTEXT",  "HATCH", "DIMENSION", "POINT",    "SOLID",   "IMAGE",     "ATTDEF",
      "LEADER",   "MLEADER", "MULTILEADER", "TOLERANCE", "3DFACE", "TRACE", "WIPEOUT", "REGION",
      "3DSOLID",  "BODY",   "XLINE", "RAY",       "MLINE",    "ACAD_TABLE", "SHAPE", "OLE2FRAME",
      "OLEFRAME", "ARC_DIMENSION", "LIGHT", "SUN", "MESH", "SURFACE", "UNDERLAY", "PDFUNDERLAY",
      "DWFUNDERLAY", "DGNUNDERLAY", "HELIX", "SECTION"};
  return kinds.contains(keyword);
}

// One record of group pairs, its values kept in one arena so that a record
// costs no allocation once the buffers have grown.
class Record {
 public:
  void Clear() {
    groups_.clear();
    used_ = 0;
  }
  void Add(std::int32_t code, std::string_view value, std::int64_t line) {
    const std::size_t n = value.size();
    if (text_.size() - used_ < n) text_.resize(std::max(2 * text_.size(), used_ + n + 4096));
    CopyShort(text_.data() + used_, value.data(), n);
    groups_.push_back({code, used_, n, line});
    used_ += n;
  }
  std::int64_t line(std::size_t i) const { return groups_[i].line; }
  // The index of the first value of code, or size().
  std::size_t IndexOf(std::int32_t code) const {
    for (std::size_t i = 0; i < groups_.size(); ++i) {
      if (groups_[i].code == code) return i;
    }
    return groups_.size();
  }
  std::size_t size() const { return groups_.size(); }
  std::int32_t code(std::size_t i) const { return groups_[i].code; }
  std::string_view value(std::size_t i) const { return {text_.data() + groups_[i].begin, groups_[i].length}; }
  // The first value of code, or nothing.
  std::optional<std::string_view> Find(std::int32_t code) const {
    const std::size_t i = IndexOf(code);
    if (i == groups_.size()) return std::nullopt;
    return value(i);
  }
  double Real(std::int32_t code, double otherwise = 0.0) const {
    const auto found = Find(code);
    return found ? ReadReal(*found) : otherwise;
  }
  std::int64_t Integer(std::int32_t code, std::int64_t otherwise = 0) const {
    const auto found = Find(code);
    if (!found) return otherwise;
    const auto read = ReadInteger(*found);
    return read ? *read : otherwise;
  }

 private:
  struct Group {
    std::int32_t code;
    std::size_t begin;
    std::size_t length;
    std::int64_t line;
  };

  // Values are a few characters: copied in two overlapping words, as a
  // call to memcpy or a string append costs several times more for them.
  static void CopyShort(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }

  std::vector<Group> groups_;
  std::vector<char> text_;  // only its first used_ bytes hold values
  std::size_t used_ = 0;
};


// The lead byte carries the top bits and each following byte six more. U+00E9 takes two bytes:
// 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Names in UTF-8, whatever the drawing's version wrote: AC1021 and later
// are UTF-8 already, earlier ones follow $DWGCODEPAGE, and "\U+XXXX"
// escapes stand for one character in either.
class TextDecoder {
 public:
  void SetVersion(std::string_view version) { utf8_ = version >= "AC1021"; }
  void SetCodePage(std::string_view page) {
    // "ANSI_1252" -> "CP1252", "DOS437" -> "CP437".
    std::string digits;
    for (char c : page) {
      if (c >= '0' && c <= '9') digits += c;
    }
    if (!digits.empty()) codePage_ = "CP" + digits;
  }

  std::string Decode(std::string_view text) {
    // Escapes are ASCII, which every code page keeps: converted first, their
    // UTF-8 is not taken for code page bytes.
    std::string bytes(text);
    if (!utf8_ && !IsAscii(bytes)) bytes = Converted(bytes);
    return Unescaped(bytes);
  }

 private:
  static bool IsAscii(std::string_view text) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
  }

  static std::string Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // An escape takes seven characters, the backslash, "U+" and four digits, so at least that
      // many must be left before text[i + 6] may be read.
      if (text[i] == '\\' && i + 6 < text.size() + 1 && text.substr(i, 3) == "\\U+" && i + 7 <= text.size()) {
        char32_t c = 0;
        bool hex = true;
        for (std::size_t k = i + 3; k < i + 7; ++k) {
          const char h = text[k];
          const int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
          if (digit < 0) hex = false;
          c = c * 16 + static_cast<char32_t>(digit < 0 ? 0 : digit);
        }
        // One character that is no hex digit voids the escape: "\U+00G1" falls through and is
        // copied out character by character as it stands.
        if (hex) {
          AppendUtf8(out, c);
          // Six here and one from the loop step past the seven characters of the escape.
          i += 6;
          continue;
        }
      }
      out += text[i];
    }
    return out;
  }

  std::string Converted(const std::string& bytes) {
    if (!converter_ || convertedPage_ != codePage_) {
      converter_.emplace(codePage_.c_str());
      convertedPage_ = codePage_;
    }
    return converter_->Decode(bytes).value_or(bytes);
  }

  bool utf8_ = false;
  std::string codePage_ = "CP1252";
  std::string convertedPage_;
  std::optional<CodePageDecoder> converter_;
};

enum class Section { None, Header, Tables, Blocks, Entities, Other };

class ModernReader {
 public:
  ModernReader(Drawing& drawing, std::istream& input, const Reports& reports, const ReadOptions& options)
      : drawing_(drawing), input_(input), reports_(reports), options_(options), source_(input.rdbuf()) {}

  Findings Run() {
    reports_.LogLine();  // ends the "Parsing file: " line
    const GroupsEnd end =
        ReadGroups(source_, input_, [this](std::int32_t code, std::string_view value, std::int64_t line) {
          if (code != 0) {
            record_.Add(code, value, line);
            return true;
          }
          FinishRecord();
          keyword_.assign(Trim(value));
          recordLine_ = line;
          record_.Clear();
          if (Is(keyword_, "EOF")) return false;
          StartRecord();
          return true;
        });
    if (!end.eofRecord) FinishRecord();
    EndPolyline();  // one cut off before its SEQEND
    if (const auto error = GroupsEndError(end, source_)) Error(*error);
    Summary();
    return errors_ ? Findings::Errors : Findings::Clean;
  }

 private:
  // ---- records -----------------------------------------------------------

  void StartRecord() {
    if (Is(keyword_, "SECTION") || Is(keyword_, "ENDSEC")) {
      if (Is(keyword_, "ENDSEC")) {
        EndPolyline();
        section_ = Section::None;
      }
      pendingSection_ = Is(keyword_, "SECTION");
      return;
    }
  }

  void FinishRecord() {
    if (pendingSection_) {
      pendingSection_ = false;
      const std::string_view name = Trim(record_.Find(2).value_or(""));
      section_ = name == "HEADER"     ? Section::Header
                 : name == "TABLES"   ? Section::Tables
                 : name == "BLOCKS"   ? Section::Blocks
                 : name == "ENTITIES" ? Section::Entities
                                      : Section::Other;
      // The whole HEADER is one record: no group 0 inside it.
      if (section_ == Section::Header) {
        Header();
      } else if (!unitsChosen_) {
        ChooseUnits();
      }
      return;
    }
    if (section_ == Section::Header) return;
    if (section_ == Section::Tables) {
      if (Is(keyword_, "LAYER")) LayerTableRecord();
      return;
    }
    if (section_ != Section::Blocks && section_ != Section::Entities) return;
    // Compared as views: their lengths first, no strlen of each name.
    const std::string_view keyword = keyword_;
    if (keyword.empty()) return;
    if (Is(keyword, "BLOCK")) return BeginBlock();
    if (Is(keyword, "ENDBLK")) return EndBlock();
    if (Is(keyword, "SEQEND")) return EndPolyline();
    if (Is(keyword, "VERTEX")) return Vertex();
    // A POLYLINE without its SEQEND ends where another entity starts.
    EndPolyline();
    if (Is(keyword, "ATTRIB")) return;  // part of the INSERT before it
    // Everything of a block that is paper space stays out.
    if (skipBlock_) return;
    if (record_.Integer(67) == 1) {
      ++paperSpace_;
      return;
    }
    if (Is(keyword, "LINE")) return LineRecord();
    if (Is(keyword, "ARC")) return ArcRecord();
    if (Is(keyword, "CIRCLE")) return CircleRecord();
    if (Is(keyword, "LWPOLYLINE")) return LwPolylineRecord();
    if (Is(keyword, "POLYLINE")) return BeginPolyline();
    if (Is(keyword, "ELLIPSE")) return EllipseRecord();
    if (Is(keyword, "SPLINE")) return SplineRecord();
    if (Is(keyword, "INSERT")) return InsertRecord();
    if (HasNoCuttingPath(keyword_)) {
      ++notCut_[keyword_];
      return;
    }
    if (unknownReported_.insert(keyword_).second) {
      errors_ = true;
      (void)reports_.Error(ProblemKind::Unsupported, {}, keyword_ + " not  implemented");
    }
  }

  // The HEADER's variables come as "9 $NAME" followed by their values; the
  // whole section arrives as one record.
  void Header() {
    for (std::size_t i = 0; i < record_.size(); ++i) {
      if (record_.code(i) != 9 || i + 1 >= record_.size()) continue;
      const std::string_view name = Trim(record_.value(i));
      const std::string_view value = record_.value(i + 1);
      if (name == "$INSUNITS") {
        const auto read = ReadInteger(value);
        insunits_ = read ? static_cast<int>(*read) : 0;
      } else if (name == "$ACADVER") {
        decoder_.SetVersion(Trim(value));
        lastLayerKnown_ = false;
      } else if (name == "$DWGCODEPAGE") {
        decoder_.SetCodePage(Trim(value));
        lastLayerKnown_ = false;
      }
    }
  }

  // A real value of the record; text that is no number is an error naming
  // its line, and reads as the classic reading reads it.
  double RealAt(std::size_t i) {
    const std::string_view value = record_.value(i);
    RealText check = RealText::Number;
    // Beyond the range it stays infinite, for the checks of what it places.
    const double read = ReadCheckedReal(value, check);
    if (check != RealText::Number) {
      std::string shown(Trim(value).substr(0, 40));
      if (shown.size() < Trim(value).size()) shown += "...";
      Error("**ERROR** Line " + std::to_string(record_.line(i)) + ": \"" + shown + "\" is " +
                (check == RealText::NotANumber ? "not a number" : "beyond the range of a number"),
            ProblemKind::NotANumber);
    }
    return read;
  }
  double Real(std::int32_t code, double otherwise = 0.0) {
    const std::size_t at = record_.IndexOf(code);
    return at < record_.size() ? RealAt(at) : otherwise;
  }

  double Length(double v) const { return v * mmPerUnit_; }
  Vec Point(std::int32_t xCode, std::int32_t yCode) {
    return {Length(Real(xCode)), Length(Real(yCode))};
  }

  // Object coordinates to world ones, for the entities that have them.
  geom::Transform Extrusion() {
    // Most entities lie in the world's plane and say nothing of it.
    bool given = false;
    for (std::size_t i = 0; i < record_.size() && !given; ++i) {
      given = record_.code(i) == 210 || record_.code(i) == 220 || record_.code(i) == 230;
    }
    if (!given) return geom::Transform{};
    const double nx = Real(210, 0.0);
    const double ny = Real(220, 0.0);
    const double nz = Real(230, 1.0);
    const auto toWorld = geom::ExtrusionToWorld(nx, ny, nz);
    return toWorld ? *toWorld : geom::Transform{};
  }

  // The comparison is exact on purpose of AddPath's short way: only coordinates that a transform
  // would leave untouched may skip it.
  static bool IsIdentity(const geom::Transform& t) {
    return t.a == 1.0 && t.b == 0.0 && t.c == 0.0 && t.d == 1.0 && t.e == 0.0 && t.f == 0.0;
  }

  // A layer the drawing hides: off (negative colour), frozen (flag 1) or
  // not plotted (290 = 0), in the words of its note.
  void LayerTableRecord() {
    const std::string name = decoder_.Decode(Trim(record_.Find(2).value_or("")));
    if (name.empty()) return;
    const char* hidden = nullptr;
    if ((record_.Integer(70) & 1) != 0) {
      hidden = "frozen";
    } else if (record_.Integer(62, 7) < 0) {
      hidden = "off";
    } else if (const auto plot = record_.Find(290); plot && ReadInteger(*plot) == 0) {
      hidden = "not plotted";
    }
    if (hidden != nullptr) hiddenLayers_[name] = hidden;
  }

  // True for an entity of a layer that is not read: noted once per hidden
  // layer, counted for a skipped one.
  bool LeftOutLayer(std::uint32_t index, bool insert) {
    if (index >= leftOut_.size()) leftOut_.resize(drawing_.layerNames.size(), LayerFate::Unknown);
    LayerFate& fate = leftOut_[index];
    if (fate == LayerFate::Unknown) {
      const std::string& name = drawing_.layerNames[index];
      const auto hidden = hiddenLayers_.find(name);
      if (options_.layerLeftOut && options_.layerLeftOut(name)) {
        fate = LayerFate::Skipped;
      } else if (options_.layerLeftOutButInserts && options_.layerLeftOutButInserts(name)) {
        fate = LayerFate::Travel;
      } else if (hidden != hiddenLayers_.end() && options_.skipHiddenLayers) {
        fate = LayerFate::Hidden;
        (void)reports_.Warning(ProblemKind::HiddenLayer, {},
                               "Note: layer " + name + " is " + hidden->second +
                                   " in the drawing, left out (--set drawing.hidden_layers=cut cuts it)");
      } else {
        fate = LayerFate::Read;
      }
    }
    if (fate == LayerFate::Read || (fate == LayerFate::Travel && insert)) return false;
    ++(fate == LayerFate::Hidden ? hiddenLayer_ : skippedLayer_);
    return true;
  }

  // ---- blocks --------------------------------------------------------------

  void BeginBlock() {
    if (section_ != Section::Blocks) return;
    const std::string name = decoder_.Decode(Trim(record_.Find(2).value_or(record_.Find(3).value_or(""))));
    // Layouts other than the model's are paper space: none of it is cut.
    std::string upper;
    for (char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    skipBlock_ = upper.starts_with("*PAPER_SPACE");
    if (skipBlock_) return;
    block_ = AddBlock(drawing_);
    NameBlockOnce(drawing_, block_, name);
    drawing_.blocks[block_].baseX = Length(Real(10));
    drawing_.blocks[block_].baseY = Length(Real(20));
    inBlock_ = true;
  }

  void EndBlock() {
    EndPolyline();
    skipBlock_ = false;
    inBlock_ = false;
  }

  // ---- entities ------------------------------------------------------------

  std::uint32_t LayerIndex() {
    const std::string_view text = Trim(record_.Find(8).value_or("0"));
    // Entities come in runs on one layer: its name is decoded once a run.
    if (lastLayerKnown_ && Is(text, lastLayerText_)) return lastLayer_;
    const std::string name = decoder_.Decode(text);
    const auto [known, added] = layers_.try_emplace(name, static_cast<std::uint32_t>(drawing_.layerNames.size()));
    if (added) drawing_.layerNames.push_back(name);
    lastLayerText_.assign(text);
    lastLayer_ = known->second;
    lastLayerKnown_ = true;
    return known->second;
  }

  // The layer's number for the classic feed table; 0 for a name that is none.
  std::uint32_t LayerNumber(std::uint32_t layer) {
    while (layerNumbers_.size() <= layer) {
      const auto number = ReadInteger(drawing_.layerNames[layerNumbers_.size()]);
      layerNumbers_.push_back(number && *number >= 0 && *number <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(*number)
                                                                               : 0);
    }
    return layerNumbers_[layer];
  }

  void CheckLayer(std::uint32_t index) {
    if (!options_.layerHasFeed) return;
    const std::string& name = drawing_.layerNames[index];
    if (!options_.layerHasFeed(name) && layersReported_.insert(name).second) {
      Error("**ERROR** Layer " + name + " has no feed rate", ProblemKind::LayerWithoutFeed);
    }
  }

  // Links a finished entity into the main program or the open block.
  void Add(EntityId id, std::uint32_t layer) {
    // Layer 0 inside a block is the INSERT's, which decides.
    if ((!inBlock_ || layer != 0) && LeftOutLayer(layer, drawing_[id].kind == kKindInsert)) return;
    Entity& record = drawing_[id];
    record.layerName = layer;
    record.layer = LayerNumber(layer);
    if (section_ == Section::Entities) {
      drawing_.main.push_back(id);
    } else if (section_ == Section::Blocks && inBlock_) {
      drawing_.blocks[block_].entities.push_back(id);
    }
    // Layer 0 inside a block is the layer of the INSERT that places it, which is checked.
    if (!inBlock_ || layer != 0) CheckLayer(layer);
  }

  // An arc of more than half a turn as two halves: a near-full arc (ARC
  // from 270 to 269.99999 degrees) has ends that meet on the output grid,
  // and a controller would cut nothing or a whole circle for it.
  static bool LongerThanHalfTurn(const Segment& segment) {
    return segment.arc && std::fabs(geom::SweepAngle(segment)) > std::numbers::pi;
  }
  static void AppendHalves(const Segment& segment, std::vector<Segment>& out) {
    // An arc of exactly half a turn stays whole. One of 270 degrees becomes two of 135 with the
    // same centre and direction, and since no arc exceeds a full turn, no half exceeds 180.
    if (!LongerThanHalfTurn(segment)) {
      out.push_back(segment);
      return;
    }
    const Vec middle = geom::PointOnSegment(segment, 0.5);
    out.push_back(geom::ArcSegment(segment.start, middle, segment.centre, segment.ccw));
    out.push_back(geom::ArcSegment(middle, segment.end, segment.centre, segment.ccw));
  }

  // The length of segments, each arc's sweep found once; false when an arc
  // is longer than half a turn and must be split first.
  static bool LengthUnlessLong(const std::vector<Segment>& segments, double& length) {
    length = 0.0;
    for (const Segment& segment : segments) {
      if (!segment.arc) {
        length += geom::SegmentLength(segment);
        continue;
      }
      const double sweep = std::fabs(geom::SweepAngle(segment));
      if (sweep > std::numbers::pi) return false;
      length += geom::Radius(segment) * sweep;
    }
    return true;
  }

  // The segments' scratch vector, emptied: an entity's path is built in it
  // and copied into the drawing, with no allocation once it has grown.
  std::vector<Segment>& Scratch() {
    segments_.clear();
    return segments_;
  }

  // A path entity from segments in object coordinates; nothing of zero length.
  void AddPath(std::int32_t sourceKind, const std::vector<Segment>& segments, bool closed,
               const geom::Transform& toWorld) {
    AddPath(sourceKind, segments, closed, toWorld, LayerIndex());
  }

  void AddPath(std::int32_t sourceKind, const std::vector<Segment>& segments, bool closed,
               const geom::Transform& toWorld, std::uint32_t layer) {
    const std::vector<Segment>* kept = &segments;
    double length = 0.0;
    if (!IsIdentity(toWorld) || !LengthUnlessLong(segments, length)) {
      world_.clear();
      for (const Segment& segment : segments) {
        image_.clear();
        if (IsIdentity(toWorld)) {
          image_.push_back(segment);
        } else {
          (void)geom::TransformSegment(toWorld, segment, options_.tolerance, image_);
        }
        for (const Segment& piece : image_) AppendHalves(piece, world_);
      }
      length = 0.0;
      for (const Segment& segment : world_) length += geom::SegmentLength(segment);
      kept = &world_;
    }
    const std::vector<Segment>& world = *kept;
    if (world.empty() || !(length > 0.0)) {
      ++zeroLength_;
      const bool placed = !world.empty();
      const Vec at = placed ? world.front().start : Vec{};
      (void)reports_.Note(ProblemKind::LeftOut, placed ? ProblemPlace::At(at.x, at.y) : ProblemPlace{},
                          keyword_ + " of zero length left out");
      return;
    }
    const bool inRange = std::all_of(world.begin(), world.end(),
                                     [](const Segment& segment) { return geom::InCoordinateRange(segment); });
    if (!(std::isfinite(length) && length < 1e15) || !inRange) {
      Error("**ERROR** Line " + std::to_string(recordLine_) + ": the " + keyword_ +
            " is out of range; it is left out");
      return;
    }
    const Entity head{.x0 = world.front().start.x,
                      .y0 = world.front().start.y,
                      .x1 = world.back().end.x,
                      .y1 = world.back().end.y};
    Add(dxfcut::AddPath(drawing_, head, sourceKind, closed, world), layer);
    ++read_;
  }

  void LineRecord() {
    const Vec a = Point(10, 20);
    const Vec b = Point(11, 21);
    std::vector<Segment>& segments = Scratch();
    segments.push_back(geom::LineSegment(a, b));
    AddPath(kKindLine, segments, false, {});
  }

  void ArcRecord() {
    const Vec centre = Point(10, 20);
    const double r = Length(Real(40));
    const double start = Real(50) * std::numbers::pi / 180.0;
    double end = Real(51) * std::numbers::pi / 180.0;
    std::vector<Segment>& segments = Scratch();
    if (r > 0.0) {
      double sweep = std::fmod(end - start, 2 * std::numbers::pi);
      if (sweep <= 0.0) sweep += 2 * std::numbers::pi;
      if (sweep >= 2 * std::numbers::pi - 1e-12) {
        (void)geom::CircleSegments(centre, r, true, segments);
      } else {
        end = start + sweep;
        const Vec from{centre.x + r * std::cos(start), centre.y + r * std::sin(start)};
        const Vec to{centre.x + r * std::cos(end), centre.y + r * std::sin(end)};
        segments.push_back(geom::ArcSegment(from, to, centre, true));
      }
    }
    AddPath(kKindArc, segments, false, Extrusion());
  }

  void CircleRecord() {
    std::vector<Segment>& segments = Scratch();
    const double r = Length(Real(40));
    if (r > 0.0) (void)geom::CircleSegments(Point(10, 20), r, true, segments);
    AddPath(KindOf(Keyword::Circle), segments, true, Extrusion());
  }

  void LwPolylineRecord() {
    std::vector<Vec>& points = points_;
    std::vector<double>& bulges = bulges_;
    points.clear();
    bulges.clear();
    for (std::size_t i = 0; i < record_.size(); ++i) {
      switch (record_.code(i)) {
        case 10:
          points.push_back({Length(RealAt(i)), 0.0});
          bulges.push_back(0.0);
          break;
        case 20:
          if (!points.empty()) points.back().y = Length(RealAt(i));
          break;
        case 42:
          if (!bulges.empty()) bulges.back() = RealAt(i);
          break;
        default:
          break;
      }
    }
    const bool closed = (record_.Integer(70) & 1) != 0;
    std::vector<Segment>& segments = Scratch();
    BulgePath(points, bulges, closed, segments);
    AddPath(KindOf(Keyword::Lwpolyline), segments, closed, Extrusion());
  }

  static void BulgePath(const std::vector<Vec>& points, const std::vector<double>& bulges, bool closed,
                        std::vector<Segment>& segments) {
    const std::size_t n = points.size();
    const std::size_t pieces = closed ? n : (n == 0 ? 0 : n - 1);
    for (std::size_t i = 0; i < pieces && n > 1; ++i) {
      const Vec a = points[i];
      const Vec b = points[(i + 1) % n];
      if (a.x == b.x && a.y == b.y) continue;  // a repeated vertex cuts nothing
      segments.push_back(geom::BulgeSegment(a, b, bulges[i]));
    }
  }

  // POLYLINE: its vertices follow as records of their own, up to SEQEND.
  void BeginPolyline() {
    // Finishes a polyline that never met its SEQEND, before its points are cleared below.
    EndPolyline();
    polylineOpen_ = true;
    const std::int64_t flags = record_.Integer(70);
    polylineClosed_ = (flags & 1) != 0;
    // Meshes have no outline to cut; 3-D polylines lie in world coordinates.
    polylineMesh_ = (flags & (16 | 64)) != 0;
    polylineToWorld_ = (flags & 8) != 0 ? geom::Transform{} : Extrusion();
    // The layer, flags and line are copied now, because record_ is refilled by every vertex that
    // follows.
    polylineLayer_ = LayerIndex();
    polylinePoints_.clear();
    polylineBulges_.clear();
    polylineLine_ = recordLine_;
  }

  void Vertex() {
    if (!polylineOpen_) return;
    const std::int64_t flags = record_.Integer(70);
    if ((flags & 16) != 0) return;  // a spline's frame point, not on the curve
    polylinePoints_.push_back(Point(10, 20));
    polylineBulges_.push_back(Real(42));
  }

  void EndPolyline() {
    if (!polylineOpen_) return;
    polylineOpen_ = false;
    if (polylineMesh_) {
      ++notCut_["POLYLINE mesh"];
      return;
    }
    const std::string keyword = keyword_;
    keyword_ = "POLYLINE";
    const std::int64_t line = recordLine_;
    recordLine_ = polylineLine_;
    std::vector<Segment>& segments = Scratch();
    BulgePath(polylinePoints_, polylineBulges_, polylineClosed_, segments);
    AddPath(kKindPolyline, segments, polylineClosed_, polylineToWorld_, polylineLayer_);
    keyword_ = keyword;
    recordLine_ = line;
  }

  void EllipseRecord() {
    const Vec centre = Point(10, 20);
    const Vec major = Point(11, 21);
    const double ratio = Real(40, 1.0);
    double t0 = Real(41, 0.0);
    double t1 = Real(42, 2 * std::numbers::pi);
    std::vector<Segment>& segments = Scratch();
    if (t1 <= t0) t1 += 2 * std::numbers::pi;
    if (t1 - t0 > 2 * std::numbers::pi) t1 = t0 + 2 * std::numbers::pi;
    // The minor axis is ratio * (extrusion x major), in world coordinates,
    // seen from above: from below (0,0,-1) the curve turns the other way, and
    // a tilted one is cut as its outline on the XY plane, as an ARC is.
    const double mz = Length(Real(31));
    double nx = Real(210, 0.0);
    double ny = Real(220, 0.0);
    double nz = Real(230, 1.0);
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(n > 0.0 && std::isfinite(n))) {
      nx = 0.0;
      ny = 0.0;
      nz = 1.0;
    } else {
      nx /= n;
      ny /= n;
      nz /= n;
    }
    const Vec v{ratio * (ny * mz - nz * major.y), ratio * (nz * major.x - nx * mz)};
    const geom::Outcome outcome =
        geom::ApproximateEllipticArc(centre, major, v, t0, t1, options_.tolerance, segments);
    if (outcome == geom::Outcome::TooMany || outcome == geom::Outcome::NotFinite) {
      Error("**ERROR** Line " + std::to_string(recordLine_) + ": the ELLIPSE cannot be cut (" +
            geom::OutcomeName(outcome) + "); it is left out");
      return;
    }
    AddPath(KindOf(Keyword::Ellipse), segments, t1 - t0 >= 2 * std::numbers::pi, {});
  }

  void SplineRecord() {
    geom::Spline spline;
    spline.degree = static_cast<int>(record_.Integer(71, 3));
    const std::int64_t flags = record_.Integer(70);
    spline.closed = (flags & 1) != 0;
    for (std::size_t i = 0; i < record_.size(); ++i) {
      const std::int32_t code = record_.code(i);
      const bool real = code == 40 || code == 41 || (code >= 10 && code <= 13) || (code >= 20 && code <= 23);
      if (!real) continue;
      const double v = RealAt(i);
      switch (code) {
        case 40:
          spline.knots.push_back(v);
          break;
        case 41:
          spline.weights.push_back(v);
          break;
        case 10:
          spline.control.push_back({Length(v), 0.0});
          break;
        case 20:
          if (!spline.control.empty()) spline.control.back().y = Length(v);
          break;
        case 11:
          spline.fit.push_back({Length(v), 0.0});
          break;
        case 21:
          if (!spline.fit.empty()) spline.fit.back().y = Length(v);
          break;
        case 12:
          spline.startTangent.x = v;
          spline.hasStartTangent = true;
          break;
        case 22:
          spline.startTangent.y = v;
          break;
        case 13:
          spline.endTangent.x = v;
          spline.hasEndTangent = true;
          break;
        case 23:
          spline.endTangent.y = v;
          break;
        default:
          break;
      }
    }
    std::vector<Segment>& segments = Scratch();
    const geom::Outcome outcome = geom::ApproximateSpline(spline, options_.tolerance, segments);
    if (outcome == geom::Outcome::Degenerate) {
      AddPath(KindOf(Keyword::Spline), Scratch(), false, {});
      return;
    }
    if (outcome != geom::Outcome::Done) {
      Error("**ERROR** Line " + std::to_string(recordLine_) + ": the SPLINE cannot be cut (" +
            geom::OutcomeName(outcome) + "); it is left out");
      return;
    }
    AddPath(KindOf(Keyword::Spline), segments, spline.closed, {});
  }

  void InsertRecord() {
    const Vec at = Point(10, 20);
    Insert insert{
        .blockName = decoder_.Decode(Trim(record_.Find(2).value_or(""))),
        .scaleX = Real(41, 1.0),
        .scaleY = Real(42, 1.0),
        .rotation = Real(50, 0.0),
        .columns = static_cast<std::int32_t>(std::clamp<std::int64_t>(record_.Integer(70, 1), 1, 1 << 20)),
        .rows = static_cast<std::int32_t>(std::clamp<std::int64_t>(record_.Integer(71, 1), 1, 1 << 20)),
        .columnSpacing = Length(Real(44, 0.0)),
        .rowSpacing = Length(Real(45, 0.0)),
        .extrusion = Extrusion(),
    };
    const std::uint32_t layer = LayerIndex();
    Add(AddInsert(drawing_, {.x0 = at.x, .y0 = at.y, .x1 = at.x, .y1 = at.y}, std::move(insert)), layer);
    ++read_;
  }

  // ---- reports -------------------------------------------------------------

  void Error(const std::string& text, ProblemKind kind = ProblemKind::LeftOut) {
    errors_ = true;
    (void)reports_.Error(kind, {}, text);
  }

  void Note(const std::string& text) { reports_.Line(text); }

  void Summary() {
    if (!unitsChosen_) ChooseUnits();
    const std::string units = "Units: " + drawing_.unitsText;
    Note(units);
    if (!notCut_.empty()) {
      std::string text = "Not cut:";
      bool first = true;
      for (const auto& [kind, count] : notCut_) {
        text += first ? " " : ", ";
        text += std::to_string(count) + " " + kind;
        first = false;
      }
      Note(text);
    }
    if (paperSpace_ > 0 || zeroLength_ > 0 || skippedLayer_ > 0 || hiddenLayer_ > 0) {
      std::string text = "Left out:";
      const auto part = [&text](std::size_t count, const char* what) {
        if (count == 0) return;
        text += std::string(text.size() > 9 ? "," : "") + " " + std::to_string(count) + " " + what;
      };
      part(paperSpace_, "in paper space");
      part(zeroLength_, "of zero length");
      part(skippedLayer_, "on skipped layers");
      part(hiddenLayer_, "on hidden layers");
      Note(text);
    }
    reports_.Log("End of file.  ", drawing_.main.size(), " Primary drawing entities found\n\n");
  }

 public:
  // The units are known once the HEADER is read; the ENTITIES come after it.
  void ChooseUnits() {
    const UnitCode* unit = nullptr;
    std::string why;
    switch (options_.units) {
      case Units::Inch:
        unit = FindUnit(1);
        why = "as the profile says";
        break;
      case Units::Mm:
        unit = FindUnit(4);
        why = "as the profile says";
        break;
      case Units::Auto:
        unit = FindUnit(insunits_);
        if (unit != nullptr) {
          why = "$INSUNITS " + std::to_string(insunits_);
        } else {
          unit = FindUnit(options_.defaultUnits == Units::Inch ? 1 : 4);
          // An assumption the user must be able to see through and undo.
          why = (insunits_ == 0 ? std::string("the drawing names none")
                                : "$INSUNITS " + std::to_string(insunits_) + " unknown") +
                (options_.defaultUnits == Units::Inch ? "; --units mm if it is in millimetres"
                                                      : "; --units inch if it is in inches");
        }
        break;
    }
    unitsChosen_ = true;
    mmPerUnit_ = unit->mm;
    drawing_.mmPerUnit = unit->mm;
    drawing_.unitsText = std::string(unit->name) + " (" + why + ")";
  }

 private:
  Drawing& drawing_;
  std::istream& input_;
  const Reports& reports_;
  const ReadOptions& options_;
  LineSource source_;
  TextDecoder decoder_;
  Record record_;
  std::string keyword_;
  std::int64_t recordLine_ = 0;
  Section section_ = Section::None;
  bool pendingSection_ = false;
  bool unitsChosen_ = false;
  int insunits_ = 0;
  double mmPerUnit_ = 1.0;
  bool inBlock_ = false;
  std::uint32_t block_ = 0;  // the block started last
  bool skipBlock_ = false;
  bool errors_ = false;
  std::size_t read_ = 0;
  std::size_t paperSpace_ = 0;
  std::size_t zeroLength_ = 0;
  std::map<std::string, std::size_t> notCut_;
  std::unordered_set<std::string> unknownReported_;
  std::unordered_map<std::string, std::uint32_t> layers_{{"0", 0}};
  std::unordered_set<std::string> layersReported_;
  enum class LayerFate : std::uint8_t { Unknown, Read, Skipped, Travel, Hidden };
  std::unordered_map<std::string, const char*> hiddenLayers_;  // by name: "off", "frozen", "not plotted"
  std::vector<LayerFate> leftOut_;                             // by layer index
  std::size_t skippedLayer_ = 0;
  std::size_t hiddenLayer_ = 0;
  std::vector<std::uint32_t> layerNumbers_;  // by layer index, as far as asked
  std::string lastLayerText_;                // group 8 as written, of the layer found last
  std::uint32_t lastLayer_ = 0;
  bool lastLayerKnown_ = false;
  std::vector<Vec> points_;     // LWPOLYLINE scratch, kept for its capacity
  std::vector<double> bulges_;
  std::vector<Segment> segments_;  // scratch of AddPath's callers, and of AddPath
  std::vector<Segment> world_;
  std::vector<Segment> image_;

  // The polyline fields carry one POLYLINE across its VERTEX records, since record_ is cleared at
  // every group 0.
  bool polylineOpen_ = false;
  bool polylineClosed_ = false;
  bool polylineMesh_ = false;
  geom::Transform polylineToWorld_;
  std::uint32_t polylineLayer_ = 0;
  std::vector<Vec> polylinePoints_;
  std::vector<double> polylineBulges_;
  std::int64_t polylineLine_ = 0;
};

}  // namespace

Findings ReadModernDrawing(Drawing& drawing, std::istream& input, const Reports& reports,
                           const ReadOptions& options) {
  // All paths' segments go into one vector. Reserved by the input's size
  // (a file's), it never grows by copying: the pages never written are
  // never mapped in, so what is not used costs no memory. Capped, so that
  // a huge file asks for no more address space than a gigabyte up front.
  constexpr std::size_t kLeastBytesPerSegment = 24;
  constexpr std::size_t kMostReserved = std::size_t{1} << 24;  // segments
  if (const std::size_t bytes = BytesLeft(input); bytes > 0) {
    drawing.pathSegments.reserve(drawing.pathSegments.size() + std::min(bytes / kLeastBytesPerSegment, kMostReserved));
  }
  ModernReader reader(drawing, input, reports, options);
  return reader.Run();
}

}  // namespace dxfcut
