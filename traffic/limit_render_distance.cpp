#include "traffic/limit_render_distance.h"

#include <array>

#include "engine/core/log.h"
#include "engine/graphics/camera.h"
#include "engine/physics/layers.h"
#include "engine/scene/game_object.h"

namespace traffic {

ENGINE_REGISTER(LimitRenderDistance, c) {}

void LimitRenderDistance::Awake() {
  SelfCamera = engine::Ref<engine::Camera>(Object().GetComponent<engine::Camera>());
  if (!SelfCamera) {
    engine::log::Error("LimitRenderDistance was not attached to a camera!");
    return;
  }
  // 0 leaves a layer to the far plane.
  std::array<float, engine::Camera::kLayers> distances{};
  for (const LayerRenderLimitData& limit : RenderLimitData) {
    const int layer = engine::LayerNames::NameToLayer(limit.LayerName);
    // A name that is no layer has no slot to write: the entry is skipped, the others still
    // apply.
    if (layer < 0 || layer >= engine::Camera::kLayers) {
      engine::log::Error("LimitRenderDistance: no layer named '" + limit.LayerName + "' on '" +
                         Object().Name() + "'");
      continue;
    }
    distances[std::size_t(layer)] = limit.RenderDistance;
  }
  SelfCamera->layerCullDistances = distances;
}

}  // namespace traffic
