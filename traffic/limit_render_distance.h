// LimitRenderDistance: sits on a camera and gives named layers their own drawing distance, so
// small and numerous things (street props, traffic) stop being drawn long before the far plane.
// The limits are read once, when the component wakes; changing the list later does nothing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace engine {
class Camera;
}

namespace traffic {

// One authored limit: objects on the layer called LayerName are not drawn beyond
// RenderDistance metres.
struct LayerRenderLimitData {
  std::string LayerName;
  float RenderDistance = 200;
};

class LimitRenderDistance final : public engine::Component {
  ENGINE_COMPONENT(LimitRenderDistance)

  LimitRenderDistance() = default;
  // With its limits authored, so that they are there when it wakes even outside a load.
  explicit LimitRenderDistance(std::vector<LayerRenderLimitData> limits)
      : RenderLimitData(std::move(limits)) {}

  // The limits in order; a later entry for a layer overrides an earlier one. Layers left out
  // are drawn up to the camera's far plane.
  std::vector<LayerRenderLimitData> RenderLimitData;

  // The camera on the same object, found when the component wakes.
  engine::Ref<engine::Camera> SelfCamera;

  // The object's other components exist: the camera beside this one gets the distances.
  void Awake() override;
};

}  // namespace traffic
