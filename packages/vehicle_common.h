// Small pieces both player vehicle controllers share.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/input/input.h"
#include "engine/physics/wheel_collider.h"

namespace packages::vehicle {

constexpr float kMsToKmh = 3.6f;
// Below this (m/s along the vehicle) a pedal against the motion drives the other way instead of
// braking.
constexpr float kDirectionChangeSpeed = 1.0f;
// Inputs come from buttons and the automation channel: a NaN must not stick in the controls.
inline float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The horn, held while the key is: traffic ahead makes way for it.
constexpr engine::Key kHornKey = engine::Key::H;
inline bool HornKeyHeld(const engine::Input* input) { return input && input->GetKey(kHornKey); }

// Wheels in front of the vehicle's centre steer, the ones behind it drive.
inline bool IsFrontWheel(const engine::WheelCollider& wheel) {
  return wheel.GetTransform().LocalPosition().z + wheel.center.z > 0;
}
inline int DrivenWheels(const std::vector<engine::WheelCollider*>& wheels) {
  return int(std::count_if(wheels.begin(), wheels.end(),
                           [](const engine::WheelCollider* w) { return !IsFrontWheel(*w); }));
}

// The steering lock at a speed (km/h): `atRest` at a standstill, narrowing toward `atSpeed` and
// halfway there at `halfSpeed`. Linear in speed, a turn at town speeds would still be nearly the
// full lock and spin the vehicle round; this way it narrows early and then levels off.
inline float SteerLock(float kmh, float atRest, float atSpeed, float halfSpeed) {
  return atSpeed + (atRest - atSpeed) / (1 + std::max(kmh, 0.0f) / std::max(halfSpeed, 1.0f));
}

// Brake torque (N*m on each of `wheels` wheels of `radius` metres) that slows a vehicle of `mass`
// kg by `deceleration` m/s^2: the engine's braking when no pedal is pressed.
inline float BrakeTorqueFor(float deceleration, float mass, float radius, int wheels) {
  return wheels > 0 ? std::max(deceleration, 0.0f) * mass * radius / float(wheels) : 0.0f;
}

}  // namespace packages::vehicle
