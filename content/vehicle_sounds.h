// The player vehicle's own sounds: an engine note that rises with speed while the engine runs,
// and the horn while its key is held. Sits on every player vehicle next to its controller.
#pragma once

#include "engine/audio/audio.h"
#include "engine/scene/component.h"

namespace content {

class VehicleSounds : public engine::Component {
  ENGINE_COMPONENT(VehicleSounds)
 public:
  engine::Ref<engine::AudioSource> motor;  // loops "EngineLoop"
  engine::Ref<engine::AudioSource> horn;   // "Horn", played again while the key stays down

  // The controller on the same object exists; the emitters play after this frame's Update.
  void Update() override;
};

// Adds both emitters (spatial, on the vehicle's root) and the component.
VehicleSounds& AddVehicleSounds(engine::GameObject& root);

}  // namespace content
