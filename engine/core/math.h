// Engine math: glm storage behind the engine's conventions.
//
// Frame: X right, Y up, Z forward (left-handed). Angles at this API are degrees.
// A positive rotation about an axis turns clockwise when seen looking along the axis, which with
// glm's quaternion formulas gives: yaw +90 turns forward into right, pitch +90 turns forward
// into down, roll +90 turns up into left.
// Euler angles are (x = pitch, y = yaw, z = roll), applied roll first, then pitch, then yaw, all
// about world axes: q = qY * qX * qZ.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

constexpr Vec3 Vec3Zero() { return Vec3(0.0f, 0.0f, 0.0f); }
constexpr Vec3 Vec3One() { return Vec3(1.0f, 1.0f, 1.0f); }
constexpr Vec3 Vec3Forward() { return Vec3(0.0f, 0.0f, 1.0f); }
constexpr Vec3 Vec3Back() { return Vec3(0.0f, 0.0f, -1.0f); }
constexpr Vec3 Vec3Up() { return Vec3(0.0f, 1.0f, 0.0f); }
constexpr Vec3 Vec3Down() { return Vec3(0.0f, -1.0f, 0.0f); }
constexpr Vec3 Vec3Right() { return Vec3(1.0f, 0.0f, 0.0f); }
constexpr Vec3 Vec3Left() { return Vec3(-1.0f, 0.0f, 0.0f); }
constexpr Vec2 Vec2Zero() { return Vec2(0.0f, 0.0f); }
// glm's default-constructed quaternion is not the identity (it is zero or uninitialised).
constexpr Quat QuatIdentity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// --- Rotations --------------------------------------------------------------------------------

Quat QuatFromEuler(Vec3 degrees);
// Each component in [0, 360). At gimbal lock (pitch +-90) roll reads back as 0 and yaw carries
// the whole turn about the vertical; QuatFromEuler of the result is the same rotation.
Vec3 EulerFromQuat(Quat rotation);
// A zero axis gives the identity.
Quat AngleAxis(float degrees, Vec3 axis);
// The rotation whose forward is `forward` and whose up is as close to `up` as possible.
// Zero forward gives the identity; up parallel to forward falls back to the shortest turn
// from world forward.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3Up());
// The shortest rotation taking the direction of `from` to the direction of `to`.
// Zero input gives the identity; opposite directions turn 180 degrees about a perpendicular axis.
Quat FromToRotation(Vec3 from, Vec3 to);
Quat Slerp(Quat a, Quat b, float t);  // t clamped to [0, 1], shortest path

// --- Angles -----------------------------------------------------------------------------------

// Unsigned angle between two directions in degrees, [0, 180]; 0 when either is zero.
float Angle(Vec3 from, Vec3 to);
// Angle(from, to), positive when the turn from `from` to `to` is clockwise about `axis`
// (the same sense as AngleAxis): SignedAngle(forward, right, up) = +90.
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// Shortest difference b - a, in (-180, 180].
float DeltaAngle(float a, float b);
// Folds an angle into [-180, 180).
float FixDegrees(float degrees);

// --- Scalars ----------------------------------------------------------------------------------

float Clamp01(float v);
float Lerp(float a, float b, float t);  // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
// Where v lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float v);
// Steps from current towards target by at most maxDelta, never past it.
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistanceDelta);
// Equal within a relative 1e-6, or an absolute 8 float epsilons near zero.
bool Approximately(float a, float b);

// Rounding to int saturates at the int range and answers 0 for NaN instead of being undefined.
// RoundToInt rounds halves to even, as the game's rounding does: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
int RoundToInt(float v);
float RoundHalfEven(float v);  // -0.5 -> -0
int FloorToInt(float v);
int CeilToInt(float v);

// Smooth 2D gradient noise in [0, 1], 0.5 at every integer lattice point; the same on every
// platform (a fixed permutation, no random source). Steering and throttle wander sample it
// along one axis with a per-car seed on the other.
float PerlinNoise(float x, float y);

// --- Vectors ----------------------------------------------------------------------------------

float Distance(Vec3 a, Vec3 b);
// The distance on the ground plane: x and z only, heights ignored.
float FlatDistance(Vec3 a, Vec3 b);
// Translation * rotation * scale as one matrix (a transform's local-to-parent matrix).
Mat4 TrsMatrix(Vec3 position, Quat rotation, Vec3 scale);

// Removes the part of v along normal (normal need not be unit; a zero normal leaves v).
Vec3 ProjectOnPlane(Vec3 v, Vec3 normal);
// Returns v scaled to unit length, or zero when v is (nearly) zero.
Vec3 SafeNormalize(Vec3 v);

}  // namespace engine
