// SPDX-License-Identifier: MIT
// Every arc of the grbl profile's programs passes GRBL 1.1's own check of an
// arc in centre-offset form (gcode.c, "error:33"), over
// thousands of random arcs from 0.5 mm to 2 m radius up to 3 m from the origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/profile_options.h"
#include "dxf/reader.h"
#include "gcode/writer.h"
#include "log/text_out.h"
#include "path/builder.h"
#include "profile/find.h"
#include "support/fixture.h"
#include "support/recording_ui.h"

namespace dxfcut {
namespace {

constexpr int kArcs = 4000;

// Uniform in [0, 1) from the generator's bits, the same on every library
// (std::uniform_real_distribution is not).
double Unit(std::mt19937_64& random) { return static_cast<double>(random() >> 11) * 0x1p-53; }

std::string Number(double v) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), v);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

struct RandomArc {
  double radius = 0.0;  // mm
  bool overHalfTurn = false;  // the modern reading cuts it as two halves
};

// One cutting line from the origin: a LINE to an end of each arc, the arc,
// a LINE from its other end to the next. In inches, as $INSUNITS 1 says;
// radii log-uniform, so that small arcs, where two decimals fail, are many.
std::string RandomArcDrawing(std::uint64_t seed, std::vector<RandomArc>& arcs) {
  std::mt19937_64 random(seed);
  std::ostringstream dxf;
  dxf << "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n1\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  double x = 0.0;
  double y = 0.0;
  const auto line = [&dxf](double x0, double y0, double x1, double y1) {
    dxf << "0\nLINE\n8\n1\n10\n" << Number(x0) << "\n20\n" << Number(y0) << "\n11\n" << Number(x1) << "\n21\n"
        << Number(y1) << '\n';
  };
  constexpr double kRad = std::numbers::pi / 180.0;
  for (int n = 0; n < kArcs; ++n) {
    const double radius = 0.5 * std::pow(2000.0 / 0.5, Unit(random));
    // The whole circle within 3 m of the origin.
    const double reach = (3000.0 - radius) * std::sqrt(Unit(random));
    const double bearing = 2.0 * std::numbers::pi * Unit(random);
    const double cx = reach * std::cos(bearing);
    const double cy = reach * std::sin(bearing);
    const double startAngle = 360.0 * Unit(random);
    double endAngle = startAngle;
    // Ends closer than the builder's 0.2 mm make an ambiguous junction.
    while (std::fabs(std::cos(endAngle * kRad) - std::cos(startAngle * kRad)) * radius +
               std::fabs(std::sin(endAngle * kRad) - std::sin(startAngle * kRad)) * radius <
           0.3) {
      endAngle = std::fmod(startAngle + 1.0 + 358.0 * Unit(random), 360.0);
    }
    const bool reversed = Unit(random) < 0.5;  // entered at its end: a G2
    const double entry = (reversed ? endAngle : startAngle) * kRad;
    const double exit = (reversed ? startAngle : endAngle) * kRad;
    const double in = 1.0 / 25.4;
    line(x, y, (cx + radius * std::cos(entry)) * in, (cy + radius * std::sin(entry)) * in);
    dxf << "0\nARC\n8\n1\n10\n" << Number(cx * in) << "\n20\n" << Number(cy * in) << "\n40\n" << Number(radius * in)
        << "\n50\n" << Number(startAngle) << "\n51\n" << Number(endAngle) << '\n';
    x = (cx + radius * std::cos(exit)) * in;
    y = (cy + radius * std::sin(exit)) * in;
    arcs.push_back({radius, std::fmod(endAngle - startAngle + 360.0, 360.0) > 180.0});
  }
  dxf << "0\nENDSEC\n0\nEOF\n";
  return dxf.str();
}

// The program of the drawing under the profile, as the converter makes it.
std::string Program(const std::string& dxf, const Profile& profile) {
  Drawing drawing;
  NullLog noLog;
  NullUi noScreen;
  const Reports quiet{noLog, noScreen};
  std::istringstream in(dxf);
  Findings found = ReadDrawing(drawing, in, quiet, ReadOptionsFor(profile));
  const Planned planned = BuildCuttingLine(drawing, quiet);  // after the reading
  found |= planned.findings;
  EXPECT_FALSE(HasErrors(found)) << "the random drawing is no clean cutting line";
  std::ostringstream out;
  WriteGCode(drawing, planned.plan, out, quiet, ProgramOptionsFor(profile, drawing));
  return out.str();
}

struct ArcCheck {
  int arcs = 0;
  float largestDifference = 0.0f;  // mm, of the radii to the start and to the end
  std::vector<int> rejected;       // 0-based, in program order
  std::string firstRejected;       // the line, and where it went wrong
};

// GRBL's parser, in the single-precision floats it computes in: the arc
// starts where the previous move ended, its centre is the start plus (I, J);
// it is rejected when the radius to the end differs from the radius to the
// start by more than 0.005 mm and by more than 0.1 % of that radius, or by
// more than 0.5 mm. Words are parsed correctly rounded to float here, where
// GRBL's own read_float may differ in the last bit.
ArcCheck CheckArcsAsGrbl(const std::string& program) {
  ArcCheck check;
  float px = 0.0f;  // GRBL starts at machine zero
  float py = 0.0f;
  std::istringstream lines(program);
  for (std::string text; std::getline(lines, text);) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    int motion = -1;
    bool hasX = false, hasY = false, hasI = false, hasJ = false;
    float x = px, y = py, i = 0.0f, j = 0.0f;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
      float value = 0.0f;
      const auto [end, error] = std::from_chars(word.data() + 1, word.data() + word.size(), value);
      EXPECT_TRUE(error == std::errc() && end == word.data() + word.size()) << text;
      switch (word[0]) {
        case 'G':
          if (value == 0.0f || value == 1.0f || value == 2.0f || value == 3.0f) motion = static_cast<int>(value);
          break;
        case 'X':
          x = value;
          hasX = true;
          break;
        case 'Y':
          y = value;
          hasY = true;
          break;
        case 'I':
          i = value;
          hasI = true;
          break;
        case 'J':
          j = value;
          hasJ = true;
          break;
        default:
          break;
      }
    }
    if (motion < 0 || !(hasX || hasY)) continue;
    if (motion >= 2) {
      const int arc = check.arcs++;
      EXPECT_TRUE(hasI && hasJ) << text;
      const float dx = x - px - i;  // the end, from the centre
      const float dy = y - py - j;
      const float endRadius = std::sqrt(dx * dx + dy * dy);
      const float startRadius = std::sqrt(i * i + j * j);
      const float delta = std::fabs(endRadius - startRadius);
      check.largestDifference = std::max(check.largestDifference, delta);
      if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * startRadius)) {
        if (check.rejected.empty()) {
          check.firstRejected = text + " after X" + Number(px) + " Y" + Number(py) + ": radius " +
                                Number(startRadius) + " to the start, " + Number(endRadius) + " to the end";
        }
        check.rejected.push_back(arc);
      }
    }
    px = x;
    py = y;
  }
  return check;
}

Profile Bundled(const char* name) {
  ProfileResult found = FindProfile(name, {PROFILES_DIR});
  EXPECT_TRUE(found.profile.has_value()) << name;
  return found.profile ? *found.profile : ClassicProfile();
}

TEST(GrblArcRule, NoArcOfTheGrblProfileIsRejected) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<RandomArc> arcs;
    const std::string program = Program(RandomArcDrawing(seed, arcs), Bundled("grbl"));
    const ArcCheck check = CheckArcsAsGrbl(program);
    const auto halves = std::count_if(arcs.begin(), arcs.end(), [](const RandomArc& arc) { return arc.overHalfTurn; });
    EXPECT_EQ(check.arcs, kArcs + halves);  // none was written as a straight move
    EXPECT_EQ(check.rejected.size(), 0u) << check.firstRejected;
    // Within the 0.005 mm on their own, without the allowance for large radii.
    EXPECT_LT(check.largestDifference, 0.005f);
    std::cout << "grbl, seed " << seed << ": largest difference of the radii " << check.largestDifference << " mm\n";
  }
}

// The reason for the grbl profile: two decimals move an arc's end off its
// circle by up to 0.007 mm, which GRBL refuses on small arcs. The cutting
// line runs through the arcs in drawing order, so the n-th arc of the
// program is the n-th drawn.
TEST(GrblArcRule, ClassicTwoDecimalProgramsFailItOnSmallArcs) {
  std::vector<RandomArc> arcs;
  const std::string dxf = RandomArcDrawing(1, arcs);
  const ArcCheck check = CheckArcsAsGrbl(Program(dxf, ClassicProfile()));
  EXPECT_EQ(check.arcs, kArcs);
  EXPECT_GT(check.rejected.size(), std::size_t{kArcs / 50}) << "two decimals pass: is the check still GRBL's?";

  const double bands[] = {0.5, 5, 10, 100, 2000};
  int drawn[4] = {};
  int rejected[4] = {};
  const auto band = [&bands](double radius) {
    int b = 0;
    while (b < 3 && radius >= bands[b + 1]) ++b;
    return b;
  };
  for (const RandomArc& arc : arcs) ++drawn[band(arc.radius)];
  for (const int n : check.rejected) ++rejected[band(arcs[static_cast<std::size_t>(n)].radius)];
  EXPECT_GT(rejected[0], drawn[0] / 10);
  std::cout << "classic, rejected by GRBL's arc check:";
  for (int b = 0; b < 4; ++b) {
    std::cout << ' ' << bands[b] << "-" << bands[b + 1] << " mm: " << rejected[b] << " of " << drawn[b] << ';';
  }
  std::cout << "\nfirst: " << check.firstRejected << '\n';
}

// The profiles of real machines through the whole conversion (kerf, tabs,
// passes): every arc of every example's program is one GRBL takes. The
// plate's missing block is an error on purpose; what is written is sound.
TEST(GrblArcRule, TheProfilesOfRealMachinesOnEveryExample) {
  for (const char* name : {"grbl-laser", "grbl-router", "linuxcnc-plasma"}) {
    for (const char* example : {"bracket", "flange", "plate", "slot"}) {
      SCOPED_TRACE(std::string(name) + " " + example);
      test::ScratchDir dir;
      test::RecordingUi screen;
      test::CapturedRunLog log;
      ConversionState state;
      Converter converter{state, screen, log.stream(), "run.log"};
      converter.SetProfile(Bundled(name));
      const OpenResult opened = converter.OpenDrawing(EXAMPLES_DIR "/" + std::string(example) + ".dxf");
      EXPECT_EQ(opened, std::string(example) == "plate" ? OpenResult::ConvertedWithErrors : OpenResult::Converted);
      std::stringbuf out;
      ASSERT_EQ(converter.SaveProgramTo(out, "part.nc"), SaveResult::Saved);
      const ArcCheck check = CheckArcsAsGrbl(out.str());
      EXPECT_GT(check.arcs, 0);
      EXPECT_EQ(check.rejected.size(), 0u) << check.firstRejected;
    }
  }
}

}  // namespace
}  // namespace dxfcut
