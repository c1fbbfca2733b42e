// Small pieces both player vehicle controllers share.
#pragma once

#include <cmath>

namespace packages::vehicle {

constexpr float kMsToKmh = 3.6f;
// Below this (m/s along the vehicle) a pedal against the motion drives the other way instead of
// braking.
constexpr float kDirectionChangeSpeed = 1.0f;
// Inputs come from buttons and the automation channel: a NaN must not stick in the controls.
inline float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace packages::vehicle
