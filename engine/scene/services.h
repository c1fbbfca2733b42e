// The platform services a scene's components reach through GetServices(). Each may be null in
// a small test scene that does not need it; the app and the test fixtures fill them in.
#pragma once

#include "engine/core/random.h"

namespace engine {

class SettingsStore;
class Input;
class AudioSystem;
class AppServices;
class PhysicsWorld;
namespace ads {
class AdSdk;
}
namespace net {
class WebService;
}

struct Services {
  SettingsStore* settings = nullptr;
  Input* input = nullptr;
  AudioSystem* audio = nullptr;
  AppServices* app = nullptr;
  ads::AdSdk* ads = nullptr;
  Random* random = nullptr;
  PhysicsWorld* physics = nullptr;
  net::WebService* web = nullptr;

  // `random`, or, for scenes that have none (small test scenes, tools), this copy's own source:
  // each scene holds its own copy, so one scene's draws never shift another's, and a fresh
  // scene draws the same values every run.
  Random& RandomOrFallback() const { return random ? *random : fallbackRandom; }

  mutable Random fallbackRandom = Random(1);
};

}  // namespace engine
