// SPDX-License-Identifier: MIT
#include "moves/figures.h"

#include <gtest/gtest.h>

#include <limits>

namespace dxfcut {
namespace {

// A feed of 1e-300 once estimated "about -8 s": the time had overflowed.
TEST(FiguresText, TimeIsNeverNegative) {
  const struct {
    double minutes;
    const char* time;
  } cases[] = {
      {0.0, "about 0 s"},
      {62.0 / 60.0, "about 1 min 2 s"},
      {1e300, "about 277777777777 h 46 min 40 s"},
      {std::numeric_limits<double>::infinity(), "about 277777777777 h 46 min 40 s"},
      {std::numeric_limits<double>::quiet_NaN(), "about 0 s"},
      {-1.0, "about 0 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minutes);
    ProgramFigures figures;
    figures.minutes = c.minutes;
    const std::string text = FiguresText(figures);
    EXPECT_EQ(text.substr(text.find("about")), c.time);
  }
}

}  // namespace
}  // namespace dxfcut
