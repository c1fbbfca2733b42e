// The car controller of the car-AI kit: what an AI driver (missions::CarAIControl) moves.
//
// The car is a Rigidbody on WheelColliders (anywhere below the car): wheels in front of the
// car's centre steer, the ones behind it drive. Each Move turns the driver's inputs into motor,
// brake and steer values of the wheels at once; the physics step that follows uses them. An
// engine of `gearCount` simple gears pulls harder in the low ones; the steering lock narrows
// with speed; traction control eases the motor off a driven wheel that spins.
//
// `topSpeed` (km/h) is the go/stop switch the missions use: no motor at or beyond it, and at 0
// the brakes hold the car wherever it stopped. A driver that stops calling Move (disabled, or
// gone) leaves the car rolling out: after one physics step without a Move the motor and the
// brakes are released.
#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace engine {
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace packages {

class AiCarController : public engine::Component {
  ENGINE_COMPONENT(AiCarController)

  float topSpeed = 120;            // km/h; 0 stops and holds the car
  float motorTorque = 1000;        // N*m on each driven wheel, in the middle gear
  float brakeTorque = 2500;        // N*m on each wheel at full footbrake
  float handbrakeTorque = 4000;    // N*m on the driven wheels
  float maxSteerAngle = 30;        // degrees, at a standstill
  float highSpeedSteerAngle = 12;  // degrees, at topSpeed
  int gearCount = 5;
  float lowGearTorqueFactor = 1.4f;  // motor in first gear over motorTorque
  float topGearTorqueFactor = 0.7f;  // and in the top gear
  // 0: the motor is never eased; 1: a spinning wheel loses its motor within a tenth of a second.
  float tractionControl = 1;
  float slipLimit = 0.3f;          // forward slip above which traction control acts
  float downforce = 100;           // newtons per m/s, pressing the car onto the road

  // steering and accel in [-1, 1] (negative accel is ignored: footbrake brakes), footbrake in
  // [-1, 0], handbrake in [0, 1]; anything outside is clamped, a NaN counts as 0.
  void Move(float steering, float accel, float footbrake, float handbrake);

  // km/h, never negative: how fast the body moves.
  float CurrentSpeed() const;
  float MaxSpeed() const { return topSpeed; }
  // 0 .. gearCount - 1, from the speed over the top speed.
  int CurrentGear() const { return gear_; }
  // The inputs of the last Move as they were applied, for readouts and tests.
  float Steering() const { return steering_; }
  float Accel() const { return accel_; }
  float Footbrake() const { return footbrake_; }
  float Handbrake() const { return handbrake_; }
  void SetTopSpeed(float kmh);

  // The body and the wheels below the car exist: they are found here.
  void Start() override;
  // Before the physics step: releases the wheels of a car nobody drove in the last step, and
  // presses the car down.
  void FixedUpdate() override;

 private:
  void FindParts();
  void ApplyToWheels();

  engine::Ref<engine::Rigidbody> body_;
  struct Wheel {
    engine::Ref<engine::WheelCollider> collider;
    bool front = false;
    float traction = 1;  // 0..1 of the motor it may have
  };
  std::vector<Wheel> wheels_;
  int stepsSinceMove_ = 2;
  int gear_ = 0;
  float steering_ = 0, accel_ = 0, footbrake_ = 0, handbrake_ = 0;
};

}  // namespace packages
