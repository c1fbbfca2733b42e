// Random: the game's one seedable random source.
// The same seed gives the same values on every platform and standard library: the generator is
// a PCG32 written here and every mapping onto a range is done here, not by std:: distributions
// (whose results differ between library implementations).
#pragma once

#include <cstdint>

#include "engine/core/math.h"

namespace engine {

class Random {
 public:
  explicit Random(uint32_t seed = 1) { Seed(seed); }

  void Seed(uint32_t seed);

  // Uniform over all 32-bit values.
  uint32_t NextUInt();
  // Integer in [min, max): the upper bound is excluded; min when max <= min. Unbiased.
  int Range(int min, int max);
  // Float in [min, max], both bounds included (either order of the bounds works).
  float Range(float min, float max);
  // Float in [0, 1], both ends included.
  float Value();
  // Uniform over the ball / disc of radius 1, and over the sphere's surface.
  Vec3 InsideUnitSphere();
  Vec2 InsideUnitCircle();
  Vec3 OnUnitSphere();
  // True with probability p (never for p <= 0, always for p >= 1).
  bool Chance(float p);

 private:
  uint64_t state_ = 0;
};

}  // namespace engine
