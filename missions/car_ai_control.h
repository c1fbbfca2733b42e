// CarAIControl: the driver of a mission's AI car (child 0 of the mission object in kinds 5-9).
// Each physics step it steers the car's AiCarController towards `m_Target`, the point that the
// car's WaypointProgressTracker moves along its route, slowing down where the route turns; it
// reports what the car runs into to the mission through the scene controller.
//
// The car's top speed is the mission's go/stop switch: 120 from the start in the chase kinds
// 8 and 9, 0 in the others until the mission handler sets it to 80; 0 inside a trigger tagged
// "BrakeZone", 80 again on leaving it. A trigger tagged "Finish" completes the mission with three
// stars and ends the driving.
//
// Collisions with the player's vehicle (its body's object tagged "Player"): in kind 5 each ram
// takes 0.1 off the target's health bar (an empty bar wins); in kinds 6 and 7 each hit takes
// 0.1 off the escorted car's bar (an empty bar loses), the first with the warning "Do not hit
// the car.".
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"

namespace engine {
class Rigidbody;
}
namespace packages {
class AiCarController;
}

namespace missions {

class MissionHandler;

class CarAIControl : public engine::Component {
  ENGINE_COMPONENT(CarAIControl)

  enum class BrakeCondition {
    NeverBrake = 0,
    TargetDirectionDifference = 1,  // slow down where the target heads elsewhere
    TargetDistance = 2,             // slow down as the target comes near
  };

  static constexpr float kWaitingTopSpeed = 0;   // km/h, the car's go/stop switch
  static constexpr float kDrivingTopSpeed = 80;
  static constexpr float kChaseTopSpeed = 120;

  // ------------------------------------------------------------------ fields, in order
  float m_CautiousSpeedFactor = 0.05f;       // of the top speed, when fully cautious
  float m_CautiousMaxAngle = 50;             // degrees at which caution is full
  float m_CautiousMaxDistance = 100;         // metres to the target at which caution starts
  float m_CautiousAngularVelocityFactor = 30;  // turning rate (rad/s) into an angle
  float m_SteerSensitivity = 0.05f;          // steering per degree of target angle
  float m_AccelSensitivity = 0.04f;          // throttle per km/h short of the desired speed
  float m_BrakeSensitivity = 1;              // brake per km/h beyond it
  float m_LateralWanderDistance = 3;         // metres the aim point wanders sideways
  float m_LateralWanderSpeed = 0.1f;
  float m_AccelWanderAmount = 0.1f;
  float m_AccelWanderSpeed = 0.1f;
  BrakeCondition m_BrakeCondition = BrakeCondition::TargetDistance;
  bool m_Driving = false;
  engine::ObjectRef m_Target;
  bool m_StopWhenTargetReached = false;
  float m_ReachTargetThreshold = 2;          // metres
  float m_RandomPerlin = 0;                  // the car's own place in the wander noise
  engine::Ref<packages::AiCarController> m_CarController;
  // Evasion state: nothing sets it, so the car never swerves round other cars.
  float m_AvoidOtherCarTime = 0;
  float m_AvoidOtherCarSlowdown = 0;
  float m_AvoidPathOffset = 0;
  engine::Ref<engine::Rigidbody> m_Rigidbody;
  engine::Ref<MissionHandler> MH;
  bool once = false;  // the first-hit warning has been shown

  // ------------------------------------------------------------------ lifecycle
  // The car's own controller and body exist, and the mission handler on the parent object.
  void Start() override;
  // Before the physics step: one drive towards the target.
  void FixedUpdate() override;
  // The car met something; only the player's vehicle matters.
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  // Finished or hidden: the car is no longer driven.
  void OnDisable() override;

  // ------------------------------------------------------------------ operations
  void SetTarget(engine::ObjectRef target);
  bool Driving() const { return m_Driving; }
  bool HasTarget() const { return bool(m_Target); }
  // The car controller's top speed and speed, km/h (0 without a controller).
  float TopSpeed() const;
  float CurrentSpeed() const;

 private:
  void SetTopSpeed(float kmh);
  int MissionKind() const;
};

}  // namespace missions
