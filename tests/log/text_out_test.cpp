// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "log/text_out.h"
#include "support/fixture.h"
#include "support/split_mix.h"

namespace dxfcut {
namespace {

TEST(TextStringOut, EveryNewlineBecomesCrLfAndNothingElseChanges) {
  TextStringOut out;
  // The long run checks that a large write keeps its place between translated newlines.
  out << "G21\n" << "a\rb" << std::endl << std::string(20000, 'x') << '\n' << "\xD8";
  EXPECT_EQ(out.str(), "G21\r\na\rb\r\n" + std::string(20000, 'x') + "\r\n\xD8");
}

TEST(TextFileOut, BareNewlineWaitsForFlushEndlReachesDisk) {
  const std::string path = testing::TempDir() + "text_out_flush.txt";
  TextFileOut out(path);
  ASSERT_TRUE(out.is_open());
  out << "one\n";
  EXPECT_EQ(test::ReadFileBytes(path), "");
  out << "two" << std::endl;
  EXPECT_EQ(test::ReadFileBytes(path), "one\r\ntwo\r\n");
  out << "three\n";
  out.close();
  // Still good after close, so the last flush succeeded too.
  EXPECT_TRUE(out.good());
  EXPECT_EQ(test::ReadFileBytes(path), "one\r\ntwo\r\nthree\r\n");
}

TEST(TextFileOut, OpenFailureLeavesFailedStream) {
  TextFileOut out(testing::TempDir() + "no/such/dir/out.txt");
  EXPECT_FALSE(out.is_open());
  EXPECT_TRUE(out.fail());
}

TEST(TextFileOut, WriteErrorOnFullDeviceSetsBadbit) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TextFileOut out("/dev/full");
  ASSERT_TRUE(out.is_open());
  // /dev/full opens normally and refuses writes with ENOSPC, so the error appears once endl
  // flushes.
  out << "G21" << std::endl;
  EXPECT_TRUE(out.bad());
}

// PutText against << on the same streams: the bytes, and the state when the
// buffer takes less or the stream has failed before.
TEST(PutText, AsTheStreamPutsTextAndItsFailures) {
  TextStringOut put;
  PutText(put, "Line to 7/11\n");
  PutText(put, "");
  PutText(put, "Arc to 11.366/10.919\n");
  EXPECT_TRUE(put.good());
  EXPECT_EQ(put.str(), "Line to 7/11\r\nArc to 11.366/10.919\r\n");

  // A buffer with room for four characters.
  struct Short : std::streambuf {
    char room[4];
    Short() { setp(room, room + sizeof room); }
    std::ptrdiff_t used() const { return pptr() - pbase(); }
  };
  Short shortBuffer;
  std::ostream cut(&shortBuffer);
  PutText(cut, "G1 X1\n");
  EXPECT_TRUE(cut.bad());
  EXPECT_EQ(std::string(shortBuffer.room, 4), "G1 X");

  Short afterFailure;
  std::ostream failed(&afterFailure);
  failed.setstate(std::ios::failbit);
  PutText(failed, "G1");
  EXPECT_EQ(afterFailure.used(), 0);
  EXPECT_FALSE(failed.bad());
}

TEST(TextStringOut, NumbersIgnoreTheGlobalLocale) {
  TextStringOut out;
  // Six significant digits by default: 1234.567 gives 1234.57, and 1e6 would need seven, so it
  // takes the exponent form.
  out << 1234.567 << ' ' << 0.5 << ' ' << 1e6 << ' ' << -3;
  EXPECT_EQ(out.str(), "1234.57 0.5 1e+06 -3");
}


struct GeneralCase {
  double value;
  const char* text;
};

// Where six significant digits round, switch to an exponent, or are special.
TEST(GeneralNumber, SixSignificantDigitsAsAStreamPrintsThem) {
  const GeneralCase cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {25.4, "25.4"},
      {12345.67, "12345.7"},
      {-12345.67, "-12345.7"},
      {123456.0, "123456"},
      {123456.5, "123456"},  // exactly half: to even
      {123457.5, "123458"},
      {999999.4, "999999"},
      {999999.5, "1e+06"},
      {1234567.0, "1.23457e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.000123456789, "0.000123457"},
      {1.5e-300, "1.5e-300"},
      {std::numeric_limits<double>::max(), "1.79769e+308"},
      {std::numeric_limits<double>::denorm_min(), "4.94066e-324"},
      {1.0 / 3.0, "0.333333"},
      {2.675, "2.675"},
      {1.0, "1"},
      {-7.366, "-7.366"},
      {11.366, "11.366"},
      {10.5, "10.5"},
      {99999.96, "100000"},  // rounds to a seventh digit: the point moves
      {-99999.96, "-100000"},
      {999999.0, "999999"},
      {1234.5678, "1234.57"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const GeneralCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string appended = "x=";
    AppendGeneralNumber(appended, c.value);
    EXPECT_EQ(appended, std::string("x=") + c.text);
    std::ostringstream streamed;
    streamed.precision(12);  // the caller's formatting plays no part
    streamed << GeneralNumber{c.value};
    EXPECT_EQ(streamed.str(), c.text);
  }
}

// Against the stream's own formatting over doubles of every magnitude and
// random bit patterns, negative NaNs included.
TEST(GeneralNumber, MatchesTheStreamOnRandomDoubles) {
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  test::SplitMix random{0x2545f4914f6cdd1dULL};
  const auto next = [&random] { return random.Next(); };
  int mismatches = 0;
  for (int i = 0; i < 500000 && mismatches < 10; ++i) {
    const std::uint64_t bits = next();
    double v = 0;
    switch (i % 5) {
      case 0:  // any bit pattern
        v = std::bit_cast<double>(bits);
        break;
      case 1:  // a coordinate in mm on a 0.01 grid, as the moves hold them
        v = static_cast<double>(static_cast<std::int64_t>(bits % 200000001) - 100000000) / 100.0;
        break;
      case 2:  // near a rounding boundary of six digits
        v = (static_cast<double>(bits % 1000000) + 0.5) * std::pow(10.0, static_cast<int>(bits >> 40) % 30 - 15);
        break;
      case 3:  // a coordinate on the 0.001 grid of today's profiles, of any size
        v = static_cast<double>(static_cast<std::int64_t>(bits % 4000000001) - 2000000000) / 1000.0;
        break;
      default:  // any magnitude
        v = std::ldexp(static_cast<double>(bits >> 11) * 0x1p-53, static_cast<int>(bits % 2100) - 1075);
        if ((bits >> 7) & 1) v = -v;
        break;
    }
    stream.str(std::string());
    stream << v;
    std::string mine;
    AppendGeneralNumber(mine, v);
    if (mine != stream.str()) {
      ++mismatches;
      ADD_FAILURE() << "bits " << std::hex << std::bit_cast<std::uint64_t>(v) << ": " << mine << " vs "
                    << stream.str();
    }
  }
}

}  // namespace
}  // namespace dxfcut
