// Light: the scene's directional light (the sun). It shines along its object's forward; the
// first showing, enabled light of the scene in hierarchy order is the one used.
#pragma once

#include "engine/graphics/color.h"
#include "engine/scene/component.h"

namespace engine {

class Light final : public Component {
  ENGINE_COMPONENT(Light)
  Color color = Hex(0xfff4e0);
  float intensity = 1;
};

}  // namespace engine
