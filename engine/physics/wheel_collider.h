// WheelCollider: one wheel of a vehicle, on a child object of the vehicle's Rigidbody. Each
// physics step it casts a ray down the object's -up axis from its mount point (the object's
// position plus `center`) over the suspension travel plus the radius, and pushes the body with
// the suspension spring and the tyre's grip at the ground:
//
//   - suspension: holds the share of the body's weight at `suspensionSpring.targetPosition`
//     along the travel (1 fully extended, 0 fully compressed); `spring` N/m and `damper` N*s/m
//     act on the distance from there;
//   - forward: `motorTorque` / radius drives, `brakeTorque` / radius (and a little rolling
//     resistance) holds the wheel, both up to the grip;
//   - sideways: grip resists the wheel sliding across its rolling direction;
//   - grip: the load times `forwardFriction` / `sidewaysFriction`, a curve of slip (rising to
//     extremumValue at extremumSlip, settling to asymptoteValue beyond asymptoteSlip) scaled
//     by its stiffness.
//
// A positive `steerAngle` (degrees) turns the wheel right, clockwise seen from above. The
// values are plain fields, read every step. Sizes are metres, not scaled by the object. The
// body it pushes is AttachedRigidbody().
#pragma once

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/scene/ref.h"

namespace engine {

struct JointSpring {
  float spring = 35000;       // N/m
  float damper = 4500;        // N*s/m
  float targetPosition = 0.5f;
};

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1;
};

struct WheelHit {
  Vec3 point = Vec3Zero();  // where the ray met the ground
  Vec3 normal = Vec3Up();
  Vec3 forwardDir = Vec3Forward();  // the wheel's rolling direction along the ground
  Vec3 sidewaysDir = Vec3Right();
  float force = 0;  // suspension load, N
  // Forward: how far the wheel turns faster (+) or slower (-) than it rolls, relative to the
  // speed (at least 1 m/s). Sideways: the speed across the wheel over the speed along it.
  float forwardSlip = 0;
  float sidewaysSlip = 0;
  Collider* collider = nullptr;
};

class WheelCollider final : public Collider {
 public:
  Kind GetKind() const override { return Kind::Wheel; }

  Vec3 center = Vec3Zero();  // mount point, object space
  float radius = 0.5f;
  float suspensionDistance = 0.3f;  // travel, metres
  float mass = 20;                  // kg; how fast the wheel spins up in the air
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
  float motorTorque = 0;  // N*m, positive drives forward
  float brakeTorque = 0;  // N*m, >= 0
  float steerAngle = 0;   // degrees

  bool IsGrounded() const { return grounded_; }
  // False (and *hit untouched) while the wheel is off the ground.
  bool GetGroundHit(WheelHit* hit) const;
  // Where to draw the wheel: on its suspension (before the first step, at its rest position),
  // steered and turned by its rolling. On a body drawn between steps the suspension, steer and
  // rolling are blended between the last two steps as the body is (Rigidbody::PoseBlend).
  void GetWorldPose(Vec3* position, Quat* rotation) const;
  // The steer the drawn pose shows, degrees (steerAngle, or its blend as above).
  float DrawnSteerAngle() const;
  float Rpm() const;

 private:
  friend struct physics_detail::WorldCore;

  float DrawnBlend() const;  // of the last step, 1 unless the body is drawn between steps

  // State kept between steps by the world.
  bool grounded_ = false;
  WheelHit hit_;
  Ref<Collider> ground_;
  float extension_ = -1;   // the wheel centre's distance below the mount; < 0 before a step
  float spinSpeed_ = 0;    // rad/s, positive rolling forward
  float spinDegrees_ = 0;  // accumulated rolling, for drawing
  // What the step before the last left, for drawing between steps.
  float previousExtension_ = -1;
  float previousSteer_ = 0;
  float steppedSteer_ = 0;  // steerAngle as the last step used it
  float steppedSpin_ = 0;   // degrees rolled in the last step
  bool warnedNoBody_ = false;
};

}  // namespace engine
