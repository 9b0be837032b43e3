// SPDX-License-Identifier: MIT
#include "profile/read.h"

// Header-only and without exceptions: Debian's shared toml++ is built with
// exceptions (it exports only the throwing toml::ex API), and the core has none.
#define TOML_HEADER_ONLY 1
// Without exceptions toml::parse returns a result that must be tested before its table is used, as
// ApplyText and ApplySetting do. These macros take effect only when they stand before the include.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

namespace dxfcut {

namespace {

// A profile is a few hundred bytes; a larger file is surely the wrong one.
constexpr long kLargestFile = 1 << 20;
// Strings longer than this are cut short in messages.
constexpr std::size_t kShownLength = 40;

// The message text kTolerance repeats these two bounds in words, so they have to change together.
constexpr double kSmallestTolerance = 0.0001;
constexpr double kLargestTolerance = 10.0;

// Reads up to just over kLargestFile bytes of a regular file; why not, as a
// message. A FIFO is refused before it is opened: its open() waits for a writer.
std::optional<std::string> ReadRegularFile(const std::string& path, std::string& text) {
  // Takes the error number as an argument, so a caller can pass one saved earlier instead of the
  // current errno.
  auto failure = [](int error) { return "cannot be read: " + std::string(std::strerror(error)); };
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return failure(errno);
  if (S_ISDIR(status.st_mode)) return failure(EISDIR);
  if (!S_ISREG(status.st_mode)) return "is not a regular file: not a profile";
  // O_NONBLOCK keeps the open from waiting if a FIFO has taken the file's place since the stat.
  // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return failure(errno);
  // Replaced since the look: the file opened is the one that counts.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return "is not a regular file: not a profile";
  }
  std::array<char, 8192> buffer;
  int readError = 0;
  // Stops once the text is larger than the limit, not at it, so that ReadWholeFile can tell a file
  // of exactly 1 MiB, which is accepted, from a larger one. At most one buffer of 8192 bytes is
  // read past the limit.
  while (text.size() <= static_cast<std::size_t>(kLargestFile)) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    // A read broken off by a signal has delivered nothing and is simply repeated.
    if (count < 0 && errno == EINTR) continue;
    // Saved at once, because the close after the loop may change errno.
    if (count < 0) readError = errno;
    if (count <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(count));
  }
  ::close(fd);
  if (readError != 0) return failure(readError);
  return std::nullopt;
}

// to_chars gives the shortest text that reads back as the same value and ignores the locale, so
// the decimal sign is a point. It writes no terminating zero, hence the end pointer in the result.
std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return {buffer, result.ptr};
}

std::string NumberText(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return {buffer, result.ptr};
}

// The cast matters where char is signed: the bytes of a UTF-8 character above 0x7F would be
// negative there and count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; }

// The text in TOML's basic-string form, control characters escaped, so that
// a message stays one line.
std::string Quoted(std::string_view text, std::size_t longest = std::string_view::npos) {
  // ApplySetting feeds this text back to the TOML parser, so the result has to stay a valid basic
  // string, not merely a readable one.
  std::string quoted = "\"";
  // The limit counts bytes of the original text; escapes and the closing dots come on top of it.
  const std::string_view shown = text.substr(0, longest);
  for (const char c : shown) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        if (IsControl(c)) {
          constexpr char kHex[] = "0123456789ABCDEF";
          const auto byte = static_cast<unsigned char>(c);
          quoted += "\\u00";
          quoted += kHex[byte >> 4];
          quoted += kHex[byte & 0xF];
        } else {
          quoted += c;
        }
    }
  }
  if (shown.size() < text.size()) quoted += "...";
  quoted += '"';
  return quoted;
}

std::string_view TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::date:
      return "a date";
    case toml::node_type::time:
      return "a time";
    case toml::node_type::date_time:
      return "a date-time";
    case toml::node_type::none:
      break;
  }
  return "nothing";
}

// The value for "..., not VALUE": as written for numbers, strings and
// booleans, its kind for the others.
std::string Shown(const toml::node& node) {
  if (const auto* text = node.as_string()) return Quoted(text->get(), kShownLength);
  if (const auto* integer = node.as_integer()) return NumberText(integer->get());
  if (const auto* real = node.as_floating_point()) {
    // 3.0 shown as "3" would read as the integer a key asks for.
    std::string text = NumberText(real->get());
    // "inf" and "nan" are left as they are, and a text such as "1e+20" already shows that it is no
    // integer.
    if (std::isfinite(real->get()) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
  }
  if (const auto* flag = node.as_boolean()) return flag->get() ? "true" : "false";
  return std::string(TypeName(node));
}

// Integers are accepted wherever a number is asked for, so a file may write 5 instead of 5.0.
// Strings such as "5" are not converted.
std::optional<double> AnyNumber(const toml::node& node) {
  if (const auto* integer = node.as_integer()) return static_cast<double>(integer->get());
  if (const auto* real = node.as_floating_point()) return real->get();
  return std::nullopt;
}

// "a", "b" or "c"
template <typename Words>
std::string Alternatives(const Words& words) {
  std::string text;
  std::size_t index = 0;
  for (const std::string_view word : words) {
    // The separator is chosen before each word but the first; the last one gets " or ".
    if (index > 0) text += index + 1 == std::size(words) ? " or " : ", ";
    text += Quoted(word);
    ++index;
  }
  return text;
}

// a, b, c
template <typename Words>
std::string Listed(const Words& words) {
  std::string text;
  for (const std::string_view word : words) {
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

// The names here and the branches in ProfileReader::Read belong together: a table added here
// without a branch of its own would end up in ReadLimits, the final else.
constexpr std::array<std::string_view, 8> kTables = {"layers", "output", "tool",    "drawing",
                                                     "path",   "cut",    "machine", "limits"};

// The key a profile names the profile it starts from with.
constexpr std::string_view kBaseKey = "base";

bool Positive(double value) { return std::isfinite(value) && value > 0.0; }
bool Finite(double value) { return std::isfinite(value); }
// NaN needs no test of its own in the range checks with two bounds, since any comparison with it
// is false.
bool ToleranceRange(double value) { return value >= kSmallestTolerance && value <= kLargestTolerance; }

constexpr double kLargestKerf = 100.0;  // mm: wider than any tool that cuts a 2-D part
// The bound is repeated in words in kKerfRange, which is what the user sees. The pairs for leads
// and waits below work the same way.
bool KerfRange(double value) { return value >= 0.0 && value <= kLargestKerf; }
constexpr std::string_view kKerfRange = "a number from 0 to 100 (mm)";
constexpr double kLongestLead = 1000.0;  // mm: past any sheet a lead could run on
bool LeadRange(double value) { return value >= 0.0 && value <= kLongestLead; }
constexpr std::string_view kLeadRange = "a number from 0 to 1000 (mm)";
bool PercentRange(double value) { return value > 0.0 && value <= 100.0; }

constexpr double kLongestWait = 3600.0;  // s
bool WaitRange(double value) { return value >= 0.0 && value <= kLongestWait; }
constexpr std::string_view kWaitRange = "a number from 0 to 3600 (seconds)";
// A pass thinner than the output grid would cut nothing more.
bool PassRange(double value) { return value == 0.0 || (std::isfinite(value) && value >= 0.01); }
constexpr std::string_view kPassRange = "0 (one pass) or a number from 0.01 up (mm)";
constexpr double kWidestTab = 1000.0;  // mm
bool TabWidthRange(double value) { return value > 0.0 && value <= kWidestTab; }

constexpr std::string_view kPositive = "a number above 0";
constexpr std::string_view kFinite = "a finite number";
constexpr std::string_view kTolerance = "a number from 0.0001 to 10 (mm)";

// Tabs under the cut would never be left, above the travel never cleared.
// Only where tabs are left by Z: a plasma's heights above the plate leave
// the unused default far below its cut.
bool TabsOutOfReach(const Profile& profile) {
  // The defaults pass: a tab_z of 0 lies between a cut_z of -1 and a safe_z of 5. A tab_z of 8
  // with that safe_z does not, but it matters only in mode z with at least one tab.
  return profile.toolMode == ToolMode::ZHeights && profile.tabs > 0 &&
         (profile.tabZ < profile.cutZ || profile.tabZ > profile.safeZ);
}

// The keys that may have put the tabs out of reach, the one to name first first.
struct TabKey {
  const char* table;
  const char* name;
  // Whether this key can be to blame for the current values; cut_z, for example, only when the tab
  // lies below it. Captureless lambdas convert to this plain function pointer.
  bool (*applies)(const Profile&);
};
constexpr std::array<TabKey, 5> kTabKeys = {{
    {"cut", "tab_z", [](const Profile&) { return true; }},
    {"tool", "cut_z", [](const Profile& p) { return p.tabZ < p.cutZ; }},
    {"tool", "safe_z", [](const Profile& p) { return p.tabZ > p.safeZ; }},
    {"cut", "tabs", [](const Profile&) { return true; }},
    {"tool", "mode", [](const Profile&) { return true; }},
}};

// Words the fault from the point of view of the key that is blamed. shown is the value as the user
// wrote it; the messages for tabs and mode leave it out, as those values are not heights.
std::string TabHeightText(const TabKey& key, const Profile& profile, const std::string& shown) {
  const std::string range = "from cut_z (" + NumberText(profile.cutZ) + ") to safe_z (" + NumberText(profile.safeZ) + ")";
  const std::string height = "[cut] tab_z (" + NumberText(profile.tabZ) + ")";
  const std::string_view name = key.name;
  if (name == "tab_z") return "[cut] tab_z must be " + range + ", not " + shown;
  if (name == "cut_z") return "[tool] cut_z must be at or below " + height + ", not " + shown;
  if (name == "safe_z") return "[tool] safe_z must be at or above " + height + ", not " + shown;
  if (name == "tabs") return "[cut] tabs need " + height + " " + range;
  return "[tool] mode = \"z\" leaves tabs at " + height + ", which must be " + range;
}

// One table of the file and its name as messages show it ("[output]").
struct Section {
  // Borrowed from the parsed document, which must outlive the section.
  const toml::table& table;
  std::string label;
};

class ProfileReader {
 public:
  // mergeLayers: [layers] adds to and replaces layers of the profile read
  // so far (a base, --set) instead of replacing the whole list. placeless:
  // the text is one setting, whose errors have no line.
  explicit ProfileReader(std::string_view file, bool mergeLayers = false, bool placeless = false)
      : file_(file), mergeLayers_(mergeLayers), placeless_(placeless) {}

  // Goes on after an error, so that one run reports as many faults as it can. The profile is
  // therefore partly changed when errors exist, and the caller has to discard it then, as Finished
  // does.
  void Read(const toml::table& root, Profile& profile) {
    for (auto&& [key, node] : root) {
      const std::string_view name = key.str();
      // Layering has already applied the base by this time. In a setting there is no base, so the
      // key falls through and is reported as unknown.
      if (name == kBaseKey && !placeless_) continue;
      const toml::table* table = node.as_table();
      if (std::find(kTables.begin(), kTables.end(), name) == kTables.end()) {
        if (table != nullptr) {
          Error(key.source(), "unknown table [" + std::string(name) + "]; the tables are " + Listed(kTables));
        } else {
          Error(key.source(), "unknown key " + Quoted(name) + "; keys belong in the tables " + Listed(kTables));
        }
        continue;
      }
      const std::string label = "[" + std::string(name) + "]";
      if (table == nullptr) {
        Error(node.source(), label + " must be a table, not " + Shown(node));
        continue;
      }
      const Section section{*table, label};
      if (name == "layers") {
        ReadLayers(section, profile);
      } else if (name == "output") {
        ReadOutput(section, profile);
      } else if (name == "tool") {
        ReadTool(section, profile);
      } else if (name == "drawing") {
        ReadDrawing(section, profile);
      } else if (name == "path") {
        ReadPath(section, profile);
      } else if (name == "cut") {
        ReadCut(section, profile);
      } else if (name == "machine") {
        ReadMachine(section, profile);
      } else {
        ReadLimits(section, profile);
      }
    }
    // Needs mode, safe_z and cut_z from [tool] as well as tabs and tab_z from [cut], so it cannot
    // run inside either table's reader.
    CheckTabHeight(root, profile);
  }

  std::vector<ProfileError> TakeErrors() {
    // toml++ walks a table by key, not by place in the file, so the errors come in a mixed order.
    // Line first, then column, gives the order of the text; errors without a place keep the order
    // in which they were found.
    std::stable_sort(errors_.begin(), errors_.end(), [](const ProfileError& a, const ProfileError& b) {
      return std::pair(a.line, a.column) < std::pair(b.line, b.column);
    });
    return std::move(errors_);
  }

 private:
  void Error(const toml::source_region& at, std::string message) {
    if (placeless_) {
      errors_.push_back({file_, 0, 0, std::move(message)});
    } else {
      errors_.push_back({file_, at.begin.line, at.begin.column, std::move(message)});
    }
  }

  // Reports a value that is not what the key takes; true when it is.
  bool Must(bool valid, const toml::node& node, const std::string& what, std::string_view expected) {
    if (!valid) Error(node.source(), what + " must be " + std::string(expected) + ", not " + Shown(node));
    return valid;
  }

  static std::string Label(const Section& section, std::string_view key) {
    return section.label + " " + std::string(key);
  }

  // Unknown keys are reported but do not stop the known ones from being read, so one misspelt key
  // does not hide other errors. A key added to a table's reader has to be added to its list here
  // too.
  void CheckKeys(const Section& section, std::initializer_list<std::string_view> known) {
    for (auto&& [key, node] : section.table) {
      if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
        Error(key.source(), section.label + " unknown key " + Quoted(key.str()) + "; the keys are " + Listed(known));
      }
    }
  }

  template <typename Valid>
  void ReadNumber(const Section& section, std::string_view key, std::string_view expected, Valid valid,
                  double& out) {
    const toml::node* node = section.table.get(key);
    // An absent key leaves out untouched. This is how values of the base, or the defaults, show
    // through a file that does not mention them.
    if (node == nullptr) return;
    const std::optional<double> value = AnyNumber(*node);
    // The value is tested before valid is called, so a string or a boolean is reported by the same
    // message as a number out of range.
    if (Must(value && valid(*value), *node, Label(section, key), expected)) out = *value;
  }

  template <typename Integer>
  void ReadInteger(const Section& section, std::string_view key, std::int64_t least, std::int64_t most,
                   std::string_view expected, Integer& out) {
    const toml::node* node = section.table.get(key);
    if (node == nullptr) return;
    const auto* integer = node->as_integer();
    // The range is tested on the 64-bit value, so the cast below cannot cut it off as long as most
    // fits the target type. A float such as 3.0 is refused even though it is whole.
    if (Must(integer != nullptr && integer->get() >= least && integer->get() <= most, *node, Label(section, key),
             expected)) {
      out = static_cast<Integer>(integer->get());
    }
  }

  void ReadBool(const Section& section, std::string_view key, bool& out) {
    const toml::node* node = section.table.get(key);
    if (node == nullptr) return;
    if (Must(node->is_boolean(), *node, Label(section, key), "true or false")) out = node->as_boolean()->get();
  }

  // One of words, as a string; returns the index of the word read.
  template <std::size_t Count>
  std::optional<std::size_t> ReadWord(const Section& section, std::string_view key,
                                      const std::array<std::string_view, Count>& words) {
    const toml::node* node = section.table.get(key);
    if (node == nullptr) return std::nullopt;
    const auto* text = node->as_string();
    // A value that is no string is treated like a word that was not found, so both get the same
    // message listing the alternatives.
    const auto found = text != nullptr ? std::find(words.begin(), words.end(), text->get()) : words.end();
    if (!Must(found != words.end(), *node, Label(section, key), Alternatives(words))) return std::nullopt;
    return static_cast<std::size_t>(found - words.begin());
  }

  template <typename Choice, std::size_t Count>
  void ReadChoice(const Section& section, std::string_view key, const std::array<Choice, Count>& choices,
                  Choice& out) {
    // Words and choices share their index, which turns the word found back into its enumerator.
    // The caller's list may leave out enumerators that a key must not take.
    std::array<std::string_view, Count> words;
    std::transform(choices.begin(), choices.end(), words.begin(), [](Choice choice) { return ToText(choice); });
    if (const std::optional<std::size_t> index = ReadWord(section, key, words)) out = choices[*index];
  }

  // Lines of G-code the profile adds: an array of strings of one line each.
  void ReadLines(const Section& section, std::string_view key, std::vector<std::string>& out) {
    const toml::node* node = section.table.get(key);
    if (node == nullptr) return;
    const std::string what = Label(section, key);
    const toml::array* array = node->as_array();
    if (!Must(array != nullptr, *node, what, "an array of strings")) return;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const auto* text = item.as_string();
      const bool oneLine =
          text != nullptr && std::none_of(text->get().begin(), text->get().end(),
                                          [](char c) { return IsControl(c) && c != '\t'; });
      // Items are counted from 1 in messages. A bad item is left out, but its error keeps the
      // whole profile from being used.
      if (Must(oneLine, item, what + " item " + NumberText(static_cast<std::int64_t>(i + 1)),
               "a string of one line without control characters")) {
        lines.push_back(text->get());
      }
    }
    // Replaces the lines of a base rather than adding to them; an empty array therefore removes
    // them.
    out = std::move(lines);
  }

  void ReadLayers(const Section& section, Profile& profile) {
    // Without a base the file starts from an empty list, so the classic layers do not linger
    // behind the ones it lists. The default feed belongs to the same table and is reset with it.
    if (!mergeLayers_) {
      profile.layers.clear();
      profile.defaultFeed.reset();
    }
    // The table is ordered by key; the profile keeps the file's order.
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (auto&& [key, node] : section.table) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first->source().begin < b.first->source().begin; });
    // The keys accepted so far from this table. Equal keys are refused by the parser already; this
    // catches names that differ in spelling but mean the same layer, such as "1" and "01".
    std::vector<const toml::key*> names;
    for (const auto& [key, node] : entries) {
      const std::string_view name = key->str();
      // This key sets the feed for layers that are not listed, so it cannot name a layer of its
      // own.
      if (name == "default") {
        const std::optional<double> feed = AnyNumber(*node);
        if (Must(feed && Positive(*feed), *node, Label(section, name), kPositive)) profile.defaultFeed = *feed;
        continue;
      }
      const std::string what = section.label + " " + Quoted(name);
      if (name.empty()) {
        Error(key->source(), section.label + " a layer name must not be empty");
        continue;
      }
      const auto same = std::find_if(names.begin(), names.end(),
                                     [&](const toml::key* earlier) { return SameLayer(earlier->str(), name); });
      if (same != names.end()) {
        Error(key->source(), what + " is the same layer as " + Quoted((*same)->str()) + " (line " +
                                 NumberText(static_cast<std::int64_t>((*same)->source().begin.line)) + ")");
        continue;
      }
      // Recorded before the rule is read, so that a second spelling of the layer is reported even
      // when the first one's rule is faulty.
      names.push_back(key);
      if (std::optional<LayerRule> rule = ReadLayerRule(*node, what)) SetLayer(profile, name, *rule);
    }
  }

  // Replaces the rule of the layer of that name, or adds it at the end.
  static void SetLayer(Profile& profile, std::string_view name, const LayerRule& rule) {
    const auto same = std::find_if(profile.layers.begin(), profile.layers.end(),
                                   [&](const NamedLayer& layer) { return SameLayer(layer.name, name); });
    if (same != profile.layers.end()) {
      *same = {std::string(name), rule};
    } else {
      profile.layers.push_back({std::string(name), rule});
    }
  }

  // A feed, "rapid", "skip", or a table { op = "cut" | "engrave" | "rapid" |
  // "skip", feed = N, power = S, passes = N } (use = "cut" | "rapid" as op).
  std::optional<LayerRule> ReadLayerRule(const toml::node& node, const std::string& what) {
    // A table is tried first, then the two words that need no feed, then a bare number. "cut" and
    // "engrave" as plain strings are refused because they would lack a feed.
    if (const toml::table* table = node.as_table()) return ReadLayerTable(*table, node, what);
    if (const auto* text = node.as_string(); text != nullptr && text->get() == "rapid") {
      return LayerRule{LayerUse::Rapid, 0.0};
    }
    if (const auto* text = node.as_string(); text != nullptr && text->get() == "skip") {
      return LayerRule{LayerUse::Skip, 0.0};
    }
    const std::optional<double> feed = AnyNumber(node);
    if (!Must(feed && Positive(*feed), node, what,
              "a feed above 0, \"rapid\", \"skip\" or a table such as { op = \"cut\", feed = 100 }")) {
      return std::nullopt;
    }
    return LayerRule{LayerUse::Cut, *feed};
  }

  std::optional<LayerRule> ReadLayerTable(const toml::table& table, const toml::node& node, const std::string& what) {
    const Section rule{table, what};
    // The number of errors on entry; a larger number later means that something in this rule was
    // wrong, whatever else failed before it.
    const std::size_t errors = errors_.size();
    CheckKeys(rule, {"op", "use", "feed", "power", "passes", "kerf", "tabs", "pierce_delay", "depth_per_pass",
                     "lead_in", "lead_out", "overcut", "lead_kind", "small_hole", "small_hole_feed"});
    LayerRule read;
    // Both keys write the same field, so with both present the result would depend on the order of
    // reading.
    if (table.get("op") != nullptr && table.get("use") != nullptr) {
      Error(node.source(), what + " takes op or use, not both");
      return std::nullopt;
    }
    constexpr std::array<std::string_view, 2> kUses = {"cut", "rapid"};
    if (const std::optional<std::size_t> use = ReadWord(rule, "use", kUses)) {
      read.use = *use == 0 ? LayerUse::Cut : LayerUse::Rapid;
    }
    ReadChoice(rule, "op", std::array{LayerUse::Cut, LayerUse::Engrave, LayerUse::Rapid, LayerUse::Skip}, read.use);
    ReadNumber(rule, "feed", kPositive, Positive, read.feed);
    double power = 0.0;
    ReadNumber(rule, "power", "a number from 0 up (the S word)",
               [](double value) { return std::isfinite(value) && value >= 0.0; }, power);
    // Presence of the key decides, not its value: kerf = 0 in a layer overrides the kerf of [cut],
    // while leaving the key out inherits it. A value that failed its check is stored here too, but
    // the error count below discards the rule.
    if (table.get("power") != nullptr) read.power = power;
    ReadInteger(rule, "passes", 1, 100, "an integer from 1 to 100", read.passes);
    double kerf = 0.0;
    ReadNumber(rule, "kerf", kKerfRange, KerfRange, kerf);
    if (table.get("kerf") != nullptr) read.kerf = kerf;
    int tabs = 0;
    ReadInteger(rule, "tabs", 0, 100, "an integer from 0 to 100", tabs);
    if (table.get("tabs") != nullptr) read.tabs = tabs;
    double pierce = 0.0;
    ReadNumber(rule, "pierce_delay", kWaitRange, WaitRange, pierce);
    if (table.get("pierce_delay") != nullptr) read.pierceDelay = pierce;
    double perPass = 0.0;
    ReadNumber(rule, "depth_per_pass", kPassRange, PassRange, perPass);
    if (table.get("depth_per_pass") != nullptr) read.depthPerPass = perPass;
    // The same steps for the lengths that share the lead range: read into a local, then fill the
    // optional only when the key is present.
    const auto readLength = [&](std::string_view key, std::optional<double>& out) {
      double value = 0.0;
      ReadNumber(rule, key, kLeadRange, LeadRange, value);
      if (table.get(key) != nullptr) out = value;
    };
    readLength("lead_in", read.leadIn);
    readLength("lead_out", read.leadOut);
    readLength("overcut", read.overcut);
    LeadKind kind = LeadKind::Arc;
    ReadChoice(rule, "lead_kind", std::array{LeadKind::Arc, LeadKind::Line}, kind);
    if (table.get("lead_kind") != nullptr) read.leadKind = kind;
    readLength("small_hole", read.smallHole);
    double share = 100.0;
    ReadNumber(rule, "small_hole_feed", "a number above 0 up to 100 (percent)", PercentRange, share);
    if (table.get("small_hole_feed") != nullptr) read.smallHoleFeed = share;
    // Comes before the feed test, so that a feed with a bad value is not also reported as missing.
    if (errors_.size() != errors) return std::nullopt;
    // Rapid and skipped layers may leave the feed out; it then stays 0.
    if (IsWorked(read.use) && table.get("feed") == nullptr) {
      Error(node.source(), what + " " + (read.use == LayerUse::Cut ? "cuts" : "engraves") + " and needs a feed");
      return std::nullopt;
    }
    return read;
  }

  void ReadOutput(const Section& section, Profile& profile) {
    CheckKeys(section, {"decimals", "program_end", "header", "footer", "extension", "cutter_compensation"});
    ReadBool(section, "cutter_compensation", profile.cutterCompensation);
    ReadInteger(section, "decimals", 2, 4, "an integer from 2 to 4", profile.decimals);
    // The empty string is a real choice: it lets a file cancel the M2 or M30 of its base.
    constexpr std::array<std::string_view, 3> kEnds = {"", "M2", "M30"};
    if (const std::optional<std::size_t> end = ReadWord(section, "program_end", kEnds)) {
      profile.programEnd = kEnds[*end];
    }
    ReadLines(section, "header", profile.header);
    ReadLines(section, "footer", profile.footer);
    if (const toml::node* node = section.table.get("extension")) {
      const auto* text = node->as_string();
      // The text becomes the end of a file name, so a slash or backslash could move the output to
      // another folder. A lone "." is too short.
      const bool valid = text != nullptr && text->get().size() >= 2 && text->get().front() == '.' &&
                         std::none_of(text->get().begin(), text->get().end(),
                                      [](char c) { return c == '/' || c == '\\' || IsControl(c); });
      if (Must(valid, *node, Label(section, "extension"), "\".\" and a name without \"/\" or \"\\\", as \".nc\"")) {
        profile.extension = text->get();
      }
    }
  }

  void ReadTool(const Section& section, Profile& profile) {
    CheckKeys(section, {"mode", "on", "off", "safe_z", "cut_z", "plunge_feed", "on_wait", "depth_per_pass"});
    const std::size_t errors = errors_.size();
    ReadChoice(section, "mode", std::array{ToolMode::None, ToolMode::Lines, ToolMode::ZHeights}, profile.toolMode);
    ReadLines(section, "on", profile.toolOn);
    ReadLines(section, "off", profile.toolOff);
    ReadNumber(section, "safe_z", kFinite, Finite, profile.safeZ);
    ReadNumber(section, "cut_z", kFinite, Finite, profile.cutZ);
    ReadNumber(section, "plunge_feed", kPositive, Positive, profile.plungeFeed);
    ReadNumber(section, "on_wait", kWaitRange, WaitRange, profile.onWait);
    ReadNumber(section, "depth_per_pass", kPassRange, PassRange, profile.depthPerPass);
    // With errors in this table the two heights may be a mix of new and old values, and comparing
    // them would add a misleading message. Otherwise safe_z must be strictly above cut_z.
    if (errors_.size() != errors || profile.safeZ > profile.cutZ) return;
    // The values may partly come from a base: if that has safe_z = 5 and this file sets cut_z = 6,
    // the error stands at cut_z. When the table has both keys, safe_z is named.
    if (const toml::node* safe = section.table.get("safe_z")) {
      Error(safe->source(), "[tool] safe_z must be above cut_z (" + NumberText(profile.cutZ) + "), not " + Shown(*safe));
    } else if (const toml::node* cut = section.table.get("cut_z")) {
      Error(cut->source(), "[tool] cut_z must be below safe_z (" + NumberText(profile.safeZ) + "), not " + Shown(*cut));
    }
  }

  // Checked once every table of the text is read, whichever came first; the
  // settings of the command line are checked together after the last.
  void CheckTabHeight(const toml::table& root, const Profile& profile) {
    // Earlier errors would leave values that were never accepted, so the check waits for a clean
    // read of this text.
    if (!errors_.empty() || placeless_ || !TabsOutOfReach(profile)) return;
    for (const TabKey& key : kTabKeys) {
      // Looks for the first key in kTabKeys that this text itself contains and that can be to
      // blame, so the error points at a line the user can change. The lookup gives null for a
      // table that is absent.
      const toml::table* section = root[key.table].as_table();
      const toml::node* node = section != nullptr ? section->get(key.name) : nullptr;
      if (node != nullptr && key.applies(profile)) {
        Error(node->source(), TabHeightText(key, profile, Shown(*node)));
        // One fault gives one error, although several keys may have contributed to it.
        return;
      }
    }
  }

  void ReadDrawing(const Section& section, Profile& profile) {
    CheckKeys(section, {"units", "default_units", "entities", "tolerance", "hidden_layers"});
    ReadChoice(section, "units", std::array{Units::Inch, Units::Mm, Units::Auto}, profile.units);
    // Auto is left out, as this key is the answer for when auto finds no units in the drawing.
    ReadChoice(section, "default_units", std::array{Units::Inch, Units::Mm}, profile.defaultUnits);
    ReadChoice(section, "entities", std::array{EntitySet::Classic, EntitySet::All}, profile.entities);
    ReadNumber(section, "tolerance", kTolerance, ToleranceRange, profile.tolerance);
    ReadChoice(section, "hidden_layers", std::array{HiddenLayers::Skip, HiddenLayers::Cut}, profile.hiddenLayers);
  }

  // area = [X, Y]: the travel of the machine's axes, mm.
  void ReadMachine(const Section& section, Profile& profile) {
    CheckKeys(section, {"area", "z_rate"});
    double zRate = 0.0;
    ReadNumber(section, "z_rate", kPositive, Positive, zRate);
    // A value that was accepted is above 0, so 0 means the key was absent or wrong and the profile
    // keeps what it had.
    if (zRate > 0.0) profile.zRate = zRate;
    const toml::node* node = section.table.get("area");
    if (node == nullptr) return;
    const toml::array* array = node->as_array();
    std::optional<double> x;
    std::optional<double> y;
    // With any other shape x and y stay empty, and the test below reports the whole array rather
    // than one of its items.
    if (array != nullptr && array->size() == 2) {
      x = AnyNumber(*array->get(0));
      y = AnyNumber(*array->get(1));
    }
    if (Must(x && y && Positive(*x) && Positive(*y), *node, Label(section, "area"),
             "[X, Y], two numbers above 0 (mm)")) {
      profile.area = std::pair(*x, *y);
    }
  }

  void ReadPath(const Section& section, Profile& profile) {
    CheckKeys(section, {"contours", "join_tolerance", "direction", "rapid_rate", "start"});
    ReadBool(section, "contours", profile.contours);
    ReadNumber(section, "join_tolerance", kTolerance, ToleranceRange, profile.joinTolerance);
    ReadChoice(section, "direction",
               std::array{Direction::AsDrawn, Direction::Cw, Direction::Ccw, Direction::Climb, Direction::Conventional},
               profile.direction);
    ReadNumber(section, "rapid_rate", kPositive, Positive, profile.rapidRate);
    ReadChoice(section, "start", std::array{StartRule::Nearest, StartRule::Corner, StartRule::LongEdge}, profile.start);
  }

  void ReadCut(const Section& section, Profile& profile) {
    CheckKeys(section, {"kerf", "compensation", "pierce_delay", "tabs", "tab_width", "tab_z", "lead_in", "lead_out",
                        "lead_kind", "overcut", "small_hole", "small_hole_feed"});
    ReadNumber(section, "kerf", kKerfRange, KerfRange, profile.kerf);
    // Whether the controller can offset the tool is tested in Finished, because that depends on
    // [output] and perhaps on a base.
    ReadChoice(section, "compensation", std::array{KerfBy::Offset, KerfBy::Controller},
               profile.compensation);
    ReadNumber(section, "pierce_delay", kWaitRange, WaitRange, profile.pierceDelay);
    ReadInteger(section, "tabs", 0, 100, "an integer from 0 to 100", profile.tabs);
    ReadNumber(section, "tab_width", "a number above 0 up to 1000 (mm)", TabWidthRange, profile.tabWidth);
    ReadNumber(section, "tab_z", kFinite, Finite, profile.tabZ);
    ReadNumber(section, "lead_in", kLeadRange, LeadRange, profile.leadIn);
    ReadNumber(section, "lead_out", kLeadRange, LeadRange, profile.leadOut);
    ReadChoice(section, "lead_kind", std::array{LeadKind::Arc, LeadKind::Line}, profile.leadKind);
    ReadNumber(section, "overcut", kLeadRange, LeadRange, profile.overcut);
    ReadNumber(section, "small_hole", kLeadRange, LeadRange, profile.smallHole);
    ReadNumber(section, "small_hole_feed", "a number above 0 up to 100 (percent)", PercentRange,
               profile.smallHoleFeed);
  }

  void ReadLimits(const Section& section, Profile& profile) {
    CheckKeys(section, {"max_moves"});
    ReadInteger(section, "max_moves", 1, std::numeric_limits<std::int64_t>::max(), "an integer above 0",
                profile.maxMoves);
  }

  std::string file_;
  bool mergeLayers_ = false;
  bool placeless_ = false;
  std::vector<ProfileError> errors_;
};

// ---- what the controller accepts ------------------------------------------
// Values the reader takes as valid may still make a program the controller
// refuses or misreads: F0 from a feed of 0.0001, a 301-digit word, a header
// that switches the program to inches. These checks look at the values the
// reader accepted, where the file wrote them.

constexpr double kSlowestFeed = 1.0;  // mm/min: three decimals keep a digit that is not 0
constexpr double kFastestFeed = 1e6;
constexpr double kFarthestZ = 1e6;  // mm: a word of at most 7 digits before the point

// Works on the parsed document instead of the finished profile, so it sees just the keys this text
// wrote and knows their place. A base has its own text checked when it is applied.
class ControllerCheck {
 public:
  explicit ControllerCheck(std::string_view file) : file_(file) {}

  // Absent tables, and entries that are no tables, give null and are passed over; the reader has
  // reported the latter.
  void Check(const toml::table& root) {
    if (const toml::table* layers = root["layers"].as_table()) CheckLayers(*layers);
    if (const toml::table* output = root["output"].as_table()) {
      CheckLines(*output, "[output]", "header");
      CheckLines(*output, "[output]", "footer");
    }
    if (const toml::table* tool = root["tool"].as_table()) {
      CheckLines(*tool, "[tool]", "on");
      CheckLines(*tool, "[tool]", "off");
      CheckFeed(tool->get("plunge_feed"), "[tool] plunge_feed");
      CheckHeight(tool->get("safe_z"), "[tool] safe_z");
      CheckHeight(tool->get("cut_z"), "[tool] cut_z");
    }
    if (const toml::table* path = root["path"].as_table()) CheckFeed(path->get("rapid_rate"), "[path] rapid_rate");
    if (const toml::table* cut = root["cut"].as_table()) CheckHeight(cut->get("tab_z"), "[cut] tab_z");
    if (const toml::table* machine = root["machine"].as_table()) CheckFeed(machine->get("z_rate"), "[machine] z_rate");
  }

  std::vector<ProfileError> TakeErrors() { return std::move(errors_); }

 private:
  void Error(const toml::node& node, std::string message) {
    // Records the line and column even for a setting; ReadInto clears them afterwards.
    errors_.push_back({file_, node.source().begin.line, node.source().begin.column, std::move(message)});
  }

  void CheckLayers(const toml::table& layers) {
    for (auto&& [key, node] : layers) {
      const std::string what = key.str() == "default" ? "[layers] default" : "[layers] " + Quoted(key.str());
      // A layer is either a table with a feed in it or the feed itself. The words "rapid" and
      // "skip" reach CheckFeed as well, which ignores whatever is no number.
      if (const toml::table* rule = node.as_table()) {
        CheckFeed(rule->get("feed"), what + " feed");
      } else {
        CheckFeed(&node, what);
      }
    }
  }

  // Only numbers the reader took: the others are its errors already.
  void CheckFeed(const toml::node* node, const std::string& what) {
    if (node == nullptr) return;
    const std::optional<double> value = AnyNumber(*node);
    // A feed of 0.5 is reported here, since the reader accepts it. A feed of -3 is not, so the
    // user does not get two errors for one value.
    if (!value || !Positive(*value) || (*value >= kSlowestFeed && *value <= kFastestFeed)) return;
    Error(*node, what + " must be a feed from 1 to 1000000 (mm/min), not " + Shown(*node));
  }

  void CheckHeight(const toml::node* node, const std::string& what) {
    if (node == nullptr) return;
    const std::optional<double> value = AnyNumber(*node);
    // Infinite values and NaN are left to the reader in the same way.
    if (!value || !Finite(*value) || std::abs(*value) <= kFarthestZ) return;
    Error(*node, what + " must be a height from -1000000 to 1000000 (mm), not " + Shown(*node));
  }

  void CheckLines(const toml::table& table, std::string_view label, std::string_view key) {
    const toml::array* array = table[key].as_array();
    if (array == nullptr) return;
    for (std::size_t i = 0; i < array->size(); ++i) {
      const toml::node& item = *array->get(i);
      const auto* text = item.as_string();
      // Control characters but the tab are the reader's error.
      if (text == nullptr || std::any_of(text->get().begin(), text->get().end(),
                                         [](char c) { return IsControl(c) && c != '\t'; })) {
        continue;
      }
      const std::string what =
          std::string(label) + " " + std::string(key) + " item " + NumberText(static_cast<std::int64_t>(i + 1));
      // At most one error per line of G-code: the words are looked at only when its characters are
      // in order.
      if (const std::optional<std::string> odd = NotPrintableAscii(text->get())) {
        Error(item, what + " must be printable ASCII only, not " + *odd);
      } else if (const std::optional<std::string> word = ContradictingWord(text->get())) {
        Error(item, what + " must not hold " + *word);
      }
    }
  }

  // "U+0085 at character 4" for the first character outside 0x20-0x7E and
  // the tab, which controllers read as a space.
  static std::optional<std::string> NotPrintableAscii(std::string_view text) {
    // Counted apart from the byte index i, which moves on inside the loop. The function returns at
    // the first odd character, so the ones before it were single bytes.
    std::size_t character = 0;
    for (std::size_t i = 0; i < text.size(); ++character) {
      const auto lead = static_cast<unsigned char>(text[i]);
      if ((lead >= 0x20 && lead < 0x7f) || lead == '\t') {
        ++i;
        continue;
      }
      // toml++ hands over valid UTF-8.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
      // The mask keeps the payload bits of the lead byte, and each further byte adds six. For the
      // bytes C3 A9 the length is 2, the mask 0x1F and the start value 3; 3 shifted by six, joined
      // with 0x29, gives U+00E9.
      std::uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
      for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
        code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3f);
      }
      char hex[16];
      // At least four digits, as code points are usually written; those beyond U+FFFF get five or
      // six, which the buffer holds.
      std::snprintf(hex, sizeof(hex), "U+%04X", static_cast<unsigned>(code));
      return std::string(hex) + " at character " + NumberText(static_cast<std::int64_t>(character + 1));
    }
    return std::nullopt;
  }

  // The first G word that undoes a mode the program relies on: millimetres
  // (G21), absolute coordinates (G90), arc centres relative to the start
  // (G91.1) and the XY plane (G17). Comments, in parentheses or after ";",
  // say nothing to the controller.
  static std::optional<std::string> ContradictingWord(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == ';') break;
      if (c == '(') {
        const std::size_t close = text.find(')', i);
        // An opening parenthesis without its partner turns the rest of the line into a comment.
        if (close == std::string_view::npos) break;
        // The loop's own step then moves past the closing parenthesis.
        i = close;
        continue;
      }
      if (c != 'G' && c != 'g') continue;
      // Spaces may stand anywhere in a word.
      std::string number;
      std::size_t j = i + 1;
      // Collects digits and points and skips blanks, so "G 2 0" yields "20" and "G20X5" stops at
      // the X.
      for (; j < text.size(); ++j) {
        const char d = text[j];
        if (d == ' ' || d == '\t') continue;
        if ((d < '0' || d > '9') && d != '.') break;
        number += d;
      }
      // The loop's step then lands on the character that ended the number, which may start the
      // next word, as in "G90G20".
      i = j - 1;
      double value = 0.0;
      const auto parsed = std::from_chars(number.data(), number.data() + number.size(), value);
      // A G without a number, or one with two points such as "1.2.3", does not parse completely
      // and is passed over.
      if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) continue;
      // Whole tenths tell words with a decimal apart from those without: G91 gives 910 and is
      // reported, G91.1 gives 911 and is not. Rounding removes the small error of a value like
      // 90.1, so the comparisons can be exact.
      const double tenths = std::round(value * 10.0);
      if (tenths == 200.0) return "G20: the program is in millimetres (G21)";
      if (tenths == 910.0) return "G91: the program's coordinates are absolute (G90)";
      if (tenths == 901.0) return "G90.1: its arc centres are relative to the arc's start (G91.1)";
      if (tenths == 180.0 || tenths == 190.0) {
        // Cuts off a decimal part, so "18.0" is shown as G18. Without a point find returns npos,
        // and substr keeps the whole number.
        return "G" + number.substr(0, number.find('.')) + ": its arcs are in the XY plane (G17)";
      }
    }
    return std::nullopt;
  }

  std::string file_;
  std::vector<ProfileError> errors_;
};

}  // namespace

std::string ErrorText(const ProfileError& error) {
  std::string text = error.file;
  if (!text.empty() && error.line > 0) {
    text += ':' + NumberText(static_cast<std::int64_t>(error.line)) + ':' +
            NumberText(static_cast<std::int64_t>(error.column));
  }
  if (!text.empty()) text += ": ";
  return text + error.message;
}

namespace {

// A chain of bases longer than this is surely a loop.
constexpr int kDeepestBase = 8;

// The same rule as IsFilePath in find.cpp, so that a base is told apart as name or path just like
// the value of --profile.
bool NamesFile(std::string_view value) {
  return value.find('/') != std::string_view::npos || value.ends_with(".toml");
}

// The caller must look at failure first: the text returned may be incomplete or too large when it
// is set.
std::string ReadWholeFile(const std::string& path, std::optional<std::string>& failure) {
  std::string text;
  failure = ReadRegularFile(path, text);
  if (!failure && text.size() > static_cast<std::size_t>(kLargestFile)) failure = "is larger than 1 MiB: not a profile";
  return text;
}

// The reader's errors and the controller's checks of one text, in its order.
std::vector<ProfileError> ReadInto(const toml::table& root, std::string_view sourceName, bool mergeLayers,
                                   bool placeless, Profile& profile) {
  // Both checks run whatever the other finds. The profile is changed even when errors are
  // returned.
  ProfileReader reader(sourceName, mergeLayers, placeless);
  reader.Read(root, profile);
  std::vector<ProfileError> errors = reader.TakeErrors();
  ControllerCheck controller(sourceName);
  controller.Check(root);
  for (ProfileError& error : controller.TakeErrors()) errors.push_back(std::move(error));
  // Merges the two lists into the order of the text. The sort is stable, so at the same place the
  // reader's error comes first.
  std::stable_sort(errors.begin(), errors.end(), [](const ProfileError& a, const ProfileError& b) {
    return std::pair(a.line, a.column) < std::pair(b.line, b.column);
  });
  if (placeless) {
    // The controller check has noted positions in the one-line text that ApplySetting made up,
    // which the user never saw.
    for (ProfileError& error : errors) error.line = error.column = 0;
  }
  return errors;
}

// Builds one profile from the built-in defaults, a chain of files each
// starting from its base, and the settings of the command line, in that order.
class Layering {
 public:
  // Keeps a reference, so the ProfileLayering has to outlive this object.
  explicit Layering(const ProfileLayering& layering) : layering_(layering) {}

  void ApplyFile(const std::string& path, Profile& profile, int depth) {
    std::optional<std::string> failure;
    const std::string text = ReadWholeFile(path, failure);
    if (failure) {
      errors.push_back({path, 0, 0, std::move(*failure)});
      return;
    }
    ApplyText(text, path, profile, depth);
  }

  // A syntax error ends this text before its base is applied, so nothing of it reaches the
  // profile.
  void ApplyText(std::string_view text, const std::string& sourceName, Profile& profile, int depth) {
    toml::parse_result parsed = toml::parse(text, sourceName);
    if (!parsed) {
      const toml::parse_error& error = parsed.error();
      errors.push_back({sourceName, error.source().begin.line, error.source().begin.column,
                        std::string(error.description())});
      return;
    }
    const toml::table& root = parsed.table();
    const toml::node* base = root.get(kBaseKey);
    // The base goes first, so that the keys of this text override it. Its mere presence also
    // switches [layers] to merging: with base = "classic", a table holding just 8 = 20 leaves nine
    // layers, and without a base it leaves that one.
    if (base != nullptr) ApplyBase(*base, sourceName, profile, depth);
    for (ProfileError& error : ReadInto(root, sourceName, base != nullptr, false, profile)) {
      errors.push_back(std::move(error));
    }
  }

  // KEY=VALUE: the value in TOML, a bare word taken as a string.
  void ApplySetting(const std::string& setting, Profile& profile) {
    const std::string source = "--set " + setting;
    // Splits at the first equals sign, so the value may contain more of them, as in an inline
    // table.
    const std::size_t equals = setting.find('=');
    // A setting without an equals sign gets an empty key and takes the same error as one that
    // starts with it.
    const std::string_view key = equals == std::string::npos ? "" : std::string_view(setting).substr(0, equals);
    if (key.find_first_not_of(" \t") == std::string_view::npos) {
      errors.push_back({source, 0, 0, "needs KEY=VALUE, such as path.direction=climb or layers.AUX=skip"});
      return;
    }
    const std::string_view value = std::string_view(setting).substr(equals + 1);
    // The dotted key makes the parser build the nested table a file would have, so the same reader
    // handles both. Numbers, true and inline tables parse as they are; path.direction=climb fails
    // here and succeeds below as the string "climb".
    toml::parse_result parsed = toml::parse(std::string(key) + " = " + std::string(value) + "\n", source);
    if (!parsed) parsed = toml::parse(std::string(key) + " = " + Quoted(value) + "\n", source);
    // The quoted value is valid TOML by now, so what still fails is put down to the key.
    if (!parsed) {
      errors.push_back({source, 0, 0,
                        "KEY must be TABLE.KEY as in a profile file (layers.\"MY LAYER\"=skip): " +
                            std::string(parsed.error().description())});
      return;
    }
    // Merging is on, since a setting for one layer must not wipe out the others.
    for (ProfileError& error : ReadInto(parsed.table(), source, true, true, profile)) errors.push_back(std::move(error));
  }

  void ApplySettings(Profile& profile) {
    // In the order given, so a later setting of the same key wins. A faulty one does not stop
    // those after it.
    for (const std::string& setting : layering_.settings) ApplySetting(setting, profile);
    // Waits until the last setting because two of them may be needed to reach a valid combination,
    // for instance one that moves tab_z and one that raises safe_z.
    if (errors.empty() && TabsOutOfReach(profile)) CheckSettingsTabHeight(profile);
  }

  // Shared by the files and settings applied through this object; the load functions move it out
  // at the end.
  std::vector<ProfileError> errors;

 private:
  void ApplyBase(const toml::node& node, const std::string& sourceName, Profile& profile, int depth) {
    const auto at = [&](std::string message) {
      errors.push_back({sourceName, node.source().begin.line, node.source().begin.column, std::move(message)});
    };
    const auto* text = node.as_string();
    if (text == nullptr || text->get().empty()) {
      at("base must be the name of a bundled profile or the path of a profile file, not " + Shown(node));
      return;
    }
    // The first file has depth 0 and each base one more. A file that names itself is thus read
    // nine times, at depths 0 to 8, before this stops it.
    if (depth >= kDeepestBase) {
      at("base " + Quoted(text->get()) + ": profiles start from one another more than " +
         std::to_string(kDeepestBase) + " deep; is there a loop?");
      return;
    }
    std::string wanted = text->get();
    // A relative path is taken from the folder of the file that names it.
    if (NamesFile(wanted) && wanted.front() != '/' && sourceName.find('/') != std::string::npos) {
      // Keeps the folder with its slash: "b.toml" named in "profiles/a.toml" becomes
      // "profiles/b.toml". A source without a slash leaves the path relative to the working
      // directory, and plain names are not touched.
      wanted = sourceName.substr(0, sourceName.rfind('/') + 1) + wanted;
    }
    if (NamesFile(wanted)) wanted = std::filesystem::path(wanted).lexically_normal().string();
    std::optional<std::string> path;
    // A caller without a lookup function can still use file paths and the built-in classic as a
    // base, but no other names.
    if (layering_.locateBase) {
      path = layering_.locateBase(wanted);
    } else if (NamesFile(wanted)) {
      path = wanted;
    } else if (wanted == "classic") {
      path = "";
    }
    if (!path) {
      at("base " + Quoted(text->get()) + " is no bundled profile; give a name such as \"grbl\" or the path of a .toml file");
      return;
    }
    // An empty path means the built-in classic. Nothing needs to be done for it, because the chain
    // starts from a default profile and no text has changed that yet.
    if (!path->empty()) ApplyFile(*path, profile, depth + 1);
  }

  // Named at the last setting of the key that put the tabs out of reach.
  void CheckSettingsTabHeight(const Profile& profile) {
    for (const TabKey& key : kTabKeys) {
      if (!key.applies(profile)) continue;
      const std::string wanted = std::string(key.table) + "." + key.name;
      const auto& settings = layering_.settings;
      // Backwards, since the last setting of a key is the one in force.
      for (auto setting = settings.rbegin(); setting != settings.rend(); ++setting) {
        const std::size_t equals = setting->find('=');
        // The equals sign is surely there: a setting without one has left an error, and this
        // method runs only when there is none.
        std::string_view name = std::string_view(*setting).substr(0, equals);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        // Compared after trimming blanks, so "cut.tab_z = 9" matches as well.
        if (name != wanted) continue;
        std::string_view value = std::string_view(*setting).substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        errors.push_back({"--set " + *setting, 0, 0, TabHeightText(key, profile, std::string(value))});
        return;
      }
    }
  }

  const ProfileLayering& layering_;
};

// The result holds either a profile or errors, never both, so a profile that was only partly read
// cannot reach the caller.
ProfileResult Finished(Profile profile, std::vector<ProfileError> errors) {
  // Known only once every layer is applied: the choice may come from a setting, the dialect from a base.
  if (errors.empty() && profile.compensation == KerfBy::Controller && !profile.cutterCompensation) {
    errors.push_back({profile.source, 0, 0,
                      "[cut] compensation = \"controller\" needs a controller that offsets the tool itself "
                      "([output] cutter_compensation = true); this one does not"});
  }
  ProfileResult result;
  if (errors.empty()) {
    result.profile = std::move(profile);
  } else {
    result.errors = std::move(errors);
  }
  return result;
}

}  // namespace

ProfileResult LoadProfileText(std::string_view text, std::string_view sourceName, const ProfileLayering& layering) {
  Layering layers(layering);
  Profile profile;
  layers.ApplyText(text, std::string(sourceName), profile, 0);
  // Settings are applied even after errors in the text, so both are reported together;
  // LoadProfileFile stops earlier.
  layers.ApplySettings(profile);
  // Set after the layers are applied; Finished needs the source for its own error.
  profile.name = sourceName;
  profile.source = sourceName;
  return Finished(std::move(profile), std::move(layers.errors));
}

ProfileResult LoadProfileFile(const std::string& path, const ProfileLayering& layering) {
  Layering layers(layering);
  Profile profile;
  layers.ApplyFile(path, profile, 0);
  // A file that cannot be read says so alone.
  if (layers.errors.empty()) layers.ApplySettings(profile);
  profile.name = path;
  profile.source = path;
  return Finished(std::move(profile), std::move(layers.errors));
}

ProfileResult ApplySettings(Profile profile, const std::vector<std::string>& settings) {
  // No lookup is needed, because a setting cannot name a base. The name and source of the profile
  // passed in are kept.
  const ProfileLayering layering{.locateBase = {}, .settings = settings};
  Layering layers(layering);
  layers.ApplySettings(profile);
  return Finished(std::move(profile), std::move(layers.errors));
}

}  // namespace dxfcut
