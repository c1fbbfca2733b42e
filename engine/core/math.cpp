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

namespace {

// Ken Perlin's reference permutation, repeated so that lookups of a lattice cell and its
// neighbours never wrap.
constexpr unsigned char kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,
    103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,
    0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149,
    56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166,
    77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,
    245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187,
    208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
    207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248,
    152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107,
    49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
    150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

int Permuted(int i) { return kPermutation[i & 255]; }

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Dot product of the offset (x, y) with one of eight unit-ish gradients picked by the hash.
float Gradient(int hash, float x, float y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

}  // namespace

float PerlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const float fx = std::floor(x), fy = std::floor(y);
  // Wrapped into the permutation's period before the cast, so huge inputs stay defined.
  const int xi = int(std::fmod(fx, 256.0f) + 256.0f) & 255;
  const int yi = int(std::fmod(fy, 256.0f) + 256.0f) & 255;
  const float dx = x - fx, dy = y - fy;
  const float u = Fade(dx), v = Fade(dy);
  const int aa = Permuted(Permuted(xi) + yi), ab = Permuted(Permuted(xi) + yi + 1);
  const int ba = Permuted(Permuted(xi + 1) + yi), bb = Permuted(Permuted(xi + 1) + yi + 1);
  const float bottom = LerpUnclamped(Gradient(aa, dx, dy), Gradient(ba, dx - 1, dy), u);
  const float top = LerpUnclamped(Gradient(ab, dx, dy - 1), Gradient(bb, dx - 1, dy - 1), u);
  // The raw value lies within about +-1; mapped onto [0, 1] around 0.5.
  return Clamp01(0.5f + 0.5f * LerpUnclamped(bottom, top, v));
}

// --- Vectors ----------------------------------------------------------------------------------

float Distance(Vec3 a, Vec3 b) { return glm::length(a - b); }

float FlatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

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
