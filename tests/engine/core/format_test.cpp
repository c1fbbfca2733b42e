/*
 * Tests the number-to-text functions through tables that pair an input with the exact string it
 * must give. Custom patterns share one comparison helper, while the fixed, zero-padded, general
 * and minutes-seconds forms loop over tables of their own. The composite tests feed whole strings
 * with placeholders and watch the log as well, because a bad placeholder must stay in the text and
 * report one error. Both of those tests switch stderr logging off before their cases and on again
 * at the end.
 */
#include "engine/core/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PatternCase {
  // A float argument is widened on the way in and keeps its own error: 1.005f arrives as about
  // 1.004999995, yet must still print as 1.01.
  double value;
  const char* pattern;
  const char* expected;
};

// A failed row does not stop the loop, so the message names the value and pattern to tell rows
// apart.
void ExpectPatterns(const std::vector<PatternCase>& cases) {
  for (const PatternCase& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected)
        << c.value << " with \"" << c.pattern << "\"";
}

// Rounding happens once, at the last digit the pattern shows: 0.05 gives 0 under "0" but 0.1 under
// "0.0". A carry may lengthen the number, as when 9.96 becomes 10.0.
TEST(FormatNumber, CustomPatternsRoundHalvesAwayFromZero) {
  const std::vector<PatternCase> cases = {
      {2.5, "0", "3"},          {-2.5, "0", "-3"},        {3.5, "0", "4"},
      {0.5, "0", "1"},          {0.4999, "0", "0"},       {1234.5678, "0", "1235"},
      {0.125, "0.00", "0.13"},  {-0.125, "0.00", "-0.13"}, {0.135, "0.00", "0.14"},
      // Decimals that binary cannot hold exactly round as they read.
      {1.005, "0.00", "1.01"},  {2.675, "0.00", "2.68"},  {1.005f, "0.00", "1.01"},
      {0.1 + 0.2, "0.0", "0.3"}, {3.14159, "0.0", "3.1"}, {9.96, "0.0", "10.0"},
      {99.95, "0.0", "100.0"},  {0.05, "0", "0"},         {0.05, "0.0", "0.1"},
      {12.0, "0.00", "12.00"},  {1e20, "0", "100000000000000000000"},
      {123456789.0, "0", "123456789"}, {0.000001, "0.00", "0.00"},
  };
  ExpectPatterns(cases);
}

// The zeros set a minimum number of integer digits, not a maximum, and the sign is not counted.
// Rounding comes before padding: 4.5 under "00" becomes 5, then 05.
TEST(FormatNumber, ZerosPadAndSignsStayInFront) {
  const std::vector<PatternCase> cases = {
      {5, "00", "05"},     {12, "00", "12"},     {123, "00", "123"},   {-3, "00", "-03"},
      {7, "000", "007"},   {0, "00", "00"},      {4.5, "00", "05"},    {-0.5, "00", "-01"},
      {3.25, "00.0", "03.3"}, {0, "0.0", "0.0"},
  };
  ExpectPatterns(cases);
}

TEST(FormatNumber, ZeroResultsHaveNoMinusSign) {
  const std::vector<PatternCase> cases = {
      {-0.0, "0", "0"}, {-0.4, "0", "0"}, {-0.004, "0.00", "0.00"}, {-0.005, "0.00", "-0.01"},
      {-0.0, "0.00", "0.00"}, {-1e-30, "00", "00"},
  };
  ExpectPatterns(cases);
}

// A # position shows a digit only when there is one to show, so 12 under "0.##" loses the decimal
// point too, and 0.5 under "#.00" has no leading zero. A comma between digits does not group
// thousands.
TEST(FormatNumber, OptionalDigitsAndLiteralText) {
  const std::vector<PatternCase> cases = {
      {12.3456, "0.##", "12.35"}, {12.3, "0.##", "12.3"}, {12, "0.##", "12"},
      {0.5, "#.00", ".50"},       {5, "#0", "5"},         {42, "0 km/h", "42 km/h"},
      {9.5, "x0.0y", "x9.5y"},    {1234, "0,0", "1234"},
  };
  ExpectPatterns(cases);
}

TEST(FormatNumber, SpecialValuesHaveNames) {
  for (const char* pattern : {"0", "0.00", "00", ""}) {
    EXPECT_EQ(FormatNumber(kNaN, pattern), "NaN");
    EXPECT_EQ(FormatNumber(kInf, pattern), "Infinity");
    EXPECT_EQ(FormatNumber(-kInf, pattern), "-Infinity");
  }
  EXPECT_EQ(FormatFixed(kNaN, 2), "NaN");
  EXPECT_EQ(FormatGeneral(-kInf), "-Infinity");
}

// A negative number of decimals counts as zero, so 1.5 with -1 gives 2.
TEST(FormatFixed, ExactDecimals) {
  const std::vector<std::tuple<double, int, const char*>> cases = {
      {3.14159, 2, "3.14"}, {2.5, 0, "3"},     {-1.25, 1, "-1.3"},   {0, 2, "0.00"},
      {-0.001, 2, "0.00"},  {1.5, -1, "2"},    {100, 3, "100.000"},  {0.1 + 0.2, 2, "0.30"},
      {999.999, 2, "1000.00"}, {0.125f, 2, "0.13"},
  };
  for (const auto& [value, decimals, expected] : cases)
    EXPECT_EQ(FormatFixed(value, decimals), expected) << value << " to " << decimals;
}

// Width counts digits only, so -3 at width 2 takes three characters, and a width of zero or less
// adds nothing. LONG_MIN has no positive counterpart in a long, so its digits cannot come from
// simply negating it. The expected text assumes a 64-bit long.
TEST(FormatZeroPadded, PadsTheDigitsNotTheSign) {
  const std::vector<std::tuple<long, int, const char*>> cases = {
      {5, 2, "05"},  {12, 2, "12"}, {-3, 2, "-03"}, {0, 2, "00"}, {123, 2, "123"},
      {7, 0, "7"},   {7, -4, "7"},  {42, 5, "00042"},
      {LONG_MIN, 1, "-9223372036854775808"},
  };
  for (const auto& [value, width, expected] : cases)
    EXPECT_EQ(FormatZeroPadded(value, width), expected) << value << " width " << width;
}

// The switch to exponent form lies between 1e14, still written out, and 1e15. Exponents have at
// least two digits, as in 1.5E-07.
TEST(FormatGeneral, ShortestFormThatReadsBack) {
  const std::vector<std::pair<double, const char*>> cases = {
      {5, "5"},          {0.1f, "0.1"},           {0.1, "0.1"},     {-2.5, "-2.5"},
      {1e20, "1E+20"},   {1.5e-7, "1.5E-07"},     {123456.75, "123456.75"},
      {-0.0, "0"},       {0.00123, "0.00123"},    {1200, "1200"},   {1e15, "1E+15"},
      {1e14, "100000000000000"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(FormatGeneral(value), expected) << value;
  EXPECT_EQ(FormatNumber(0.25, ""), "0.25");
}

// Minutes are not folded into hours, so 125 stays 125; only the seconds are padded.
TEST(FormatMinutesSeconds, MatchesTheCompositePattern) {
  const std::vector<std::tuple<int, int, const char*>> cases = {
      {2, 5, "2:05"}, {0, 0, "0:00"}, {10, 59, "10:59"}, {125, 7, "125:07"},
  };
  for (const auto& [m, s, expected] : cases) {
    EXPECT_EQ(FormatMinutesSeconds(m, s), expected);
    // The casts are needed because a braced list does not allow an int variable to narrow to
    // double.
    EXPECT_EQ(FormatComposite("{0:0}:{1:00}", {double(m), double(s)}), expected);
  }
}

TEST(FormatComposite, PlaceholdersPatternsWidthsAndBraces) {
  struct Case {
    const char* pattern;
    std::vector<double> args;
    const char* expected;
  };
  // A positive width aligns right and a negative one left: 3.14 as {0,5:0.0} becomes 3.1 with two
  // spaces before it. Doubled braces stand for one literal brace.
  const std::vector<Case> cases = {
      {"{0:0}:{1:00}", {2, 5}, "2:05"},
      {"Score {0}", {12}, "Score 12"},
      {"{1}-{0}", {1, 2}, "2-1"},
      {"{{{0}}}", {7}, "{7}"},
      {"{0,5:0.0}|", {3.14}, "  3.1|"},
      {"{0,-4}|", {7}, "7   |"},
      {"{0:0.00} km", {1.005}, "1.01 km"},
      {"x{0}{0}", {3}, "x33"},
      {"no placeholders", {}, "no placeholders"},
      {"{0:0}", {-0.2}, "0"},
  };
  log::SetStderrEnabled(false);
  // One capture spans the whole table, since no row here may log anything.
  CaptureLog capture;
  for (const Case& c : cases)
    EXPECT_EQ(FormatComposite(c.pattern, std::span<const double>(c.args)), c.expected) << c.pattern;
  EXPECT_TRUE(capture.Lines().empty());
  log::SetStderrEnabled(true);
}

TEST(FormatComposite, BadPlaceholdersAreLoggedAndKept) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // Each row gets the single argument 1, so indexes 1 and 2 are out of range. In the last row {0}
  // is still filled in although {1} fails.
  const std::vector<Case> cases = {
      {"{2}", "{2}"}, {"a{x}b", "a{x}b"}, {"{0", "{0"}, {"}", "}"}, {"{}", "{}"},
      {"{0,x}", "{0,x}"}, {"{-1}", "{-1}"}, {"ok {0} {1}", "ok 1 {1}"},
  };
  log::SetStderrEnabled(false);
  for (const Case& c : cases) {
    // A new capture for each row keeps the count of one line from including earlier rows.
    CaptureLog capture;
    EXPECT_EQ(FormatComposite(c.pattern, {1}), c.expected) << c.pattern;
    const std::vector<LogLine> lines = capture.Lines();
    // This must be an ASSERT, as the lines below read the first element.
    ASSERT_EQ(lines.size(), 1u) << c.pattern;
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(lines[0].text.rfind("format: ", 0), 0u) << lines[0].text;
  }
  log::SetStderrEnabled(true);
}

TEST(ToDecimalString, PlainDigitsWithoutGrouping) {
  EXPECT_EQ(ToDecimalString(0), "0");
  EXPECT_EQ(ToDecimalString(-42), "-42");
  EXPECT_EQ(ToDecimalString(1234567), "1234567");
  EXPECT_EQ(ToDecimalString(LONG_MAX), "9223372036854775807");
}

}  // namespace
}  // namespace engine
