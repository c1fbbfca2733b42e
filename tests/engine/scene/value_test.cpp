// Arguments of operations called by name arrive as doubles: each converts to the parameter's
// type only when the type holds it exactly, never by a wrap-around or an undefined cast.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "engine/scene/value.h"

namespace engine {
namespace {

using detail::FromValue;

// Each row feeds one double to three target types; an empty optional means the conversion is
// refused. 256 fits an int but not a byte, whose top is 255, and 7.5 fits none of the three
// because its fraction would be lost.
TEST(ValueTest, WholeNumbersConvertOnlyWhenTheTypeHoldsThem) {
  const struct {
    double given;
    std::optional<int> asInt;
    std::optional<std::uint8_t> asByte;
    // The row with 2^63 is one past the largest 64-bit integer. That maximum has no exact double
    // and rounds up to 2^63, so a range check comparing with the rounded limit has to exclude it.
    std::optional<std::int64_t> asLong;
  } cases[] = {
      {7, 7, 7, 7},
      {-3, -3, std::nullopt, -3},
      {255, 255, 255, 255},
      {256, 256, std::nullopt, 256},
      {7.5, std::nullopt, std::nullopt, std::nullopt},
      {2147483647.0, 2147483647, std::nullopt, 2147483647},
      {2147483648.0, std::nullopt, std::nullopt, 2147483648LL},
      {-2147483648.0, -2147483648, std::nullopt, -2147483648LL},
      {-2147483649.0, std::nullopt, std::nullopt, -2147483649LL},
      {9223372036854775808.0, std::nullopt, std::nullopt, std::nullopt},  // 2^63
      {1e300, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FromValue<int>(Value(c.given)), c.asInt) << c.given;
    EXPECT_EQ(FromValue<std::uint8_t>(Value(c.given)), c.asByte) << c.given;
    EXPECT_EQ(FromValue<std::int64_t>(Value(c.given)), c.asLong) << c.given;
  }
  // A boolean counts as a number here, but text is not parsed, even when it spells one.
  EXPECT_EQ(FromValue<int>(Value(true)), 1);
  EXPECT_EQ(FromValue<int>(Value(std::string("7"))), std::nullopt);
}

// Range decides here, not exactness: -3e38 is rounded to the nearest float, while 1e300 lies far
// beyond the largest float, about 3.4e38.
TEST(ValueTest, AFloatArgumentRefusesANumberBeyondAFloat) {
  EXPECT_EQ(FromValue<float>(Value(0.25)), 0.25f);
  EXPECT_EQ(FromValue<float>(Value(-3e38)), -3e38f);
  EXPECT_EQ(FromValue<float>(Value(1e300)), std::nullopt);
  EXPECT_EQ(FromValue<double>(Value(1e300)), 1e300);
}

// A reference parameter is described by the type it refers to, so const std::string& reads simply
// as a string.
TEST(ValueTest, TheExpectedKindNamesTheRange) {
  EXPECT_EQ(detail::ExpectedArgument<int>(), "a whole number from -2147483648 to 2147483647");
  EXPECT_EQ(detail::ExpectedArgument<const std::string&>(), "a string");
  EXPECT_EQ(detail::ExpectedArgument<bool>(), "a boolean");
}

}  // namespace
}  // namespace engine
