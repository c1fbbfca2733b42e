// Wheel colliders: a ray per wheel, suspension and tyre forces on the vehicle body.
//
// The tyre forces are computed so that they can never overshoot within one step: each is
// the force that would cancel the wheel's slip in this step (with the body's mass shared among
// the wheels on the ground, and the pull of gravity over the step foreseen), limited by the
// grip. That keeps a car stable at the 50 Hz fixed step with any mass and stiffness, parked on
// a slope with its brakes as well as cornering.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/physics/world_core.h"
#include "engine/scene/game_object.h"

namespace engine {

using physics_detail::Actor;
using physics_detail::BodyState;
using physics_detail::ColliderState;
using physics_detail::ToBt;
using physics_detail::ToVec3;

namespace {

constexpr float kRollingResistance = 0.015f;  // of the load
constexpr float kMaxSpin = 400;               // rad/s, a wheel spinning free in the air
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

// Grip as a share of the load at a slip: rising to the extremum, then settling to the asymptote.
float CurveValue(const WheelFrictionCurve& curve, float slip) {
  slip = std::abs(slip);
  if (slip <= curve.extremumSlip)
    return curve.extremumSlip > 0 ? curve.extremumValue * slip / curve.extremumSlip
                                  : curve.extremumValue;
  if (slip >= curve.asymptoteSlip || curve.asymptoteSlip <= curve.extremumSlip)
    return curve.asymptoteValue;
  const float t = (slip - curve.extremumSlip) / (curve.asymptoteSlip - curve.extremumSlip);
  return curve.extremumValue + (curve.asymptoteValue - curve.extremumValue) * t;
}

struct WheelContact {
  WheelCollider* wheel;
  Vec3 up, mount;
  float radius, travel, distance;
  bool grounded = false;
  Vec3 point = Vec3Zero(), normal = Vec3Up();
  const Actor* groundActor = nullptr;
  ColliderState* ground = nullptr;
};

// The mass a push along `direction` at `arm` from the centre of mass meets (the body turns as
// well as moves), shared among the wheels pushing at once, so that together they do not
// overshoot.
float EffectiveMass(const btRigidBody& rb, const btVector3& arm, Vec3 direction, int sharing) {
  const btVector3 turn = arm.cross(ToBt(direction));
  const float inverse = rb.getInvMass() + turn.dot(rb.getInvInertiaTensorWorld() * turn);
  return inverse > 0 ? 1.0f / (inverse * float(std::max(sharing, 1))) : 0.0f;
}

void SpinInAir(WheelCollider& w, float radius, float dt, float& spin) {
  const float inertia = std::max(0.5f * w.mass * radius * radius, 0.01f);
  spin += w.motorTorque / inertia * dt;
  spin = MoveTowards(spin, 0, std::max(0.0f, w.brakeTorque) / inertia * dt);
  spin = std::clamp(spin, -kMaxSpin, kMaxSpin);
}

}  // namespace

namespace physics_detail {

void WorldCore::StepWheels(float dt) {
  for (auto& body : bodies) {
    if (body->wheels.empty() || !body->rb || !body->rb->isInWorld()) continue;
    for (ColliderState* c : body->wheels) {
      auto& w = static_cast<WheelCollider&>(*c->collider);
      w.previousExtension_ = w.extension_;
      w.previousSteer_ = w.steppedSteer_;
      w.steppedSteer_ = w.steerAngle;
      w.steppedSpin_ = 0;
    }
    StepWheelsOf(*body, dt);
  }
}

void WorldCore::StepWheelsOf(BodyState& state, float dt) {
  Rigidbody& body = *state.body;
  btRigidBody& rb = *state.rb;
  const bool dynamic = !body.IsKinematic();
  bool driven = false;
  for (ColliderState* c : state.wheels)
    driven = driven || static_cast<WheelCollider*>(c->collider)->motorTorque != 0;
  if (dynamic && driven) rb.activate(true);
  if (dynamic && !rb.isActive()) return;  // parked and asleep: the wheels keep their state

  std::vector<WheelContact> contacts;
  contacts.reserve(state.wheels.size());
  int grounded = 0;
  for (ColliderState* c : state.wheels) {
    auto& w = static_cast<WheelCollider&>(*c->collider);
    const Transform& t = w.GetTransform();
    WheelContact k{&w, t.Up(), t.TransformPoint(w.center), std::max(w.radius, 0.01f),
                   std::max(w.suspensionDistance, 0.0f), 0};
    const float reach = k.travel + k.radius;
    // The nearest solid below the wheel that is not its own vehicle.
    const std::uint32_t mask = MaskFor(1u << w.Object().Layer());
    std::optional<RayHitRecord> best;
    CastRay(ToBt(k.mount), ToBt(k.mount - k.up * reach),
            [&](const Actor& a) { return a.body != &state && !a.trigger && (a.layers & mask); },
            [&](const RayHitRecord& r) {
              if ((mask >> r.collider->layer & 1u) && (!best || r.fraction < best->fraction))
                best = r;
            });
    if (best) {
      k.grounded = true;
      k.distance = best->fraction * reach;
      k.point = k.mount - k.up * k.distance;
      k.normal = SafeNormalize(ToVec3(best->normal));
      if (glm::dot(k.normal, k.up) < 0) k.normal = -k.normal;
      k.groundActor = best->actor;
      k.ground = best->collider;
      ++grounded;
    }
    contacts.push_back(k);
  }

  const Vec3 g = body.UseGravity() && dynamic ? GravityVec() : Vec3Zero();
  const float share = body.Mass() / float(state.wheels.size());  // of the weight, per wheel
  const btVector3 com = rb.getCenterOfMassPosition();

  for (WheelContact& k : contacts) {
    WheelCollider& w = *k.wheel;
    if (!k.grounded) {
      w.grounded_ = false;
      w.ground_.Reset();
      w.extension_ = k.travel;
      SpinInAir(w, k.radius, dt, w.spinSpeed_);
      w.steppedSpin_ = w.spinSpeed_ * dt * kRadToDeg;
      w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.steppedSpin_, 360.0f);
      continue;
    }
    const float extension = std::clamp(k.distance - k.radius, 0.0f, k.travel);
    const Vec3 center = k.mount - k.up * extension;

    // Slip is measured where the tyre forces act, so that a force that cancels it does so:
    // measured elsewhere, the body's roll would feed back into it and rock the car.
    const btVector3 arm = ToBt(center) - com;
    btRigidBody* groundBody = k.groundActor->body ? k.groundActor->body->rb.get() : nullptr;
    const Vec3 groundVelocity =
        groundBody ? ToVec3(groundBody->getVelocityInLocalPoint(
                         ToBt(k.point) - groundBody->getCenterOfMassPosition()))
                   : Vec3Zero();
    const Vec3 velocity = ToVec3(rb.getVelocityInLocalPoint(arm)) - groundVelocity;

    // Suspension: the share of the weight at the rest position, the spring and damper about it;
    // past full compression (ground inside the wheel) the spring keeps pushing harder.
    const JointSpring& spring = w.suspensionSpring;
    const float rest = k.travel * std::clamp(spring.targetPosition, 0.0f, 1.0f);
    const float compression = rest - extension + std::max(0.0f, k.radius - k.distance);
    // How fast the mount closes on the ground, along the ray: the body's speed across the
    // ground's normal. (Along the tilted suspension axis a fast car would read its forward speed
    // as compression and float up.)
    const Vec3 mountVelocity =
        ToVec3(rb.getVelocityInLocalPoint(ToBt(k.mount) - com)) - groundVelocity;
    const float closing =
        -glm::dot(mountVelocity, k.normal) / std::max(glm::dot(k.up, k.normal), 0.2f);
    const float preload = share * std::max(0.0f, -glm::dot(g, k.up));
    const float load =
        std::max(0.0f, preload + spring.spring * compression + spring.damper * closing);

    // Tyre: the rolling direction along the ground, and across it.
    const Quat steer = AngleAxis(w.steerAngle, Vec3Up());
    Vec3 forward = SafeNormalize(
        ProjectOnPlane(w.GetTransform().Rotation() * steer * Vec3Forward(), k.normal));
    if (forward == Vec3Zero())  // steered straight into the ground's normal
      forward = SafeNormalize(ProjectOnPlane(w.GetTransform().Forward(), k.normal));
    const Vec3 sideways = glm::cross(k.normal, forward);
    const Vec3 predicted = velocity + g * dt;
    const float along = glm::dot(velocity, forward);
    const float across = glm::dot(velocity, sideways);
    const float speed = std::max(std::abs(along), 1.0f);

    const float drive = w.motorTorque / k.radius;
    const float resistMax = std::max(0.0f, w.brakeTorque) / k.radius + kRollingResistance * load;
    const float pushedAlong = EffectiveMass(rb, arm, forward, grounded);
    // (A kinematic body meets no mass: it is never pushed, only read.)
    const float afterDrive =
        glm::dot(predicted, forward) + (pushedAlong > 0 ? drive * dt / pushedAlong : 0.0f);
    const float resist = -std::clamp(pushedAlong * afterDrive / dt, -resistMax, resistMax);
    const float demand = drive + resist;
    const WheelFrictionCurve& ff = w.forwardFriction;
    const float peak = load * ff.extremumValue * ff.stiffness;
    const float forwardSlip = peak > 0 ? ff.extremumSlip * demand / peak : 0;
    const float forwardGrip = load * CurveValue(ff, forwardSlip) * ff.stiffness;
    const float forwardForce = std::clamp(demand, -forwardGrip, forwardGrip);

    const WheelFrictionCurve& sf = w.sidewaysFriction;
    const float sidewaysSlip = across / speed;
    const float sidewaysGrip = load * CurveValue(sf, sidewaysSlip) * sf.stiffness;
    const float pushedAcross = EffectiveMass(rb, arm, sideways, grounded);
    const float sidewaysForce = std::clamp(-pushedAcross * glm::dot(predicted, sideways) / dt,
                                           -sidewaysGrip, sidewaysGrip);

    if (dynamic) {
      // At the wheel's centre rather than the ground: less roll, so a car corners flat.
      const Vec3 force = k.up * load + forward * forwardForce + sideways * sidewaysForce;
      rb.applyForce(ToBt(force), ToBt(center) - com);
      if (groundBody && !groundBody->isStaticOrKinematicObject()) {
        groundBody->applyForce(ToBt(-force),
                               ToBt(k.point) - groundBody->getCenterOfMassPosition());
        groundBody->activate(true);
      }
    }

    float spin = (along + forwardSlip * speed) / k.radius;
    if (w.brakeTorque > 0 && spin * along < 0) spin = 0;  // a braked wheel does not turn back
    w.spinSpeed_ = spin;
    w.steppedSpin_ = spin * dt * kRadToDeg;
    w.spinDegrees_ = std::fmod(w.spinDegrees_ + w.steppedSpin_, 360.0f);
    w.grounded_ = true;
    w.ground_ = k.ground->collider;
    w.extension_ = extension;
    w.hit_.point = k.point;
    w.hit_.normal = k.normal;
    w.hit_.forwardDir = forward;
    w.hit_.sidewaysDir = sideways;
    w.hit_.force = dynamic ? load : 0;
    w.hit_.forwardSlip = forwardSlip;
    w.hit_.sidewaysSlip = sidewaysSlip;
  }
}

}  // namespace physics_detail

// ------------------------------------------------------------------------------ the component

bool WheelCollider::GetGroundHit(WheelHit* hit) const {
  if (!grounded_) return false;
  if (hit) {
    *hit = hit_;
    hit->collider = ground_.Get();
  }
  return true;
}

float WheelCollider::DrawnBlend() const {
  const Rigidbody* body = AttachedRigidbody();
  return body ? body->PoseBlend() : 1.0f;
}

float WheelCollider::DrawnSteerAngle() const {
  const float blend = DrawnBlend();
  return blend < 1 ? previousSteer_ + (steppedSteer_ - previousSteer_) * blend : steerAngle;
}

void WheelCollider::GetWorldPose(Vec3* position, Quat* rotation) const {
  const Transform& t = GetTransform();
  const float blend = DrawnBlend();
  // Before the first step nothing is known of the ground: the wheel is drawn where it rests
  // under its share of the weight, so a vehicle that was only placed stands on its wheels.
  float extension =
      extension_ >= 0 ? extension_
                      : std::max(suspensionDistance, 0.0f) *
                            std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f);
  if (blend < 1 && extension_ >= 0 && previousExtension_ >= 0)
    extension = previousExtension_ + (extension_ - previousExtension_) * blend;
  if (position) *position = t.TransformPoint(center) - t.Up() * extension;
  if (rotation) {
    const float spin = spinDegrees_ - steppedSpin_ * (1 - blend);
    *rotation =
        t.Rotation() * AngleAxis(DrawnSteerAngle(), Vec3Up()) * AngleAxis(spin, Vec3Right());
  }
}

float WheelCollider::Rpm() const { return spinSpeed_ * 60.0f / (2 * std::numbers::pi_v<float>); }

}  // namespace engine
