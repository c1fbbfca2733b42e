// Game time as components see it. Game time advances by the frame time times the time scale;
// at time scale 0 nothing timed advances (no physics step, scheduled call or routine wait).
#pragma once

#include <cstdint>

namespace engine {

struct Time {
  static constexpr float kFixedStep = 0.02f;  // seconds of game time per physics step

  double time = 0;          // game time at the start of this frame
  float deltaTime = 0;      // scaled frame time; the fixed step inside a physics step
  float unscaledDeltaTime = 0;
  double unscaledTime = 0;
  double fixedTime = 0;     // game time of the last physics step
  float fixedDeltaTime = kFixedStep;
  float timeScale = 1;
  std::int64_t frameCount = 0;
  bool inFixedStep = false;
};

}  // namespace engine
