// SPDX-License-Identifier: MIT
#include "reference.h"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>

namespace dxfcut::geom::test {

namespace {

// Numbers of one line after its keyword, parsed without the locale.
std::vector<double> Numbers(std::istringstream& line) {
  // Takes the words the caller has left in the stream, so the keyword must already have been read.
  std::vector<double> values;
  std::string word;
  while (line >> word) {
    double value = 0.0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    // Parsing stops at the first character that does not fit, so the pointer must have reached the
    // end of the word: "1.5x" yields 1.5 but fails here.
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == word.data() + word.size()) << word;
    // A bad word is still stored, as 0.0 if nothing could be parsed, so the numbers after it keep
    // their positions.
    values.push_back(value);
  }
  return values;
}

// Pairs the values as x and y; a last value without a partner is dropped, so 1 2 3 gives only (1,
// 2).
std::vector<Vec> Points(const std::vector<double>& values) {
  std::vector<Vec> points;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) points.push_back({values[i], values[i + 1]});
  return points;
}

InsertParameters Parameters(const std::vector<double>& v) {
  EXPECT_EQ(v.size(), 11u);
  // EXPECT_EQ records a failure but carries on, so this second check is what keeps the indexing
  // below within the list.
  if (v.size() != 11) return {};
  return {{v[0], v[1]},
          {v[2], v[3]},
          v[4],
          v[5],
          v[6],
          static_cast<int>(v[7]),
          static_cast<int>(v[8]),
          v[9],
          v[10]};
}

// Works line by line with a state. The keywords spline, fitspline and insert append an entry and
// open its block, the lines after them fill that newest entry, and end closes it. The keywords
// bulge, ocs and ellipse are complete on one line and are recognised only outside a block.
Reference Read() {
  Reference ref;
  std::ifstream file(std::string(TEST_DATA_DIR) + "/geom/ezdxf_reference.txt");
  EXPECT_TRUE(file) << "ezdxf_reference.txt not readable";
  std::string text;
  enum class In { None, Spline, FitSpline, Insert } in = In::None;
  while (std::getline(file, text)) {
    std::istringstream line(text);
    std::string key;
    if (!(line >> key) || key[0] == '#') continue;
    if (key == "spline" || key == "fitspline" || key == "insert") {
      std::string name;
      line >> name;
      if (key == "spline") {
        ref.splines.push_back({name, {}, {}});
        in = In::Spline;
      } else if (key == "fitspline") {
        ref.fitSplines.push_back({name, {}, {}, {}});
        // The fitspline block reads no degree, so the cubic's is set here.
        ref.fitSplines.back().cubic.degree = 3;
        in = In::FitSpline;
      } else {
        ref.inserts.push_back({name, {}, std::nullopt, {}, {}});
        in = In::Insert;
      }
      continue;
    }
    if (key == "end") {
      in = In::None;
      continue;
    }
    // The numbers are read before the keyword is looked at. Fields are then taken with at(), which
    // throws on a line that is too short instead of reading past its end.
    const std::vector<double> v = Numbers(line);
    if (in == In::Spline) {
      ReferenceSpline& s = ref.splines.back();
      if (key == "degree") s.spline.degree = static_cast<int>(v.at(0));
      if (key == "knots") s.spline.knots = v;
      if (key == "control") s.spline.control = Points(v);
      if (key == "weights") s.spline.weights = v;
      if (key == "point") s.points.push_back({v.at(0), {v.at(1), v.at(2)}});
    } else if (in == In::FitSpline) {
      ReferenceFitSpline& s = ref.fitSplines.back();
      if (key == "fit") s.given.fit = Points(v);
      if (key == "tangents") {
        s.given.startTangent = {v.at(0), v.at(1)};
        s.given.endTangent = {v.at(2), v.at(3)};
        // One line carries both tangents, so both flags are set together.
        s.given.hasStartTangent = s.given.hasEndTangent = true;
      }
      if (key == "knots") s.cubic.knots = v;
      if (key == "control") s.cubic.control = Points(v);
      if (key == "point") s.points.push_back({v.at(0), {v.at(1), v.at(2)}});
    } else if (in == In::Insert) {
      ReferenceInsert& s = ref.inserts.back();
      if (key == "outer") s.outer = Parameters(v);
      if (key == "inner") s.inner = Parameters(v);
      if (key == "line") s.line = LineSegment({v.at(0), v.at(1)}, {v.at(2), v.at(3)});
      if (key == "world") s.world.push_back(LineSegment({v.at(0), v.at(1)}, {v.at(2), v.at(3)}));
    } else if (key == "bulge") {
      ref.bulges.push_back({{v.at(0), v.at(1)}, {v.at(2), v.at(3)}, v.at(4), {v.at(5), v.at(6)}, v.at(7)});
    } else if (key == "ocs") {
      ReferenceOcs o;
      for (int i = 0; i < 3; ++i) {
        // Values 0 to 2 are the normal, 3 to 5 the point, and 6 and 7 the expected place in the
        // world.
        o.normal[i] = v.at(static_cast<std::size_t>(i));
        o.point[i] = v.at(static_cast<std::size_t>(3 + i));
      }
      o.world = {v.at(6), v.at(7)};
      ref.ocs.push_back(o);
    } else if (key == "ellipse") {
      ref.ellipse.push_back({v.at(0), v.at(1), {v.at(2), v.at(3)}});
    }
  }
  return ref;
}

}  // namespace

// Failures inside Read count against whichever test calls first. Later tests get the same
// reference without a new failure, even an empty one, so a test that loops over a list should
// first check its size.
const Reference& LoadReference() {
  static const Reference reference = Read();
  return reference;
}

}  // namespace dxfcut::geom::test
