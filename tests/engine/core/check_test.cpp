// ENGINE_CHECK stays on in every build type (this suite runs in RelWithDebInfo, NDEBUG set).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/check.h"
#include "engine/core/log.h"

namespace engine::testing {
namespace {

TEST(EngineCheck, AHeldConditionIsEvaluatedOnceAndLetsTheProgramOn) {
  int evaluated = 0;
  ENGINE_CHECK(++evaluated == 1, "evaluated once");
  EXPECT_EQ(evaluated, 1);
}

TEST(EngineCheckDeathTest, ABrokenConditionLogsItsPlaceAndWhyAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int line = __LINE__ + 3;
  const std::string expected = "\\[error\\] check failed at tests/engine/core/check_test.cpp:" +
                               std::to_string(line) + ": the wheel count is even \\(3 % 2 == 0\\)";
  EXPECT_DEATH(ENGINE_CHECK(3 % 2 == 0, "the wheel count is even"), expected);
}

}  // namespace
}  // namespace engine::testing
