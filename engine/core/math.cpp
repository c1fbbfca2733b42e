#include "engine/core/math.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Folds into [0, 360) after the conversion to float, where 359.9999999 would otherwise round up
// to 360.
float Wrap360(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0.0) r += 360.0;
  const float f = static_cast<float>(r);
  return f >= 360.0f ? 0.0f : f;
}

// The rotation about one world axis, built in double so that 90 and 180 come out clean.
Quat AxisQuat(double degrees, Vec3 unitAxis) {
  const double half = degrees * kDegToRad * 0.5;
  const Vec3 v = unitAxis * static_cast<float>(std::sin(half));
  return Quat(static_cast<float>(std::cos(half)), v.x, v.y, v.z);
}

int SaturateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

}  // namespace

// --- Rotations --------------------------------------------------------------------------------

Quat QuatFromEuler(Vec3 degrees) {
  return glm::normalize(AxisQuat(degrees.y, Vec3Up()) * AxisQuat(degrees.x, Vec3Right()) *
                        AxisQuat(degrees.z, Vec3Forward()));
}

// For q = qY(y) * qX(x) * qZ(z) with half angles, writing a = cos(x/2), b = sin(x/2):
//   w + x = (a + b) cos((y - z) / 2)     y - z = (a + b) sin((y - z) / 2)
//   w - x = (a - b) cos((y + z) / 2)     y + z = (a - b) sin((y + z) / 2)
// Reading the half sums and differences straight from the quaternion stays accurate right up to
// gimbal lock: where (a - b) or (a + b) vanishes, the angle it carries no longer changes the
// rotation, so the noise in it does no harm. The textbook matrix route (asin of one element,
// atan2 of two nearly-zero ones) loses the rotation there.
Vec3 EulerFromQuat(Quat rotation) {
  double w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
  const double length = std::sqrt(w * w + x * x + y * y + z * z);
  if (!(length > 0.0) || !std::isfinite(length)) return Vec3Zero();
  w /= length;
  x /= length;
  y /= length;
  z /= length;

  const double plus = std::hypot(w + x, y - z);   // a + b = sqrt(2) cos(pitch/2 - 45)
  const double minus = std::hypot(w - x, y + z);  // a - b = sqrt(2) cos(pitch/2 + 45)
  const double pitch = 2.0 * std::atan2(plus - minus, plus + minus);

  constexpr double kLocked = 1e-7;
  double halfDiff = std::atan2(y - z, w + x);  // (yaw - roll) / 2
  double halfSum = std::atan2(y + z, w - x);   // (yaw + roll) / 2
  if (minus < kLocked) halfSum = halfDiff;       // pitch +90: only yaw - roll is defined
  else if (plus < kLocked) halfDiff = halfSum;   // pitch -90: only yaw + roll is defined
  const double yaw = halfSum + halfDiff;
  const double roll = halfSum - halfDiff;
  return Vec3(Wrap360(pitch * kRadToDeg), Wrap360(yaw * kRadToDeg), Wrap360(roll * kRadToDeg));
}

Quat AngleAxis(float degrees, Vec3 axis) {
  const float length = glm::length(axis);
  if (!(length > 0.0f) || !std::isfinite(length)) return QuatIdentity();
  return AxisQuat(degrees, axis / length);
}

Quat LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 z = SafeNormalize(forward);
  if (z == Vec3Zero()) return QuatIdentity();
  const Vec3 x = SafeNormalize(glm::cross(up, z));  // up x forward = right in this frame
  if (x == Vec3Zero()) return FromToRotation(Vec3Forward(), z);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(Mat3(x, y, z)));
}

Quat FromToRotation(Vec3 from, Vec3 to) {
  const Vec3 a = SafeNormalize(from);
  const Vec3 b = SafeNormalize(to);
  if (a == Vec3Zero() || b == Vec3Zero()) return QuatIdentity();
  const float d = glm::dot(a, b);
  if (d < -1.0f + 1e-6f) {
    // Any perpendicular axis will do; pick the one least parallel to a for accuracy.
    Vec3 axis = glm::cross(a, std::fabs(a.x) < 0.9f ? Vec3Right() : Vec3Up());
    axis = glm::normalize(axis);
    return Quat(0.0f, axis.x, axis.y, axis.z);
  }
  // Half-way quaternion: (1 + cos t, sin t * n) normalises to (cos t/2, sin t/2 * n).
  const Vec3 c = glm::cross(a, b);
  return glm::normalize(Quat(1.0f + d, c.x, c.y, c.z));
}

Quat Slerp(Quat a, Quat b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }

// --- Angles -----------------------------------------------------------------------------------

float Angle(Vec3 from, Vec3 to) {
  const Vec3 a = SafeNormalize(from);
  const Vec3 b = SafeNormalize(to);
  if (a == Vec3Zero() || b == Vec3Zero()) return 0.0f;
  // atan2 keeps precision for nearly parallel vectors, where acos(dot) does not.
  const double s = glm::length(glm::cross(a, b));
  const double c = glm::dot(a, b);
  return static_cast<float>(std::atan2(s, c) * kRadToDeg);
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  const float angle = Angle(from, to);
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

float DeltaAngle(float a, float b) {
  double d = std::fmod(static_cast<double>(b) - a, 360.0);
  if (d < 0.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return static_cast<float>(d);
}

float FixDegrees(float degrees) {
  // In double, where adding 180 and folding are exact for every float input.
  double r = std::fmod(static_cast<double>(degrees) + 180.0, 360.0);
  if (r < 0.0) r += 360.0;
  if (r >= 360.0) r -= 360.0;
  const float f = static_cast<float>(r - 180.0);
  return f >= 180.0f ? -180.0f : f;
}

// --- Scalars ----------------------------------------------------------------------------------

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Lerp(float a, float b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.0f;
  return Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
  const float delta = target - current;
  if (std::fabs(delta) <= maxDelta) return target;
  return current + (delta > 0.0f ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta) {
  const Vec3 delta = target - current;
  const float distance = glm::length(delta);
  if (distance <= maxDistanceDelta || distance == 0.0f) return target;
  return current + delta * (maxDistanceDelta / distance);
}

bool Approximately(float a, float b) {
  const float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::max(1e-6f * scale, 8.0f * FLT_EPSILON);
}

float RoundHalfEven(float v) {
  const float rounded = std::round(v);  // halves away from zero
  if (std::fabs(v - std::trunc(v)) == 0.5f) return 2.0f * std::round(v * 0.5f);
  return rounded;
}

int RoundToInt(float v) { return SaturateToInt(RoundHalfEven(v)); }
int FloorToInt(float v) { return SaturateToInt(std::floor(v)); }
int CeilToInt(float v) { return SaturateToInt(std::ceil(v)); }

// --- Vectors ----------------------------------------------------------------------------------

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

Vec3 ProjectOnPlane(Vec3 v, Vec3 normal) {
  const float nn = glm::dot(normal, normal);
  if (nn < FLT_MIN) return v;
  return v - normal * (glm::dot(v, normal) / nn);
}

Vec3 SafeNormalize(Vec3 v) {
  const float length = glm::length(v);
  if (!(length > 1e-20f) || !std::isfinite(length)) return Vec3Zero();
  return v / length;
}

Mat4 TrsMatrix(Vec3 position, Quat rotation, Vec3 scale) {
  Mat4 m = glm::mat4_cast(rotation);
  m[0] *= scale.x;
  m[1] *= scale.y;
  m[2] *= scale.z;
  m[3] = Vec4(position, 1.0f);
  return m;
}

}  // namespace engine
