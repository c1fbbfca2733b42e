// Assembles the game's one scene: the UI root with the scene controller and every screen and
// overlay, the ad manager, the camera, the world anchors and the templates.
#pragma once

#include "content/game_config.h"

namespace engine {
class Scene;
}

namespace content {

// Builds the scene inside one load, so every component wakes before any starts. The scene's
// services must be set; the first RunFrame starts the game (main menu).
void AssembleGameScene(engine::Scene& scene, const GameConfig& config);

}  // namespace content
