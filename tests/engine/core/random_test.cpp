/*
 * Tests the seeded random generator, from its raw sequence to the ranges, shapes and probabilities
 * derived from it. The sequence tests compare lists of raw draws, and the others draw many values
 * and check bounds, spread or averages. Each generator starts from a fixed seed, so the
 * statistical checks see the same numbers on every run.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace engine {
namespace {

// Takes the generator by reference, so each call moves it on and a second call continues the
// sequence.
std::vector<uint32_t> Draw(Random& random, int count) {
  std::vector<uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(random.NextUInt());
  return out;
}

TEST(Random, SameSeedSameSequenceOnEveryPlatform) {
  Random a(42), b(42);
  EXPECT_EQ(Draw(a, 200), Draw(b, 200));
  // Pinned values: a change of generator or seeding would silently change every seeded city.
  Random pinned(42);
  EXPECT_EQ(Draw(pinned, 3), (std::vector<uint32_t>{0xc2f57bd6u, 0x6b07c4a9u, 0x72b7b29bu}));
  // And the mappings onto ranges, which are ours rather than the standard library's.
  Random mapped(42);
  std::vector<int> ints;
  for (int i = 0; i < 5; ++i) ints.push_back(mapped.Range(0, 100));
  EXPECT_EQ(ints, (std::vector<int>{26, 9, 35, 55, 57}));
  // The same generator has already made five int draws, so these values also depend on how much of
  // the sequence each of those used.
  EXPECT_FLOAT_EQ(mapped.Range(-1.0f, 1.0f), -0.181679934f);
  EXPECT_FLOAT_EQ(mapped.Range(-1.0f, 1.0f), 0.592016339f);
}

TEST(Random, SeedRestartsTheSequenceAndSeedsDiffer) {
  Random a(7);
  const std::vector<uint32_t> first = Draw(a, 50);
  a.Seed(7);
  EXPECT_EQ(Draw(a, 50), first);
  Random b(8);
  EXPECT_NE(Draw(b, 50), first);
  // A generator built without a seed behaves as if seeded with 1.
  Random byDefault;
  Random one(1);
  EXPECT_EQ(Draw(byDefault, 10), Draw(one, 10));
}

TEST(Random, IntRangeExcludesTheUpperBound) {
  struct Case {
    int min, max;
  };
  for (const Case c : {Case{0, 3}, Case{-5, 5}, Case{10, 11}, Case{-2, 0}}) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    Random random(123);
    std::map<int, int> seen;
    // The map is sorted by key, so its first and last entries are the smallest and largest values
    // drawn.
    for (int i = 0; i < 5000; ++i) ++seen[random.Range(c.min, c.max)];
    EXPECT_EQ(seen.begin()->first, c.min);
    EXPECT_EQ(seen.rbegin()->first, c.max - 1);
    EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min);  // every value turns up
  }
}

// An empty or reversed range returns its first argument. The span from INT_MIN to INT_MAX does not
// fit in an int.
TEST(Random, IntRangeEdgeCases) {
  Random random(5);
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(7, 3), 7);
  for (int i = 0; i < 1000; ++i) {
    const int full = random.Range(INT_MIN, INT_MAX);
    EXPECT_LT(full, INT_MAX);
    const int top = random.Range(INT_MAX - 1, INT_MAX);
    EXPECT_EQ(top, INT_MAX - 1);
  }
}

TEST(Random, IntRangeIsEvenlySpread) {
  Random random(99);
  std::vector<int> counts(6);
  const int draws = 60000;
  for (int i = 0; i < draws; ++i) ++counts[static_cast<std::size_t>(random.Range(0, 6))];
  // Each of the six values should come up about 10000 times, give or take 1000.
  for (int count : counts) EXPECT_NEAR(count, draws / 6, draws / 60);
}

// Unlike the int version, the upper bound may be returned and the bounds may come in either order.
TEST(Random, FloatRangeStaysWithinBothBounds) {
  struct Case {
    float min, max;
  };
  for (const Case c : {Case{0, 1}, Case{-3, 3}, Case{5, 1}, Case{1e6f, 1e6f + 1}, Case{2, 2}}) {
    Random random(11);
    const float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
    // Each starts at the opposite end, so the first draw replaces it.
    float smallest = hi, largest = lo;
    for (int i = 0; i < 5000; ++i) {
      const float v = random.Range(c.min, c.max);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      smallest = std::min(smallest, v);
      largest = std::max(largest, v);
    }
    // Spread over the range, not stuck at one end.
    EXPECT_LE(smallest, lo + (hi - lo) * 0.01f);
    EXPECT_GE(largest, hi - (hi - lo) * 0.01f);
  }
  Random random(3);
  for (int i = 0; i < 5000; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

// A lopsided distribution would pull the average of the 4000 points away from the origin.
TEST(Random, ShapesAreInsideOrOnTheirBoundsAndCentred) {
  Random random(2024);
  Vec3 sphereSum(0), surfaceSum(0);
  Vec2 circleSum(0);
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    const Vec3 inside = random.InsideUnitSphere();
    const Vec3 on = random.OnUnitSphere();
    const Vec2 disc = random.InsideUnitCircle();
    // The small slack allows for rounding in the length.
    ASSERT_LE(glm::length(inside), 1.0f + 1e-6f);
    ASSERT_NEAR(glm::length(on), 1.0f, 1e-5f);
    ASSERT_LE(glm::length(disc), 1.0f + 1e-6f);
    sphereSum += inside;
    surfaceSum += on;
    circleSum += disc;
  }
  EXPECT_LT(glm::length(sphereSum / float(draws)), 0.05f);
  EXPECT_LT(glm::length(surfaceSum / float(draws)), 0.05f);
  EXPECT_LT(glm::length(circleSum / float(draws)), 0.05f);
}

// A probability of zero or less never succeeds and 1 always does. At 0.25, about 5000 of the 20000
// draws should hit, within 200.
TEST(Random, ChanceMatchesItsProbability) {
  Random random(77);
  int hits = 0;
  const int draws = 20000;
  for (int i = 0; i < draws; ++i) {
    EXPECT_FALSE(random.Chance(0.0f));
    EXPECT_TRUE(random.Chance(1.0f));
    if (random.Chance(0.25f)) ++hits;
  }
  EXPECT_NEAR(hits, draws / 4, draws / 100);
  EXPECT_FALSE(random.Chance(-1.0f));
}

}  // namespace
}  // namespace engine
