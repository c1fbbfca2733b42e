// The garage's vehicle pictures, drawn from the vehicle templates of the scene controller when
// the window opens and handed to the UI renderer in place of the "vehicle_<n>" sprites' shapes.
// Both need the renderers' GL context current.
#pragma once

#include <vector>

#include "engine/core/texture.h"

namespace engine {
class Renderer;
class Scene;
namespace ui {
class UiRenderer;
}
}  // namespace engine

namespace app {

// One picture per entry of the controller's Player_to_creat, by vehicle number (0 x 0 where
// the template is missing or the drawing failed); none without a controller or a ready
// renderer.
std::vector<engine::Texture> DrawGaragePictures(const engine::Scene& scene,
                                                engine::Renderer& renderer);

// Draws them and gives each to the UI under its vehicle's sprite name (a failed one leaves the
// sprite's shapes). Logs the count and the time it took; returns the count.
int RenderGaragePictures(const engine::Scene& scene, engine::Renderer& renderer,
                         engine::ui::UiRenderer& ui);

}  // namespace app
