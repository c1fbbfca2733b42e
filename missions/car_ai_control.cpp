// CarAIControl: the mission AI car's driving step and its contact reactions.
#include "missions/car_ai_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "game/canvas_handler.h"
#include "missions/layers.h"
#include "missions/mission_handler.h"
#include "packages/ai_car_controller.h"

namespace missions {

// Drives a mission car towards a moving target and turns what the car touches into mission events.
// Start looks up the controller, the mission handler and the body. From then on FixedUpdate
// derives a desired speed, a pedal value and a steering value from the target's pose and passes
// them to the controller in one Move. SetTarget is what begins the driving; a lost target, a
// cleared m_Driving or OnDisable ends it. Trigger zones act separately, through the controller's
// top speed.
ENGINE_REGISTER(CarAIControl, c) {
  using C = CarAIControl;
  c.Op("Driving", &C::Driving);
  c.Op("HasTarget", &C::HasTarget);
  c.Op("TopSpeed", &C::TopSpeed);
  c.Op("CurrentSpeed", &C::CurrentSpeed);
}

namespace {

constexpr float kHitDamage = 0.1f;  // of the health bar, per hit by the player's vehicle
constexpr int kFinishStars = 3;
// Above this share of the top speed the car's heading is where it goes, not where it points.
constexpr float kHeadingFromVelocity = 0.1f;

}  // namespace

// ------------------------------------------------------------------ lifecycle

void CarAIControl::Start() {
  m_CarController = Object().GetComponent<packages::AiCarController>();
  if (!m_CarController)
    engine::log::Error("CarAIControl '" + Object().Path() + "': no AiCarController on the car");
  engine::GameObject* parent = Object().Parent();
  MH = parent ? parent->GetComponent<MissionHandler>() : nullptr;
  if (!MH)
    engine::log::Error("CarAIControl '" + Object().Path() +
                       "': no MissionHandler on the parent; the car reports nothing");
  // A random offset of up to 100 into the noise, so that cars sharing the same clock don't wander
  // in step.
  m_RandomPerlin = GetServices().RandomOrFallback().Value() * 100;
  const int kind = MissionKind();
  // Needs MH from above: without a handler the kind is -1 and the car starts with top speed 0.
  SetTopSpeed(kind == 8 || kind == 9 ? kChaseTopSpeed : kWaitingTopSpeed);
  m_Rigidbody = Object().GetComponent<engine::Rigidbody>();
}

void CarAIControl::FixedUpdate() {
  packages::AiCarController* car = m_CarController.Get();
  if (!car) return;
  engine::GameObject* target = m_Target.Get();
  if (!target || !m_Driving) {
    car->Move(0, 0, -1, 1);  // held on the handbrake
    return;
  }
  const engine::Transform& self = GetTransform();
  const engine::Rigidbody* body = m_Rigidbody.Get();
  const float maxSpeed = car->MaxSpeed();
  const float speed = car->CurrentSpeed();

  engine::Vec3 heading = self.Forward();
  // At low speed the direction of the velocity says little, so the car's forward stands in; it
  // also does without a body.
  if (body && speed > maxSpeed * kHeadingFromVelocity) heading = body->Velocity();

  const engine::Transform& aim = target->GetTransform();
  const float angularSpeed = body ? glm::length(body->AngularVelocity()) : 0.0f;
  float desiredSpeed = maxSpeed;
  switch (m_BrakeCondition) {
    case BrakeCondition::TargetDirectionDifference: {
      const float approaching = engine::Angle(aim.Forward(), heading);
      const float spin = angularSpeed * m_CautiousAngularVelocityFactor;
      // The larger of the two angles decides. At 1 rad/s the spin counts as 30 degrees; against a
      // 20 degree difference, caution is 30 / 50 = 0.6, and a top speed of 80 drops to 80 - 0.6 *
      // 76 = 34.4.
      const float caution = engine::InverseLerp(0, m_CautiousMaxAngle, std::max(spin, approaching));
      desiredSpeed = engine::Lerp(maxSpeed, maxSpeed * m_CautiousSpeedFactor, caution);
      break;
    }
    case BrakeCondition::TargetDistance: {
      const float distance = glm::distance(aim.Position(), self.Position());
      // The range runs backwards so that caution grows as the distance shrinks: 0 at 100 m, 0.75
      // at 25 m, 1 at the target.
      const float distanceCaution = engine::InverseLerp(m_CautiousMaxDistance, 0, distance);
      const float spinCaution = engine::InverseLerp(0, m_CautiousMaxAngle,
                                                    angularSpeed * m_CautiousAngularVelocityFactor);
      const float caution = std::max(spinCaution, distanceCaution);
      desiredSpeed = engine::Lerp(maxSpeed, maxSpeed * m_CautiousSpeedFactor, caution);
      break;
    }
    case BrakeCondition::NeverBrake: break;
  }

  const float now = float(GetTime().fixedTime);
  // Stretches noise of about 0..1 to -1..1, so the aim point drifts to both sides of the target.
  const float wander = 2 * engine::PerlinNoise(now * m_LateralWanderSpeed, m_RandomPerlin) - 1;
  const engine::Vec3 aimPoint = aim.Position() + aim.Right() * wander * m_LateralWanderDistance;

  // With the defaults, 1 km/h too fast already brakes fully, while full throttle takes a shortfall
  // of 25 km/h.
  const float sensitivity = desiredSpeed < speed ? m_BrakeSensitivity : m_AccelSensitivity;
  float accel = std::clamp((desiredSpeed - speed) * sensitivity, -1.0f, 1.0f);
  // Scales the pedal to 90% and adds up to 0.1 of noise, so full throttle varies between about 0.9
  // and 1.
  accel *= (1 - m_AccelWanderAmount) +
           engine::PerlinNoise(now * m_AccelWanderSpeed, m_RandomPerlin) * m_AccelWanderAmount;

  const engine::Vec3 local = self.InverseTransformPoint(aimPoint);
  const float targetAngle = glm::degrees(std::atan2(local.x, local.z));
  // The speed readout is never negative, so this is the forward sign of the kit's formula.
  const float forwardSign = speed < 0 ? -1.0f : 1.0f;
  // At 0.05 per degree the steering is at full lock from 20 degrees off the aim point.
  const float steer = std::clamp(targetAngle * m_SteerSensitivity, -1.0f, 1.0f) * forwardSign;

  car->Move(steer, accel, accel, 0);
  // Measured to the wandering aim point, not to the target itself. The handbrake follows on the
  // next physics step, and only SetTarget starts the car again.
  if (m_StopWhenTargetReached && glm::length(local) < m_ReachTargetThreshold) m_Driving = false;
}

void CarAIControl::OnCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag("Player")) return;
  game::canvas_handler* h = GetScene().Get<game::canvas_handler>();
  if (!h) return;
  switch (MissionKind()) {
    case 5: h->HealthDamageFnc(kHitDamage, true); break;
    case 6:
    case 7:
      h->HealthDamageFnc(kHitDamage, false);
      if (!once) {
        h->SetInstructionText("Do not hit the car.");
        once = true;
      }
      break;
    default: break;
  }
}

void CarAIControl::OnTriggerEnter(engine::Collider& other) {
  const engine::GameObject& zone = other.Object();
  if (zone.CompareTag(kFinishTag)) {
    if (game::canvas_handler* h = GetScene().Get<game::canvas_handler>()) {
      h->Mission_Completed_Fn(kFinishStars);
      h->Mission_Complete_Sound();
    }
    // Runs even without a scene controller. OnDisable then drops the target, so enabling the
    // component again isn't enough to drive on.
    SetEnabled(false);  // the car rolls out
  } else if (zone.CompareTag(kBrakeZoneTag)) {
    SetTopSpeed(kWaitingTopSpeed);
  }
}

void CarAIControl::OnTriggerExit(engine::Collider& other) {
  // The same speed for every kind: a chase car that started at 120 goes on at 80 after its first
  // zone.
  if (other.Object().CompareTag(kBrakeZoneTag)) SetTopSpeed(kDrivingTopSpeed);
}

void CarAIControl::OnDisable() {
  m_Target.Reset();
  m_Driving = false;
}

// ------------------------------------------------------------------ operations

void CarAIControl::SetTarget(engine::ObjectRef target) {
  m_Target = target;
  m_Driving = true;
}

float CarAIControl::TopSpeed() const {
  const packages::AiCarController* car = m_CarController.Get();
  // Covers a call made before Start has filled the reference.
  if (!car) car = Object().GetComponent<packages::AiCarController>();
  return car ? car->topSpeed : 0.0f;
}

float CarAIControl::CurrentSpeed() const {
  const packages::AiCarController* car = m_CarController.Get();
  if (!car) car = Object().GetComponent<packages::AiCarController>();
  return car ? car->CurrentSpeed() : 0.0f;
}

void CarAIControl::SetTopSpeed(float kmh) {
  packages::AiCarController* car = m_CarController.Get();
  if (!car) car = Object().GetComponent<packages::AiCarController>();
  if (car) car->topSpeed = kmh;
}

int CarAIControl::MissionKind() const { return MH ? MH->ThisMissionNo : -1; }

}  // namespace missions
