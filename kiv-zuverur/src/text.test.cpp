#include "text.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kiv_zuverur::text {
namespace {

struct NumberCase {
  double value;
  std::string display;
  const char* debug;
  const char* brief;  // display's digits below 1e16, debug's exponent form past it
};

TEST(Text, DisplayAndDebugForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {3.0, "3", "3.0", "3"},
      {-0.0, "-0", "-0.0", "-0"},
      {0.0, "0", "0.0", "0"},
      {0.3, "0.3", "0.3", "0.3"},
      {-0.5, "-0.5", "-0.5", "-0.5"},
      {1e21, "1000000000000000000000", "1e21", "1e21"},
      {1e16, "10000000000000000", "1e16", "1e16"},
      {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000"},
      {1.5e20, "150000000000000000000", "1.5e20", "1.5e20"},
      {1e-4, "0.0001", "0.0001", "0.0001"},
      {1e-5, "0.00001", "1e-5", "1e-5"},
      {1e-7, "0.0000001", "1e-7", "1e-7"},
      {1.25e-7, "0.000000125", "1.25e-7", "1.25e-7"},
      {123.456, "123.456", "123.456", "123.456"},
      {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN", "NaN"},
      {inf, "inf", "inf", "inf"},
      {-inf, "-inf", "-inf", "-inf"},
      {1e300, std::string(1, '1') + std::string(300, '0'), "1e300", "1e300"},
      {2097152.5, "2097152.5", "2097152.5", "2097152.5"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.debug);
    EXPECT_EQ(display(c.value), c.display);
    EXPECT_EQ(debug(c.value), c.debug);
    EXPECT_EQ(brief(c.value), c.brief);
  }
}

TEST(Text, SmallestSubnormalIsPositionalInDisplayAndExponentInDebug) {
  const std::string d = display(5e-324);
  EXPECT_EQ(d, "0." + std::string(323, '0') + "5");
  EXPECT_EQ(debug(5e-324), "5e-324");
  EXPECT_EQ(debug(1.7976931348623157e308), "1.7976931348623157e308");
}

TEST(Text, ExponentFormHasFixedFractionDigits) {
  EXPECT_EQ(exponent(0.01), "1.000e-2");
  EXPECT_EQ(exponent(1e-9), "1.000e-9");
  EXPECT_EQ(exponent(12345.0), "1.234e4");  // 1.2345 rounds to even at the tie
  EXPECT_EQ(exponent(-2.5e10, 1), "-2.5e10");
  EXPECT_EQ(exponent(0.0), "0.000e0");
  EXPECT_EQ(exponent(1.0, 0), "1e0");
}

TEST(Text, FixedFormRoundsTheExactValue) {
  EXPECT_EQ(fixed(-0.25, 4), "-0.2500");
  EXPECT_EQ(fixed(0.0, 6), "0.000000");
  EXPECT_EQ(fixed(-1e-9, 4), "-0.0000");    // the sign of a value that rounds to zero stays
  EXPECT_EQ(fixed(0.99999999, 6), "1.000000");
  EXPECT_EQ(fixed(0.125, 2), "0.12");      // 0.125 is exact: the tie goes to the even digit
  EXPECT_EQ(fixed(0.3, 20), "0.29999999999999998890");
  EXPECT_EQ(fixed(1.7976931348623157e308, 1).size(), 311u);
  EXPECT_EQ(fixed(std::numeric_limits<double>::quiet_NaN(), 4), "NaN");
}

TEST(Text, ShortestExponentForm) {
  EXPECT_EQ(shortest_exponent(1.4901161138336505e-9), "1.4901161138336505e-9");
  EXPECT_EQ(shortest_exponent(2e-9), "2e-9");
  EXPECT_EQ(shortest_exponent(6.283185307179586), "6.283185307179586e0");
  EXPECT_EQ(shortest_exponent(-1500.0), "-1.5e3");
  EXPECT_EQ(shortest_exponent(0.0), "0e0");
  EXPECT_EQ(shortest_exponent(std::numeric_limits<double>::infinity()), "inf");
}

TEST(Text, QuotedEscapes) {
  EXPECT_EQ(quoted("plain"), "\"plain\"");
  EXPECT_EQ(quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(quoted("\n\r\t"), "\"\\n\\r\\t\"");
  EXPECT_EQ(quoted(std::string_view("\0\x1b", 2)), "\"\\0\\u{1b}\"");
  EXPECT_EQ(quoted("µs"), "\"µs\"");
}

TEST(Text, ExcerptsKeepShortTextAndBoundLongText) {
  const std::string eighty(80, '7');
  struct Case {
    std::string text;
    std::size_t most;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"", 80, ""},
      {eighty, 80, eighty},
      {eighty + "8", 80, eighty + "\xE2\x80\xA6 (81 characters)"},
      {std::string(1000000, '9'), 80, std::string(80, '9') + "\xE2\x80\xA6 (1000000 characters)"},
      // Characters, not bytes: a cut never splits one.
      {"\xCE\xB1\xCE\xB2\xCE\xB3", 2, "\xCE\xB1\xCE\xB2\xE2\x80\xA6 (3 characters)"},
      {"\xCE\xB1\xCE\xB2", 2, "\xCE\xB1\xCE\xB2"},
  };
  for (const Case& c : cases) EXPECT_EQ(excerpt(c.text, c.most), c.shown) << c.text.substr(0, 100);
}

TEST(Text, ShownNamesAreCutAndCannotReorderOrHideTheirText) {
  struct Case {
    std::string name;
    std::string shown;
    std::string quoted;
  };
  const std::vector<Case> cases = {
      {"lab-1", "lab-1", "\"lab-1\""},
      {"\xE5\xAE\x9E\xE9\xAA\x8C\xC3\xA9", "\xE5\xAE\x9E\xE9\xAA\x8C\xC3\xA9", "\"\xE5\xAE\x9E\xE9\xAA\x8C\xC3\xA9\""},
      // A right-to-left override makes "rtl…gnp.exe" read as "rtl…exe.png".
      {"rtl\xE2\x80\xAEgnp.exe", "rtl\\u{202e}gnp.exe", "\"rtl\\u{202e}gnp.exe\""},
      // Isolates, zero-width characters, the byte order mark, C0 and C1
      // controls and the line separator are shown by their escapes too.
      {"a\xE2\x81\xA6" "b\xE2\x80\x8B\xEF\xBB\xBF\xC2\x85\xE2\x80\xA8\n",
       "a\\u{2066}b\\u{200b}\\u{feff}\\u{85}\\u{2028}\\n", "\"a\\u{2066}b\\u{200b}\\u{feff}\\u{85}\\u{2028}\\n\""},
      // A backslash is doubled, so that no name passes for an escaped one; a
      // quote is escaped only between quotes; a byte that is no UTF-8 shows.
      {"a\\u{202e}\"b\xFF", "a\\\\u{202e}\"b\\x{ff}", "\"a\\\\u{202e}\\\"b\\x{ff}\""},
      {std::string(2000000, 'n'), std::string(80, 'n') + "\xE2\x80\xA6 (2000000 characters)",
       "\"" + std::string(80, 'n') + "\xE2\x80\xA6 (2000000 characters)\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_name(c.name), c.shown) << c.name.substr(0, 100);
    EXPECT_EQ(quoted_name(c.name), c.quoted) << c.name.substr(0, 100);
  }
  // A name is cut by its own characters, before any is escaped.
  EXPECT_EQ(shown_name("ab\xE2\x80\xAE" "cd", 3), "ab\\u{202e}\xE2\x80\xA6 (5 characters)");
}

TEST(Text, QuotedCharEscapesQuotesControlsAndLoneBytes) {
  const std::vector<std::pair<char, std::string>> cases = {
      {'W', "'W'"}, {'\'', "'\\''"}, {'\\', "'\\\\'"}, {'\n', "'\\n'"}, {'\x01', "'\\u{1}'"}, {'\xe9', "'\\x{e9}'"}};
  for (const auto& [c, form] : cases) EXPECT_EQ(quoted_char(c), form);
}

TEST(Text, BytesInTheLargestUnitReached) {
  const std::vector<std::pair<double, std::string>> cases = {
      {128.0, "128 bytes"},
      {1023.0, "1023 bytes"},
      {0.0, "0 bytes"},
      {1024.0, "1.0 KiB"},
      {1536.0, "1.5 KiB"},
      {10239.0, "10.0 KiB"},  // 9.999 KiB still takes the decimal
      {10240.0, "10 KiB"},
      {std::ldexp(1.0, 60), "1.0 EiB"},
      {std::ldexp(1.0, 60) - std::ldexp(1.0, 10), "1024 PiB"},
      {std::ldexp(1.5, 70), "1536 EiB"},
      {std::ldexp(3.0, 29), "1.5 GiB"},
  };
  for (const auto& [bytes, words] : cases) EXPECT_EQ(bytes_text(bytes), words) << bytes;
}

TEST(Text, DurationWordsAtTheRateOfTenBillionASecond) {
  // 2^W operations at 10^10 a second.
  const std::vector<std::pair<int, std::string>> powers = {
      {30, "107 ms"},     {35, "3 s"},       {40, "110 s"},          {45, "59 minutes"},
      {50, "31 hours"},   {55, "42 days"},   {60, "3.7e0 years"},    {5, "under a millisecond"},
      {100, "4.0e12 years"}};
  for (const auto& [w, words] : powers) EXPECT_EQ(duration_text(std::ldexp(1.0, w) / 1e10), words) << w;

  const std::vector<std::pair<double, std::string>> edges = {
      {0.000999, "under a millisecond"}, {0.001, "1 ms"},       {0.9994, "999 ms"},   {1.0, "1 s"},
      {119.4, "119 s"},                  {120.0, "2 minutes"},  {7200.0, "2 hours"},  {172800.0, "2 days"},
      {62999999.0, "729 days"},          {63000000.0, "2.0e0 years"}};
  for (const auto& [seconds, words] : edges) EXPECT_EQ(duration_text(seconds), words) << seconds;
}

TEST(Text, DurationOfWorkBeyondTheDoubles) {
  // The time is 2^W first, then divided by the rate: a power of two past the
  // doubles is an infinite time even where the quotient would fit.
  const std::vector<std::pair<double, std::string>> cases = {
      {60.0, "3.7e0 years"},   {45.0, "59 minutes"},  {1023.0, "2.9e290 years"},
      {1024.0, "inf years"},   {1033.0, "inf years"}, {1101.0, "inf years"},
      {std::numeric_limits<double>::infinity(), "inf years"},
  };
  for (const auto& [log2_ops, words] : cases) EXPECT_EQ(duration_of_work(log2_ops, 1e10), words) << log2_ops;
}

TEST(Text, WideDecimalWritesEvery128BitValue) {
  const unsigned __int128 two_to_64 = static_cast<unsigned __int128>(1) << 64;
  EXPECT_EQ(wide_decimal(0), "0");
  EXPECT_EQ(wide_decimal(9), "9");
  EXPECT_EQ(wide_decimal(10), "10");
  EXPECT_EQ(wide_decimal(two_to_64), "18446744073709551616");
  EXPECT_EQ(wide_decimal(~static_cast<unsigned __int128>(0)), "340282366920938463463374607431768211455");
}

TEST(Text, JoinedPutsTheSeparatorBetweenEachTwoParts) {
  struct Case {
    std::vector<std::string> parts;
    std::string separator;
    std::string joined;
  };
  const std::vector<Case> cases = {
      {{}, ", ", ""},
      {{"h"}, ", ", "h"},
      {{"h", "cx", "rz"}, ", ", "h, cx, rz"},
      {{"rz", "sx"}, " and ", "rz and sx"},
      // An empty part still stands between two separators.
      {{"", "a", ""}, "; ", "; a; "},
      {{"a", "b"}, "", "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(c.parts, c.separator), c.joined) << c.joined;
}

TEST(Text, JoinedTakesAnyRangeOfTextsAndShowsOtherPartsThroughAFunction) {
  const std::array<std::string_view, 2> words = {"crn", "iam"};
  EXPECT_EQ(joined(words), "crn, iam");
  EXPECT_EQ(joined(std::set<std::string>{"y", "x"}, " "), "x y");
  const std::vector<std::uint64_t> numbers = {0, 17, 18446744073709551615u};
  EXPECT_EQ(joined(numbers, " ", [](std::uint64_t n) { return std::to_string(n); }), "0 17 18446744073709551615");
}

}  // namespace
}  // namespace kiv_zuverur::text
