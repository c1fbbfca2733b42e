#include "missions/self_destroy.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene.h"

namespace missions {

ENGINE_REGISTER(SelfDestroy, c) {}

void SelfDestroy::Start() {
  // A negative or NaN time would keep the effect for ever or remove it before it is seen.
  const float delay = std::isfinite(TimeToDestroy) ? std::max(TimeToDestroy, 0.0f) : 0.0f;
  GetScene().Destroy(Object(), delay);
}

}  // namespace missions
