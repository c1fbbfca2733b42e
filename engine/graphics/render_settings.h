// RenderSettings: the scene-wide look: ambient light and distance fog. Put one on any object;
// the first showing, enabled one is used. Without one the renderer uses these defaults.
#pragma once

#include "engine/graphics/color.h"
#include "engine/scene/component.h"

namespace engine {

class RenderSettings final : public Component {
  ENGINE_COMPONENT(RenderSettings)
  Color ambientColor = Rgb(0.42f, 0.45f, 0.50f);  // added to the light on every lit surface
  bool fog = false;
  Color fogColor = Hex(0xb4c4d4);
  float fogStart = 60;   // metres from the camera where fog begins
  float fogEnd = 400;    // metres where only fog colour is left
};

}  // namespace engine
