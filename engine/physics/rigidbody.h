// Rigidbody: makes its object move under forces, gravity and contacts. Its shape is every
// collider on the object and on children that have no nearer Rigidbody. After each physics step
// a moving body writes its pose to its object's transform (or, between steps, a drawn pose: see
// Interpolation); setting the transform between steps teleports the body there (a kinematic body
// is moved there over the step, so it pushes what is in the way).
//
// Units: metres, kilograms, seconds, newtons. Angular velocity is in radians per second about
// the world axes, positive in the engine's sense of rotation (AngleAxis): +y turns clockwise
// seen from above. The centre of mass is in the object's frame (rotation, not scale), metres.
//
// Values set before the body is in a world are kept and used when it joins. Sizes of children
// and their poses relative to the body are read when the body's shape is built (when a collider
// of it is enabled, disabled or changed).
#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
struct WorldCore;
}  // namespace physics_detail

enum class ForceMode {
  Force,           // newtons, over the coming step
  Acceleration,    // m/s^2 over the coming step, whatever the mass
  Impulse,         // N*s, at once
  VelocityChange,  // m/s, at once, whatever the mass
};

// Axes (world axes) along or about which the body does not move.
enum class Freeze : std::uint32_t {
  None = 0,
  PositionX = 1u << 1,
  PositionY = 1u << 2,
  PositionZ = 1u << 3,
  RotationX = 1u << 4,
  RotationY = 1u << 5,
  RotationZ = 1u << 6,
  Position = (1u << 1) | (1u << 2) | (1u << 3),
  Rotation = (1u << 4) | (1u << 5) | (1u << 6),
  All = Position | Rotation,
};
constexpr Freeze operator|(Freeze a, Freeze b) {
  return Freeze(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool HasFreeze(Freeze set, Freeze axes) {
  return (std::uint32_t(set) & std::uint32_t(axes)) == std::uint32_t(axes);
}

// How the transform moves between physics steps, for drawing; the simulation keeps its own exact
// pose either way, and FixedUpdate and contact reactions see that one.
//   None: the pose of the last step, until the next.
//   Interpolate: from the end of a frame's steps on (Update, LateUpdate, drawing), the pose
//     blended from the start of the last step to its end by the fraction of a step the frame's
//     clock is past it: smooth, up to one step behind.
//   Extrapolate: the last step's pose carried on by the body's velocity for that fraction.
// Setting the transform still teleports the body, and the drawing starts again from there.
enum class Interpolation { None, Interpolate, Extrapolate };

class Rigidbody final : public Component {
 public:
  ~Rigidbody() override;

  float Mass() const { return mass_; }
  void SetMass(float mass);  // > 0; anything else is logged and ignored
  float Drag() const { return drag_; }  // 1/s: velocity loses drag * dt of itself per step
  void SetDrag(float drag);
  float AngularDrag() const { return angularDrag_; }
  void SetAngularDrag(float drag);
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool use);
  // Moved only by its transform and MovePosition; pushes dynamic bodies, nothing pushes it.
  bool IsKinematic() const { return isKinematic_; }
  void SetKinematic(bool kinematic);
  Interpolation GetInterpolation() const { return interpolation_; }
  void SetInterpolation(Interpolation interpolation) { interpolation_ = interpolation; }
  // How far the transform shows the body from the start of the last step (0) to its end (1):
  // the fraction of a step while an interpolating body shows its drawn pose, 1 otherwise. Parts
  // the physics moves once per step (a wheel's suspension, a rider's lean) blend their values of
  // the step before and of the last step by it, so they move with the drawn body.
  float PoseBlend() const;
  Freeze Constraints() const { return constraints_; }
  void SetConstraints(Freeze constraints);
  // Off: the body touches nothing and reports nothing (queries still find its colliders).
  bool DetectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool detect);
  // The solver runs as many passes as the most demanding body asks for (at least 10).
  int SolverIterations() const { return solverIterations_; }
  void SetSolverIterations(int iterations);
  float MaxAngularVelocity() const { return maxAngularVelocity_; }  // rad/s
  void SetMaxAngularVelocity(float radiansPerSecond);

  Vec3 Velocity() const;  // of the centre of mass, m/s
  void SetVelocity(Vec3 velocity);
  Vec3 AngularVelocity() const;  // rad/s
  void SetAngularVelocity(Vec3 radiansPerSecond);
  // The velocity of a world point moving with the body.
  Vec3 GetPointVelocity(Vec3 worldPoint) const;

  // Until set, the volume-weighted centre of the body's colliders.
  Vec3 CenterOfMass() const;
  void SetCenterOfMass(Vec3 local);
  void ResetCenterOfMass();
  Vec3 WorldCenterOfMass() const;

  void Sleep();  // stops it until something touches or wakes it
  void WakeUp();
  bool IsSleeping() const;

  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);  // object axes
  void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
  // Torque about the world axes in the engine's sense of rotation (N*m, or as the mode says).
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);

  // Where the body is to be after the coming step. A kinematic body travels there during the
  // step, pushing dynamic ones; a dynamic body is put there.
  void MovePosition(Vec3 position);
  void MoveRotation(Quat rotation);

  // The body joins the world and takes over the colliders below it.
  void OnEnable() override;
  // The body leaves the world; its colliders become static (or join a body further up).
  void OnDisable() override;

 private:
  friend struct physics_detail::WorldCore;

  float mass_ = 1;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool detectCollisions_ = true;
  bool warnedNoWorld_ = false;
  Interpolation interpolation_ = Interpolation::None;
  Freeze constraints_ = Freeze::None;
  int solverIterations_ = 6;
  float maxAngularVelocity_ = 7;
  bool customCenterOfMass_ = false;
  Vec3 centerOfMass_ = Vec3Zero();
  // Kept while the body is not in a world.
  Vec3 velocity_ = Vec3Zero();
  Vec3 angularVelocity_ = Vec3Zero();

  PhysicsWorld* world_ = nullptr;
  physics_detail::BodyState* state_ = nullptr;
};

}  // namespace engine
