// VehicleRefData: on the root object of every traffic vehicle template, the references the
// spawn needs right after copying the template. The wheels and hazard lights are authored; the
// rest it finds on its own root at creation.
#pragma once

#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/scene/ref.h"

namespace engine {
class AudioSource;
class Rigidbody;
}  // namespace engine

namespace traffic {

class AICarHandler;

class VehicleRefData final : public engine::Component {
  ENGINE_COMPONENT(VehicleRefData)

  std::vector<engine::ObjectRef> Wheels;  // the visual wheels
  engine::ObjectRef HazardLightsOff;
  engine::ObjectRef HazardLightsOn;
  engine::Ref<engine::AudioSource> HornAudio;  // on the root
  engine::ObjectRef ColliderObj;               // the root's first child; nothing reads it
  engine::Ref<AICarHandler> CarHandlerScript;  // on the root
  engine::Ref<engine::Rigidbody> Body;         // on the root

  // The root's other components and children exist.
  void Awake() override;
};

}  // namespace traffic
