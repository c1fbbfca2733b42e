/*
 * Fixes the conventions and edge cases of the engine's math functions. Rotations come first: Euler
 * angles are turned into quaternions and applied to axis vectors with known answers, then read
 * back, and rotations built from directions are checked the same way. Comparisons go through
 * VecNear, which rejects non-finite results, and SameRotation, which accepts either sign of a
 * quaternion. Angle folding, rounding, interpolation, projection and noise follow, with
 * zero-length, NaN and infinite input where it matters.
 */
#include "engine/core/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/engine/core/math_expect.h"

namespace engine {
namespace {

using test::SameRotation;
using test::VecNear;

// --- Conventions: which way the angles turn ---------------------------------------------------

struct TurnCase {
  // Printed through SCOPED_TRACE when the row fails.
  const char* what;
  // Degrees, with pitch in x, yaw in y and roll in z.
  Vec3 euler;
  Vec3 input;
  Vec3 expected;
};

// Roll is applied first, then pitch, then yaw. For pitch 30 and yaw 90, forward (0, 0, 1) tips to
// (0, -0.5, 0.866), and the yaw then carries its z part onto x, giving (0.866, -0.5, 0).
TEST(MathConventions, EulerAnglesTurnTheAgreedWay) {
  const std::vector<TurnCase> cases = {
      {"yaw +90 turns forward to right", {0, 90, 0}, Vec3Forward(), Vec3Right()},
      {"yaw -90 turns forward to left", {0, -90, 0}, Vec3Forward(), Vec3Left()},
      {"yaw 180 turns forward to back", {0, 180, 0}, Vec3Forward(), Vec3Back()},
      {"pitch +90 tips forward down", {90, 0, 0}, Vec3Forward(), Vec3Down()},
      {"pitch +90 tips up to forward", {90, 0, 0}, Vec3Up(), Vec3Forward()},
      {"roll +90 turns up to left", {0, 0, 90}, Vec3Up(), Vec3Left()},
      {"roll +90 turns right to up", {0, 0, 90}, Vec3Right(), Vec3Up()},
      // The order: pitch before yaw, so a pitched-down forward stays down when yawed ...
      {"pitch then yaw", {90, 90, 0}, Vec3Forward(), Vec3Down()},
      {"pitch 30 then yaw 90", {30, 90, 0}, Vec3Forward(), {0.8660254f, -0.5f, 0}},
      // ... and roll before pitch: right rolls to up, which then pitches to forward.
      {"roll then pitch", {90, 0, 90}, Vec3Right(), Vec3Forward()},
      {"roll then yaw", {0, 90, 90}, Vec3Up(), Vec3Forward()},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(VecNear(QuatFromEuler(c.euler) * c.input, c.expected));
  }
}

// An axis of any length works, and a zero axis gives no turn at all. SignedAngle is positive for a
// turn in the direction AngleAxis makes about the same axis: forward to right about up is +90,
// just like a yaw of +90.
TEST(MathConventions, AngleAxisAgreesWithEulerAndSignedAngle) {
  EXPECT_TRUE(SameRotation(AngleAxis(90, Vec3Up()), QuatFromEuler({0, 90, 0})));
  EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 5, 0}), QuatFromEuler({0, 90, 0})));  // unnormalised
  EXPECT_TRUE(SameRotation(AngleAxis(30, Vec3Right()), QuatFromEuler({30, 0, 0})));
  EXPECT_TRUE(SameRotation(AngleAxis(45, Vec3Zero()), QuatIdentity()));
  EXPECT_FLOAT_EQ(SignedAngle(Vec3Forward(), Vec3Right(), Vec3Up()), 90.0f);
  EXPECT_FLOAT_EQ(SignedAngle(Vec3Forward(), Vec3Left(), Vec3Up()), -90.0f);
  EXPECT_FLOAT_EQ(SignedAngle(Vec3Forward(), Vec3Down(), Vec3Right()), 90.0f);
}

// --- Euler angles <-> quaternions -------------------------------------------------------------

Vec3 Canonical(Vec3 e) {
  // The inner fmod keeps the sign, so 360 is added before the second one: -10 becomes 350. For an
  // input of 0 the outer fmod brings 360 back to 0.
  auto wrap = [](float a) { return std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f); };
  return {wrap(e.x), wrap(e.y), wrap(e.z)};
}

TEST(EulerAngles, ReadBackTheAnglesThatBuiltTheRotation) {
  // Pitch strictly between -90 and 90 makes the angles unique, so they must come back as given.
  const std::vector<Vec3> cases = {
      {0, 0, 0},     {10, 20, 30},   {-10, -20, -30}, {45, 135, 300}, {0, 90, 0},
      {0, 180, 0},   {0, 270, 0},    {0, 0, 90},      {0, 0, 180},    {0, 0, 270},
      {60, 200, 10}, {-60, 359, 1},  {89, 12, 34},    {-89, 300, 200}, {1e-3f, 1e-3f, 1e-3f}};
  for (Vec3 e : cases) {
    SCOPED_TRACE(test::Show(e));
    const Vec3 back = EulerFromQuat(QuatFromEuler(e));
    // The angles are read back in the range from 0 up to 360, so a pitch of -10 is expected as
    // 350.
    const Vec3 want = Canonical(e);
    for (int i = 0; i < 3; ++i) {
      // 0 and 359.999 are the same angle.
      EXPECT_NEAR(std::fabs(DeltaAngle(back[i], want[i])), 0.0f, 2e-3f) << "component " << i;
      // DeltaAngle would accept -10 in place of 350, so the range needs its own check.
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
}

// Compares rotations rather than angles, because outside pitches of -90 to 90 a different set of
// three angles can describe the same turn.
TEST(EulerAngles, RoundTripKeepsTheRotationEverywhereIncludingGimbalLock) {
  std::vector<float> pitches = {0, 90, 180, 270, -90, 45, 135, 300};
  // Adds pitches from 0.1 down to 0.0001 degrees on both sides of straight up and straight down,
  // where yaw and roll become almost indistinguishable and precision is easily lost.
  for (float near : {90.0f, -90.0f, 270.0f})
    for (float offset : {-0.1f, -0.01f, -0.001f, -1e-4f, 1e-4f, 0.001f, 0.01f, 0.1f})
      pitches.push_back(near + offset);
  const float others[] = {0, 90, 180, 270, 37, 123, 311, 359.5f};
  for (float pitch : pitches)
    for (float yaw : others)
      for (float roll : others) {
        const Quat q = QuatFromEuler({pitch, yaw, roll});
        const Vec3 e = EulerFromQuat(q);
        // The tolerance is a hundred times tighter than the default. ASSERT ends the test at the
        // first bad combination instead of reporting many of the 2048.
        ASSERT_TRUE(SameRotation(QuatFromEuler(e), q, 1e-4))
            << "euler " << test::Show({pitch, yaw, roll}) << " read back as " << test::Show(e);
        for (int i = 0; i < 3; ++i) {
          ASSERT_GE(e[i], 0.0f);
          ASSERT_LT(e[i], 360.0f);
        }
      }
}

// When yaw and roll turn about the same line, only their sum or difference is defined, so roll
// reads as 0. With yaw 30 and roll 40, pitch +90 gives 30 - 40 = -10, read as 350, and pitch -90
// gives 30 + 40 = 70.
TEST(EulerAngles, GimbalLockPutsTheWholeTurnInYaw) {
  struct Case {
    Vec3 euler;
    Vec3 expected;
  };
  // At pitch +90 a roll is the same as a negative yaw; at pitch -90 the same as a positive one.
  const std::vector<Case> cases = {
      {{90, 30, 40}, {90, 350, 0}},
      {{90, 0, 0}, {90, 0, 0}},
      {{-90, 30, 40}, {270, 70, 0}},
      {{270, 100, 0}, {270, 100, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Show(c.euler));
    EXPECT_TRUE(VecNear(EulerFromQuat(QuatFromEuler(c.euler)), c.expected, 2e-3f));
  }
}

// A quaternion of zero length or with a NaN part describes no rotation, and must give zero angles
// rather than pass NaN on.
TEST(EulerAngles, BadQuaternionsReadAsZero) {
  EXPECT_TRUE(VecNear(EulerFromQuat(Quat(0, 0, 0, 0)), Vec3Zero()));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(VecNear(EulerFromQuat(Quat(nan, 0, 0, 0)), Vec3Zero()));
  // Not normalised: same rotation as the unit quaternion.
  const Quat q = QuatFromEuler({10, 20, 30});
  EXPECT_TRUE(VecNear(EulerFromQuat(q * 3.0f), {10, 20, 30}, 1e-3f));
}

// --- Building rotations from directions -------------------------------------------------------

TEST(LookRotation, FacesTheDirectionWithUpKeptUp) {
  struct Case {
    Vec3 forward, up;
    Vec3 expectedEuler;
  };
  // Forward need not have unit length. In the last row up must point right; since a roll of +90
  // turns up to the left, this takes -90, read as 270.
  const std::vector<Case> cases = {
      {Vec3Forward(), Vec3Up(), {0, 0, 0}},
      {Vec3Right(), Vec3Up(), {0, 90, 0}},
      {Vec3Back(), Vec3Up(), {0, 180, 0}},
      {{-3, 0, 0}, Vec3Up(), {0, 270, 0}},
      {{0, -1, 1}, Vec3Up(), {45, 0, 0}},  // looking down is positive pitch
      {Vec3Forward(), Vec3Right(), {0, 0, 270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::Show(c.forward) + " up " + test::Show(c.up));
    const Quat q = LookRotation(c.forward, c.up);
    EXPECT_TRUE(VecNear(q * Vec3Forward(), glm::normalize(c.forward)));
    // The forward check leaves the roll around that direction open; this comparison settles it.
    EXPECT_TRUE(SameRotation(q, QuatFromEuler(c.expectedEuler)));
  }
}

// With no direction to face, the result is the identity. When up is parallel to forward their
// cross product is zero and gives no sideways axis, so the roll is left open and only the facing
// direction and unit length are checked.
TEST(LookRotation, DegenerateInputGivesAUsableRotation) {
  EXPECT_TRUE(SameRotation(LookRotation(Vec3Zero()), QuatIdentity()));
  for (Vec3 forward : {Vec3Up(), Vec3Down(), Vec3(0, 1e-3f, 0)}) {
    SCOPED_TRACE(test::Show(forward));
    const Quat q = LookRotation(forward, Vec3Up());  // up parallel to forward
    EXPECT_TRUE(VecNear(q * Vec3Forward(), glm::normalize(forward)));
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
}

// Opposite directions are the hard rows: their cross product is zero, and a half turn about any
// perpendicular axis would do. A zero vector gives no turn.
TEST(FromToRotation, TurnsOneDirectionOntoTheOther) {
  const std::vector<std::pair<Vec3, Vec3>> cases = {
      {Vec3Forward(), Vec3Right()}, {Vec3Up(), {1, 1, 0}},      {{1, 2, 3}, {-3, 0.5f, 2}},
      {Vec3Forward(), Vec3Back()},  {Vec3Up(), Vec3Down()},     {Vec3Right(), Vec3Left()},
      {{1, 1, 1}, {-1, -1, -1}},    {Vec3Right(), {2, 0, 0}},
  };
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(test::Show(from) + " -> " + test::Show(to));
    const Quat q = FromToRotation(from, to);
    EXPECT_TRUE(VecNear(q * glm::normalize(from), glm::normalize(to)));
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
  // The shortest turn: a vector perpendicular to both stays put.
  EXPECT_TRUE(VecNear(FromToRotation(Vec3Forward(), Vec3Right()) * Vec3Up(), Vec3Up()));
  EXPECT_TRUE(SameRotation(FromToRotation(Vec3Zero(), Vec3Up()), QuatIdentity()));
}

// Between yaw 10 and yaw 350 the short way passes through 0, not 180. Negating b leaves its
// rotation unchanged, so the midpoint must not change either. Factors beyond 0 and 1 stop at the
// ends.
TEST(Slerp, ClampsAndTakesTheShortWay) {
  const Quat a = QuatFromEuler({0, 10, 0});
  const Quat b = QuatFromEuler({0, 350, 0});
  EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), QuatIdentity()));
  EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), QuatIdentity()));
  EXPECT_TRUE(SameRotation(Slerp(a, b, 2.0f), b));
  EXPECT_TRUE(SameRotation(Slerp(a, b, -1.0f), a));
}

// --- Angles -----------------------------------------------------------------------------------

TEST(Angles, AngleIsUnsignedAndPreciseForSmallTurns) {
  EXPECT_FLOAT_EQ(Angle(Vec3Forward(), Vec3Right()), 90.0f);
  EXPECT_FLOAT_EQ(Angle(Vec3Forward(), Vec3Back()), 180.0f);
  EXPECT_FLOAT_EQ(Angle(Vec3Forward(), {0, 0, 5}), 0.0f);
  EXPECT_FLOAT_EQ(Angle(Vec3Zero(), Vec3Up()), 0.0f);
  // The cosine of 0.01 degrees is only about 1.5e-8 below 1, which a float rounds to 1, so taking
  // acos of the dot product would give 0.
  const Vec3 nudged = AngleAxis(0.01f, Vec3Up()) * Vec3Forward();
  EXPECT_NEAR(Angle(Vec3Forward(), nudged), 0.01f, 1e-4f);
}

// The range includes -180 but not 180, so 180 and 540 both give -180, while 725 loses two full
// turns and gives 5.
TEST(Angles, FixDegreesFoldsIntoMinus180To180) {
  const std::vector<std::pair<float, float>> cases = {
      {-540, -180}, {-180, -180}, {179.9f, 179.9f}, {180, -180}, {360, 0},     {725, 5},
      {-181, 179},  {540, -180},  {0, 0},           {-0.25f, -0.25f}, {1080.5f, 0.5f},
      {-359.5f, 0.5f}, {1e-6f, 1e-6f}, {179.99998f, 179.99998f},
  };
  for (const auto& [in, out] : cases)
    EXPECT_FLOAT_EQ(FixDegrees(in), out) << "FixDegrees(" << in << ")";
  // A value just below -180 folds to just below 180, never to 180 itself.
  const float justBelow = std::nextafter(-180.0f, -200.0f);
  // A strict comparison is needed because EXPECT_FLOAT_EQ allows a few units in the last place and
  // would accept 180.
  EXPECT_LT(FixDegrees(justBelow), 180.0f);
}

// The result is the second angle minus the first. Unlike FixDegrees, an exact half turn comes out
// as +180, even from 90 to -90, where the plain difference is -180.
TEST(Angles, DeltaAngleIsTheShortestSignedDifference) {
  const std::vector<std::tuple<float, float, float>> cases = {
      {0, 90, 90}, {0, 270, -90}, {350, 10, 20}, {10, 350, -20},
      {0, 180, 180}, {720, 0, 0}, {-10, 10, 20}, {90, -90, 180},
  };
  for (const auto& [a, b, d] : cases)
    EXPECT_FLOAT_EQ(DeltaAngle(a, b), d) << "DeltaAngle(" << a << ", " << b << ")";
}

// --- Scalars ----------------------------------------------------------------------------------

TEST(Rounding, HalvesGoToEven) {
  // Differs from the text formatting functions, which round halves away from zero. At 8388609
  // floats have no fraction bits, and adding 0.5 before a floor would give 8388610.
  const std::vector<std::pair<float, float>> cases = {
      {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-1.5f, -2}, {-2.5f, -2},
      {0.49f, 0}, {2.51f, 3}, {-2.51f, -3}, {7, 7}, {8388609.0f, 8388609.0f},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(RoundHalfEven(in), out) << "RoundHalfEven(" << in << ")";
    EXPECT_EQ(RoundToInt(in), static_cast<int>(out)) << "RoundToInt(" << in << ")";
  }
  EXPECT_EQ(RoundHalfEven(-0.5f), 0.0f);
  // Negative zero compares equal to zero, so its sign has to be tested separately.
  EXPECT_TRUE(std::signbit(RoundHalfEven(-0.5f)));
}

// Converting a float outside the int range is undefined in C++, so values too large stop at
// INT_MAX or INT_MIN and NaN becomes 0.
TEST(Rounding, IntConversionsAreDefinedForAnyFloat) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(RoundToInt(nan), 0);
  EXPECT_EQ(RoundToInt(1e20f), INT_MAX);
  EXPECT_EQ(FloorToInt(-inf), INT_MIN);
  EXPECT_EQ(CeilToInt(inf), INT_MAX);
  EXPECT_EQ(FloorToInt(-0.5f), -1);
  EXPECT_EQ(CeilToInt(-0.5f), 0);
  EXPECT_EQ(FloorToInt(2.0f), 2);
  EXPECT_EQ(CeilToInt(2.001f), 3);
}

// InverseLerp also accepts ends in falling order, and returns 0 when both ends are equal.
TEST(Scalars, InterpolationClampsWhereItShould) {
  EXPECT_FLOAT_EQ(Lerp(0, 10, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Lerp(0, 10, 1.5f), 10);
  EXPECT_FLOAT_EQ(Lerp(0, 10, -1), 0);
  EXPECT_FLOAT_EQ(LerpUnclamped(0, 10, 1.5f), 15);
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 15), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(20, 10, 15), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 30), 1);
  EXPECT_FLOAT_EQ(InverseLerp(5, 5, 7), 0);  // no division by zero
  EXPECT_FLOAT_EQ(Clamp01(-2), 0);
  EXPECT_FLOAT_EQ(Clamp01(0.3f), 0.3f);
}

// The last argument is the largest step, and its direction comes from the target. The vector form
// measures the whole distance: (0, 3, 4) is 5 away, so a step of 10 lands exactly on it.
TEST(Scalars, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(MoveTowards(0, 2, 3), 2);
  EXPECT_FLOAT_EQ(MoveTowards(0, -10, 3), -3);
  EXPECT_TRUE(VecNear(MoveTowards(Vec3Zero(), {0, 0, 10}, 4), {0, 0, 4}));
  EXPECT_TRUE(VecNear(MoveTowards(Vec3Zero(), {0, 3, 4}, 10), {0, 3, 4}));
  EXPECT_TRUE(VecNear(MoveTowards(Vec3One(), Vec3One(), 0), Vec3One()));  // no 0/0
}

// A gap of 0.5 passes at a million while 0.001 fails at 1. The fixed floor is what lets 0 match
// 1e-7, since a purely relative limit would shrink along with the values.
TEST(Scalars, ApproximatelyIsRelativeWithAFloorNearZero) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_TRUE(Approximately(0.0f, 1e-7f));
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Approximately(0.0f, 1e-5f));
}

// --- Vectors ----------------------------------------------------------------------------------

TEST(Vectors, ProjectOnPlaneRemovesTheNormalPart) {
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, Vec3Up()), {1, 0, 3}));
  // Neither the length nor the sign of the normal matters, and a zero normal removes nothing.
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, {0, -4, 0}), {1, 0, 3}));
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 1, 0}, {1, 1, 0}), Vec3Zero()));
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, Vec3Zero()), {1, 2, 3}));
  EXPECT_FLOAT_EQ(Distance({1, 2, 3}, {1, 5, 7}), 5.0f);
  EXPECT_TRUE(VecNear(SafeNormalize(Vec3Zero()), Vec3Zero()));
}


// --- Noise ------------------------------------------------------------------------------------

TEST(PerlinNoise, StaysInZeroToOneIsHalfOnTheLatticeAndMovesSmoothly) {
  float lowest = 1, highest = 0;
  for (int i = 0; i < 4000; ++i) {
    // x runs from -20 to about 35, covering negative coordinates and many lattice lines, while y
    // cycles through 97 values.
    const float x = float(i) * 0.0137f - 20, y = float(i % 97) * 1.31f;
    const float n = PerlinNoise(x, y);
    ASSERT_GE(n, 0.0f);
    ASSERT_LE(n, 1.0f);
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
    // A step of a hundredth moves the value by little: no jumps at the lattice lines.
    EXPECT_LT(std::abs(PerlinNoise(x + 0.01f, y) - n), 0.05f) << x << ", " << y;
  }
  // A function that returned 0.5 everywhere would pass the checks in the loop, so the extremes
  // must be well apart.
  EXPECT_LT(lowest, 0.3f) << "it wanders, not a constant";
  EXPECT_GT(highest, 0.7f);
  // Both coordinates are whole numbers here, which puts every sample on a lattice point.
  for (float x : {0.0f, 3.0f, -7.0f, 255.0f, 1e6f}) EXPECT_FLOAT_EQ(PerlinNoise(x, 42), 0.5f);
}

// NaN or infinity in either coordinate gives the middle value, 0.5.
TEST(PerlinNoise, TheSameInputGivesTheSameValueAndBadInputIsHarmless) {
  EXPECT_EQ(PerlinNoise(1.25f, 37.5f), PerlinNoise(1.25f, 37.5f));
  EXPECT_NE(PerlinNoise(1.25f, 37.5f), PerlinNoise(1.25f, 63.5f)) << "the seed axis matters";
  EXPECT_EQ(PerlinNoise(std::numeric_limits<float>::quiet_NaN(), 1), 0.5f);
  EXPECT_EQ(PerlinNoise(1, std::numeric_limits<float>::infinity()), 0.5f);
  // Both coordinates lie beyond the range of a 32-bit int, where a direct cast to a cell index
  // would be undefined.
  const float far = PerlinNoise(-3e9f, 5e9f);
  EXPECT_GE(far, 0.0f);
  EXPECT_LE(far, 1.0f);
}

}  // namespace
}  // namespace engine
