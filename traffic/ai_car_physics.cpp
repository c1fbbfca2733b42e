// AICarHandler as a physical car, off its lane: the inputs turn into wheel commands, the body is
// held against roll, and the obstacle sensor casts one ray of its fan per movement pass.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/scene/time.h"
#include "traffic/ai_car_handler.h"
#include "traffic/traffic_lane_manager.h"

namespace traffic {

namespace {

constexpr float kMphPerMetrePerSecond = 2.23694f;
constexpr float kSpeedSmoothing = 50;    // mph per second the smoothed speed may change
constexpr float kWheelSpin = 70;         // drawn degrees per mph and second
constexpr float kWheelSteerBlend = 5;    // per second, towards the steered pose
constexpr float kSteerRate = 50;         // degrees per second at the wheel colliders
constexpr float kHandbrakeSpeed = 30;    // mph
constexpr float kCounterBrakeSlip = 0.35f;
constexpr float kAntiRoll = 100;         // newtons per unit of travel difference
constexpr float kSensorRadius = 1;
constexpr float kSensorLength = 15;

// The normalised component-wise blend of two rotations, t clamped, along the shorter way.
engine::Quat LerpRotation(engine::Quat a, engine::Quat b, float t) {
  t = engine::Clamp01(t);
  if (glm::dot(a, b) < 0) b = -b;
  const engine::Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                       a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

// MoveTowards for angles, along the shorter arc; lands on target exactly once within reach.
float MoveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = engine::DeltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  return engine::MoveTowards(current, current + delta, maxDelta);
}

}  // namespace

void AICarHandler::UpdateVehicle() {
  engine::Rigidbody* body = SelfBody.Get();
  engine::Transform& self = GetTransform();
  const float dt = GetTime().deltaTime;

  // A body that may only roll about Z is kept level that way by hand.
  if (body && body->Constraints() == engine::Freeze::RotationZ) {
    const engine::Vec3 e = self.LocalEulerAngles();
    self.SetLocalEulerAngles({e.x, e.y, 0});
  }

  const float forward =
      body ? self.InverseTransformDirection(body->Velocity()).z * kMphPerMetrePerSecond : 0.0f;
  Inputs.Speed = engine::MoveTowards(Inputs.Speed, forward, dt * kSpeedSmoothing);

  for (const auto& wheel : Config.WheelTransforms)
    if (wheel) wheel->GetTransform().Rotate(engine::Vec3Right(), Inputs.Speed * kWheelSpin * dt);

  // The drawn front wheels turn with the steering: the first always, the second only when there
  // are more than two drawn wheels. A drawn wheel without a captured collider rotation is left.
  const std::size_t steered = Config.WheelTransforms.size() >= 3 ? 2 : 1;
  for (std::size_t i = 0; i < steered && i < Config.WheelTransforms.size() &&
                          i < Config.FrontWheelsInitalRotations.size();
       ++i) {
    engine::GameObject* wheel = Config.WheelTransforms[i].Get();
    if (!wheel) continue;
    engine::Transform& t = wheel->GetTransform();
    const engine::Quat target = engine::QuatFromEuler(
        {t.LocalEulerAngles().x,
         Config.FrontWheelsInitalRotations[i].y + Inputs.InputHorizontal * Config.MaxSteer, 0});
    t.SetLocalRotation(LerpRotation(t.LocalRotation(), target, dt * kWheelSteerBlend));
  }

  Inputs.IsHandbrakeActive = Inputs.Speed > kHandbrakeSpeed && Inputs.InputAcceleration == -1;
  Inputs.InputBrake = Inputs.IsHandbrakeActive || HoldingStill ? 1.0f : 0.0f;

  // The demand closes 10 % of the gap per pass; a change of direction first drops it to 0.
  const float throttle = Inputs.InputAcceleration;
  if (throttle != 0 && ((throttle > 0 && Inputs.WantedRPM >= 0) ||
                        (throttle < 0 && Inputs.WantedRPM <= 0)))
    Inputs.WantedRPM = Config.ForceAmount * throttle * 0.1f + Inputs.WantedRPM * 0.9f;
  else
    Inputs.WantedRPM = 0;

  // Throttle against the motion brakes, with extra grip.
  if ((Inputs.Speed > 1 && throttle < 0) || (Inputs.Speed < -1 && throttle > 0)) {
    Inputs.InputBrake = 1;
    Config.Slip = kCounterBrakeSlip;
  }

  Inputs.RPMPercent = engine::Clamp01(Inputs.WantedRPM / Config.ForceAmount);
  Inputs.SpeedPercent = engine::Clamp01(Inputs.Speed / Config.MaxSpeed);

  if (body) body->SetDrag(Config.BodyDrag * Config.Drag);
  Config.Drag = engine::Lerp(Config.Drag, 1, dt);

  if (Config.FrontWheels.size() >= 2 && Config.RearWheels.size() >= 2) CalculateAntiRoll();
}

void AICarHandler::UpdateFrontWheels() {
  const float dt = GetTime().deltaTime;
  const float limit = Config.SpeedPercentLimitSteer;
  // At or below 0 for every speed fraction up to 1, so with the defaults the factor is the
  // lower bound, 0.9.
  const float k = std::clamp((Inputs.SpeedPercent - limit) * (1 / (1 - limit)) - 1,
                             Config.MaxSteerLimit, 1.0f);
  for (const auto& ref : Config.FrontWheels) {
    engine::WheelCollider* wheel = ref.Get();
    if (!wheel) continue;
    wheel->motorTorque = Inputs.WantedRPM * 0.5f;
    wheel->brakeTorque = Inputs.IsHandbrakeActive ? 0.0f : Inputs.InputBrake * Config.ForceAmount;
    wheel->steerAngle = MoveTowardsAngle(
        wheel->steerAngle, Inputs.InputHorizontal * Config.MaxSteer * k, dt * kSteerRate);
    wheel->forwardFriction.stiffness = Config.ForwardStiffness / Config.Slip;
    wheel->sidewaysFriction.stiffness = Config.SidewaysStiffness / Config.Slip;
  }
}

void AICarHandler::UpdateRearWheels() {
  for (const auto& ref : Config.RearWheels) {
    engine::WheelCollider* wheel = ref.Get();
    if (!wheel) continue;
    // Once per wheel: a full brake clears the demand before the second rear wheel gets it.
    wheel->motorTorque = Inputs.WantedRPM;
    Inputs.WantedRPM *= 1 - Inputs.InputBrake;
    wheel->brakeTorque = Inputs.InputBrake * Config.ForceAmount;
    if (Inputs.IsHandbrakeActive)
      Config.Slip = engine::Lerp(Config.Slip, 3, Inputs.InputAcceleration * 0.9f);
    else
      Config.Slip = engine::Lerp(Config.Slip, 1, Inputs.Speed > 1 ? 0.002f : 0.02f);
    wheel->forwardFriction.stiffness = Config.ForwardStiffness / Config.Slip;
    wheel->sidewaysFriction.stiffness = Config.SidewaysStiffness / Config.Slip;
  }
}

void AICarHandler::CalculateAntiRoll() {
  engine::Rigidbody* body = SelfBody.Get();
  if (!body) return;
  // Not reset between the axles: a wheel in the air keeps the value last found for its side.
  float travel[2] = {0, 0};
  const std::vector<engine::Ref<engine::WheelCollider>>* axles[2] = {&Config.FrontWheels,
                                                                      &Config.RearWheels};
  for (const auto* axle : axles) {
    engine::WheelCollider* pair[2] = {(*axle)[0].Get(), (*axle)[1].Get()};
    bool grounded[2] = {false, false};
    for (int side = 0; side < 2; ++side) {
      engine::WheelHit hit;
      if (!pair[side] || !pair[side]->GetGroundHit(&hit)) continue;
      grounded[side] = true;
      const float y = pair[side]->GetTransform().InverseTransformPoint(hit.point).y;
      travel[side] = (-y - pair[side]->radius) / pair[side]->suspensionDistance;
    }
    const float force = (travel[0] - travel[1]) * kAntiRoll;
    if (grounded[0]) {
      const engine::Transform& t = pair[0]->GetTransform();
      body->AddForceAtPosition(t.Up() * -force, t.Position());
    }
    if (grounded[1]) {
      const engine::Transform& t = pair[1]->GetTransform();
      body->AddForceAtPosition(t.Up() * force, t.Position());
    }
  }
}

void AICarHandler::UpdateRaycasts() {
  const int count = int(std::ceil(VisionAngle / AngleInc));
  if (RaycastHitDistance.empty()) RaycastHitDistance.assign(std::size_t(std::max(count, 0)), -1.0f);
  if (RaycastHitDistance.empty()) return;
  if (CurRaycastId >= int(RaycastHitDistance.size())) CurRaycastId = 0;

  // -40, -20, 0 and +20 degrees with the defaults: the fan is not symmetric.
  const engine::Transform& self = GetTransform();
  const float yaw = AngleInc * float(CurRaycastId) - VisionAngle * 0.5f;
  const engine::Vec3 direction = engine::AngleAxis(yaw, engine::Vec3Up()) * self.Forward();
  float distance = -1;
  engine::PhysicsWorld* physics = GetServices().physics;
  const TrafficLaneManager* manager = Manager();
  engine::RaycastHit hit;
  if (physics && manager &&
      physics->SphereCast(self.Position(), kSensorRadius, direction, kSensorLength, &hit,
                          manager->ObstacleLayer))
    distance = hit.distance;
  RaycastHitDistance[std::size_t(CurRaycastId)] = distance;

  ++CurRaycastId;
  if (CurRaycastId >= count) CurRaycastId = 0;
}

}  // namespace traffic
