// The platform services a scene's components reach through GetServices(). Each may be null in
// a small test scene that does not need it; the app and the test fixtures fill them in.
#pragma once

namespace engine {

class SettingsStore;
class Input;
class AudioSystem;
class AppServices;
class Random;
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

  // `random`, or one process-wide source for scenes that have none (small test scenes, tools).
  Random& RandomOrFallback() const;
};

}  // namespace engine
