/*
 * Falls back to one static source, built on first use and shared afterwards.
 */
#include "engine/scene/services.h"

#include "engine/core/random.h"

namespace engine {

Random& Services::RandomOrFallback() const {
  static Random fallback;
  return random ? *random : fallback;
}

}  // namespace engine
