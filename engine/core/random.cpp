#include "engine/core/random.h"

#include <cmath>

namespace engine {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// A fixed odd stream increment: one stream is enough, the seed picks the position in it.
constexpr uint64_t kIncrement = 1442695040888963407ULL;

// Uniform double in [-1, 1] with both ends reachable.
double Signed(uint32_t bits) { return bits * (2.0 / 4294967295.0) - 1.0; }

}  // namespace

void Random::Seed(uint32_t seed) {
  // The reference PCG32 seeding: step, add the seed, step.
  state_ = 0;
  NextUInt();
  state_ += seed;
  NextUInt();
}

uint32_t Random::NextUInt() {
  const uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rotation = static_cast<uint32_t>(old >> 59u);
  return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  // Rejecting the few values below 2^32 mod span removes the modulo bias.
  const uint32_t threshold = (0u - span) % span;
  uint32_t bits = NextUInt();
  while (bits < threshold) bits = NextUInt();
  return static_cast<int>(static_cast<int64_t>(min) + bits % span);
}

float Random::Range(float min, float max) {
  const double t = NextUInt() / 4294967295.0;
  const auto v = static_cast<float>(min + (static_cast<double>(max) - min) * t);
  // The conversion to float may round a hair outside the bounds.
  const float lo = min < max ? min : max;
  const float hi = min < max ? max : min;
  return v < lo ? lo : (v > hi ? hi : v);
}

float Random::Value() { return static_cast<float>(NextUInt() / 4294967295.0); }

// Rejection sampling keeps these to +, * and sqrt, which are exact-rounded everywhere; sin and
// cos are not, and would break the same-seed-same-values promise across platforms.
Vec3 Random::InsideUnitSphere() {
  for (;;) {
    const double x = Signed(NextUInt()), y = Signed(NextUInt()), z = Signed(NextUInt());
    if (x * x + y * y + z * z <= 1.0)
      return Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    const double x = Signed(NextUInt()), y = Signed(NextUInt());
    if (x * x + y * y <= 1.0) return Vec2(static_cast<float>(x), static_cast<float>(y));
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    const double x = Signed(NextUInt()), y = Signed(NextUInt()), z = Signed(NextUInt());
    const double lengthSquared = x * x + y * y + z * z;
    // Points very near the centre have no reliable direction.
    if (lengthSquared <= 1.0 && lengthSquared > 1e-6) {
      const double inverse = 1.0 / std::sqrt(lengthSquared);
      return Vec3(static_cast<float>(x * inverse), static_cast<float>(y * inverse),
                  static_cast<float>(z * inverse));
    }
  }
}

bool Random::Chance(float p) {
  if (!(p > 0.0f)) return false;
  if (p >= 1.0f) return true;
  return NextUInt() < static_cast<double>(p) * 4294967296.0;
}

}  // namespace engine
